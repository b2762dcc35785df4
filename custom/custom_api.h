// The common control's handlers of the host's raw channels (NV read and write, custom command)
// and of the UC features.
#pragma once
#include <vector>

#include "engine/api_handler.h"

const std::vector<ApiHandlerRow>& customApiHandlers();
