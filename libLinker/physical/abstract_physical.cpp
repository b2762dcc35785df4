/*
 * Sets up the handle and log tag of a link and keeps its lock-free count of sensitive packets in
 * flight.
 */
#include "libLinker/physical/abstract_physical.h"

#include "libLinker/common/log_sink_registry.h"

AbstractPhysical::AbstractPhysical(uint16_t handle, const std::string& className)
    : mTag(makeLogTag(className, handle)), mHandle(handle) {}

AbstractPhysical::~AbstractPhysical() = default;

void AbstractPhysical::setSensitiveInFlight(bool inFlight) {
    if (inFlight) {
        ++mSensitiveInFlight;
        return;
    }
    // An unmatched false leaves the count at 0 instead of taking it negative.
    int current = mSensitiveInFlight.load();
    while (current > 0 && !mSensitiveInFlight.compare_exchange_weak(current, current - 1)) {
    }
}
