#pragma once
#include "engine/api_record.h"

class DazaruCommonControl;

// The common control's API handlers (common queries); true when the id has one and it ran.
bool runCommonApiHandler(DazaruCommonControl& control, const ApiInfo& info);
