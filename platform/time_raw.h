// What each operating system provides to the clocks of platform/time.h.
#pragma once
#include <cstdint>

namespace platform {
namespace raw {

// The OS's monotonic clock in 100-ns ticks.
int64_t monotonicTicks();
// Blocks for that many 100-ns ticks; 0 and negative return at once.
void sleepTicks(int64_t ticks);
// The OS's wall clock: 100-ns ticks since 1970-01-01 UTC.
int64_t wallClockTicks();

}  // namespace raw
}  // namespace platform
