// What each operating system provides to the clocks of platform/time.h.
#pragma once
#include <cstdint>

namespace platform {
namespace raw {

// The OS's monotonic clock in 100-ns ticks.
int64_t monotonicTicks();
// Blocks for that many 100-ns ticks; 0 and negative return at once.
void sleepTicks(int64_t ticks);

}  // namespace raw
}  // namespace platform
