// Time services the library waits and measures with. Every wait of the library goes
// through here, so tests can run the clock faster or drive it by hand without changing
// any production interval.
#pragma once
#include <chrono>
#include <cstdint>

namespace platform {

constexpr int64_t kTicksPerMs = 10000;  // ticks are 100 ns

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic ticks (100 ns) for ages and time-outs.
    virtual int64_t monotonicTicks() = 0;
    // Blocks for a library interval; 0 and negative return at once.
    virtual void sleepMs(int64_t ms) = 0;
    // The real duration a runtime wait (condition variable) uses for a library interval.
    virtual std::chrono::nanoseconds realDuration(int64_t ms) = 0;
    // Wall-clock ticks (100 ns) since 1970-01-01 UTC: the operating system's unless a clock
    // puts the library at another time.
    virtual int64_t wallClockTicks();
};

// The operating system's clock.
Clock& systemClock();

// Runs library time `factor` times faster than real time: a 2000-ms interval waits 2000/factor ms.
class ScaledClock : public Clock {
public:
    explicit ScaledClock(double factor);
    int64_t monotonicTicks() override;
    void sleepMs(int64_t ms) override;
    std::chrono::nanoseconds realDuration(int64_t ms) override;

private:
    double factor_;
    int64_t origin_;
};

// Replaces the clock used by the library; nullptr restores the system clock.
// Swap only while no library thread runs.
void setClock(Clock* clock);
Clock& clock();

int64_t monotonicTicks();
// Wall-clock ticks (100 ns) since 1970-01-01 UTC of the library's clock, for times printed in
// log lines and written into file names.
int64_t wallClockTicks();
void sleepMs(int64_t ms);
std::chrono::nanoseconds realDuration(int64_t ms);

// Asks the OS for its finest timer resolution (nothing to do where sleeps are already fine).
void requestTimerResolution();

// Local broken-down time of wall-clock ticks.
struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};
LocalTime toLocalTime(int64_t wallTicks);

}  // namespace platform
