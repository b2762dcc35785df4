#include "platform/time.h"
#include "platform/time_raw.h"

#include <cerrno>
#include <ctime>

namespace platform {
namespace raw {

int64_t monotonicTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

void sleepTicks(int64_t ticks) {
    if (ticks <= 0) return;
    timespec req{static_cast<time_t>(ticks / 10000000), static_cast<long>(ticks % 10000000) * 100};
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

int64_t wallClockTicks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

}  // namespace raw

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
