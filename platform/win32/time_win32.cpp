#include "platform/time.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

namespace platform {
namespace {

// 100-ns intervals between 1601-01-01 (FILETIME's origin) and 1970-01-01.
constexpr int64_t kFileTimeTo1970 = 116444736000000000LL;

int64_t counterFrequency() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 0;
    }();
    return frequency;
}

int64_t rawMonotonicTicks() {
    const int64_t frequency = counterFrequency();
    LARGE_INTEGER c;
    if (frequency == 0 || !QueryPerformanceCounter(&c)) return static_cast<int64_t>(GetTickCount64()) * kTicksPerMs;
    // Split so the multiplication cannot overflow however long the machine has run.
    const int64_t whole = c.QuadPart / frequency;
    const int64_t rest = c.QuadPart % frequency;
    return whole * 10000000 + rest * 10000000 / frequency;
}

// Waits on a manual-reset waitable timer; a timer that cannot be made or set returns at once.
void rawSleepTicks(int64_t ticks) {
    if (ticks <= 0) return;
    HANDLE timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    if (!timer) return;
    LARGE_INTEGER due;
    due.QuadPart = -ticks;  // negative: relative to now
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) WaitForSingleObject(timer, INFINITE);
    CloseHandle(timer);
}

// Library intervals far beyond any real wait are cut where the tick count would overflow.
int64_t msToTicks(int64_t ms) {
    constexpr int64_t kMaxMs = INT64_MAX / kTicksPerMs;
    return (ms > kMaxMs ? kMaxMs : ms) * kTicksPerMs;
}

class SystemClock : public Clock {
public:
    int64_t monotonicTicks() override { return rawMonotonicTicks(); }
    void sleepMs(int64_t ms) override {
        if (ms > 0) rawSleepTicks(msToTicks(ms));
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
    if (ms > 0) rawSleepTicks(static_cast<int64_t>(static_cast<double>(ms) * kTicksPerMs / factor_));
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
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const int64_t since1601 = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return since1601 - kFileTimeTo1970;
}

void sleepMs(int64_t ms) { clock().sleepMs(ms); }

std::chrono::nanoseconds realDuration(int64_t ms) { return clock().realDuration(ms); }

void requestTimerResolution() {
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return;
    // Never ended: the library relies on it for as long as the process runs.
    timeBeginPeriod(caps.wPeriodMin < caps.wPeriodMax ? caps.wPeriodMin : caps.wPeriodMax);
}

LocalTime toLocalTime(int64_t wallTicks) {
    LocalTime result{1970, 1, 1, 0, 0, 0, 0};
    // FILETIME covers 1601 on; earlier or absurd times show as the epoch.
    if (wallTicks < -kFileTimeTo1970 || wallTicks > INT64_MAX - kFileTimeTo1970) return result;
    const uint64_t since1601 = static_cast<uint64_t>(wallTicks + kFileTimeTo1970);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(since1601 & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(since1601 >> 32);
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&ft, &utc)) return result;
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    result = LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                       local.wMilliseconds};
    return result;
}

}  // namespace platform
