#pragma once
#include <vector>

#include "engine/api_handler.h"

// The common control's API handlers (common queries).
const std::vector<ApiHandlerRow>& commonApiHandlers();
