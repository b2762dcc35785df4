// The progress report that every firmware update shares: one percentage, type 0x2710,
// STATUS_NOTIFY.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/result.h"

// base + span x part / whole (divideFirst: part / whole x span + base) in single precision, cut
// toward zero. None when whole is 0: there is nothing to divide by. A negative part counts as
// 0 and the result is kept within 0..100, so counts that do not fit a resumed step give no
// value outside the bar.
std::optional<uint32_t> progressPercent(int32_t base, int32_t span, int64_t part, int64_t whole,
                                        bool divideFirst = false);

// The record of a progress report with its text.
BaseMessage progressRecord(const std::string& text);
