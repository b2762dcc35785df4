#include "platform/thread_id.h"

#include <windows.h>

namespace platform {

uint64_t currentThreadId() { return static_cast<uint64_t>(GetCurrentThreadId()); }

}  // namespace platform
