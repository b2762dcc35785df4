/*
 * Checks that a scaled clock shortens real waits by its factor and turns a negative wait into
 * zero, and that wall-clock ticks convert to a plausible local date.
 */
#include "platform/time.h"

#include <gtest/gtest.h>

TEST(PlatformTime, ScaledClockRunsLibraryTimeFaster) {
    platform::ScaledClock fast(1000.0);
    EXPECT_EQ(fast.realDuration(2000), std::chrono::milliseconds(2));
    EXPECT_EQ(fast.realDuration(-5).count(), 0);
    const int64_t before = fast.monotonicTicks();
    fast.sleepMs(1000);  // one real millisecond
    // The bound of 900 out of 1000 slept milliseconds leaves a tenth of slack.
    EXPECT_GE(fast.monotonicTicks() - before, 900 * platform::kTicksPerMs);
}

TEST(PlatformTime, WallClockIsSince1970) {
    // 2020-01-01 in 100-ns ticks; any machine running this is later.
    EXPECT_GT(platform::wallClockTicks(), 15778368000000000LL);
    platform::LocalTime t = platform::toLocalTime(platform::wallClockTicks());
    EXPECT_GE(t.year, 2020);
    EXPECT_LT(t.millisecond, 1000);
}
