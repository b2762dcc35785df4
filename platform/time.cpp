#include "platform/time.h"

#include <atomic>
#include <cstdint>

#include "platform/time_raw.h"

namespace platform {
namespace {

// Library intervals far beyond any real wait are cut where the tick count would overflow.
int64_t msToTicks(int64_t ms) {
    constexpr int64_t kMaxMs = INT64_MAX / kTicksPerMs;
    return (ms > kMaxMs ? kMaxMs : ms) * kTicksPerMs;
}

class SystemClock : public Clock {
public:
    int64_t monotonicTicks() override { return raw::monotonicTicks(); }
    void sleepMs(int64_t ms) override {
        if (ms > 0) raw::sleepTicks(msToTicks(ms));
    }
    std::chrono::nanoseconds realDuration(int64_t ms) override {
        return std::chrono::milliseconds(ms > 0 ? ms : 0);
    }
};

std::atomic<Clock*> gClock{nullptr};

}  // namespace

Clock& systemClock() {
    static SystemClock instance;
    return instance;
}

int64_t Clock::wallClockTicks() { return raw::wallClockTicks(); }

ScaledClock::ScaledClock(double factor) : factor_(factor > 0 ? factor : 1.0), origin_(raw::monotonicTicks()) {}

int64_t ScaledClock::monotonicTicks() {
    return origin_ + static_cast<int64_t>(static_cast<double>(raw::monotonicTicks() - origin_) * factor_);
}

void ScaledClock::sleepMs(int64_t ms) {
    if (ms > 0) raw::sleepTicks(static_cast<int64_t>(static_cast<double>(ms) * kTicksPerMs / factor_));
}

std::chrono::nanoseconds ScaledClock::realDuration(int64_t ms) {
    if (ms <= 0) return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(ms) * 1e6 / factor_));
}

void setClock(Clock* c) { gClock.store(c); }

Clock& clock() {
    Clock* c = gClock.load();
    return c ? *c : systemClock();
}

int64_t monotonicTicks() { return clock().monotonicTicks(); }

int64_t wallClockTicks() { return clock().wallClockTicks(); }

void sleepMs(int64_t ms) { clock().sleepMs(ms); }

std::chrono::nanoseconds realDuration(int64_t ms) { return clock().realDuration(ms); }

}  // namespace platform
