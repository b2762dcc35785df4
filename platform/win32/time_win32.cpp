#include "platform/time.h"
#include "platform/time_raw.h"

#include <windows.h>
#include <mmsystem.h>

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

}  // namespace

namespace raw {

int64_t monotonicTicks() {
    const int64_t frequency = counterFrequency();
    LARGE_INTEGER c;
    if (frequency == 0 || !QueryPerformanceCounter(&c)) return static_cast<int64_t>(GetTickCount64()) * kTicksPerMs;
    // Split so the multiplication cannot overflow however long the machine has run.
    const int64_t whole = c.QuadPart / frequency;
    const int64_t rest = c.QuadPart % frequency;
    return whole * 10000000 + rest * 10000000 / frequency;
}

// Waits on a manual-reset waitable timer; a timer that cannot be made or set returns at once.
void sleepTicks(int64_t ticks) {
    if (ticks <= 0) return;
    HANDLE timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    if (!timer) return;
    LARGE_INTEGER due;
    due.QuadPart = -ticks;  // negative: relative to now
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) WaitForSingleObject(timer, INFINITE);
    CloseHandle(timer);
}

int64_t wallClockTicks() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const int64_t since1601 = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return since1601 - kFileTimeTo1970;
}

}  // namespace raw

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
