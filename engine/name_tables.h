#pragma once
#include <cstdint>
#include <string>

// Texts of the engine's numbers for log lines and result messages. Unknown values print
// the table's fallback.
std::string resultCodeName(int code);    // fallback "ERROR_STATUS"
std::string statusName(int status);      // fallback "STATUS_UNKNOWN"
std::string skipTypeName(int stage);     // fallback "SkipNone"
std::string commandName(int type);       // fallback "UNKNOWN"
std::string deviceTypeName(int type);    // 0 HEADSET, 1 EARBUDS, 2 DONGLE; fallback "UNKNOWN"

// Wall-clock ticks (100 ns since 1970-01-01 UTC) as local date and time in "%c" form.
std::string ticksToLocalTimeText(const int64_t& ticks);
