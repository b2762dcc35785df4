// The host's records as the device's request methods take them; the exports with and without a
// handle hand them on alike.
#pragma once
#include "DazaruHidCoreLib.h"
#include "api/request_records.h"
#include "audio/eq_records.h"

AncSettingsRecord toAncSettingsRecord(const DzAncSettings& settings);
GestureSettingsRecord toGestureSettingsRecord(const DzGestureSettings& settings);
// Field by field: the host's reserved words and padding are never carried.
EqPayload toEqPayload(const DzEqPayload& payload);
