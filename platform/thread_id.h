// The calling thread's number as the operating system counts it, for log lines.
#pragma once
#include <cstdint>

namespace platform {

uint64_t currentThreadId();

}  // namespace platform
