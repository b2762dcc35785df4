#include "platform/time.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform {
namespace {

int64_t rawMonotonicTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

void rawSleepNs(int64_t ns) {
    if (ns <= 0) return;
    timespec req{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

class SystemClock : public Clock {
public:
    int64_t monotonicTicks() override { return rawMonotonicTicks(); }
    void sleepMs(int64_t ms) override {
        if (ms > 0) rawSleepNs(ms * 1000000);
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

ScaledClock::ScaledClock(double factor) : factor_(factor > 0 ? factor : 1.0), origin_(rawMonotonicTicks()) {}

int64_t ScaledClock::monotonicTicks() {
    return origin_ + static_cast<int64_t>(static_cast<double>(rawMonotonicTicks() - origin_) * factor_);
}

void ScaledClock::sleepMs(int64_t ms) {
    if (ms > 0) rawSleepNs(static_cast<int64_t>(static_cast<double>(ms) * 1e6 / factor_));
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

int64_t wallClockTicks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

void sleepMs(int64_t ms) { clock().sleepMs(ms); }

std::chrono::nanoseconds realDuration(int64_t ms) { return clock().realDuration(ms); }

void requestTimerResolution() {
    // Linux sleeps are already as fine as the scheduler allows.
}

LocalTime toLocalTime(int64_t wallTicks) {
    time_t secs = static_cast<time_t>(wallTicks / 10000000);
    int64_t rest = wallTicks % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --secs;
    }
    tm t{};
    localtime_r(&secs, &t);
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                     static_cast<int>(rest / 10000)};
}

}  // namespace platform
