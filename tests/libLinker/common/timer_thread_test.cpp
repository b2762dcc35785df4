#include "libLinker/common/timer_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/time.h"
#include "tests/support/log_capture.h"

namespace {

// Counts runs and lets the test wait for a number of them; shared with the task so it
// outlives a loop that is still finishing after the test body.
struct Runs {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int64_t> startTicks;
    int returned = 0;

    void begin() {
        std::lock_guard<std::mutex> lock(mutex);
        startTicks.push_back(platform::monotonicTicks());
        cv.notify_all();
    }
    void end() {
        std::lock_guard<std::mutex> lock(mutex);
        ++returned;
        cv.notify_all();
    }
    int started() {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(startTicks.size());
    }
    void waitStarted(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return static_cast<int>(startTicks.size()) >= n; });
    }
    // A run under way when a stop returns may still be finishing; tests wait for it before
    // their clock and captures go away.
    void waitIdle() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return returned == static_cast<int>(startTicks.size()); });
    }
    void waitReturned(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return returned >= n; });
    }
};

// Library time runs 100 times faster: a 1000-ms interval takes 10 real ms.
class TimerThreadTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setClock(&clock_); }
    void TearDown() override {
        runs_->waitIdle();
        platform::setClock(nullptr);
    }

    // Gives a loop that should have ended time to misbehave if it did not.
    static void settle() { platform::sleepMs(2000); }

    platform::ScaledClock clock_{100.0};
    std::shared_ptr<Runs> runs_ = std::make_shared<Runs>();
};

constexpr int64_t kMs = platform::kTicksPerMs;

TEST_F(TimerThreadTest, RunsOneIntervalAfterStartAndAgainAfterEachReturn) {
    auto runs = runs_;
    TimerThread timer(0x0000);
    timer.setTask([runs] {
        runs->begin();
        platform::sleepMs(300);
        runs->end();
    });
    const int64_t start = platform::monotonicTicks();
    timer.startTimer(std::chrono::milliseconds(1000));
    runs->waitStarted(3);
    timer.stopTimer();

    std::lock_guard<std::mutex> lock(runs->mutex);
    ASSERT_GE(runs->startTicks.size(), 3u);
    // Lower bounds only (1 ms slack for the clock's rounding): never early, never at once.
    EXPECT_GE(runs->startTicks[0] - start, 999 * kMs);
    for (size_t i = 1; i < runs->startTicks.size(); ++i)
        EXPECT_GE(runs->startTicks[i] - runs->startTicks[i - 1], 1299 * kMs) << "run " << i;
}

// Every interval lasts two real minutes: none passes while a test runs.
class HeldClock : public platform::Clock {
public:
    int64_t monotonicTicks() override { return platform::systemClock().monotonicTicks(); }
    void sleepMs(int64_t) override {}
    std::chrono::nanoseconds realDuration(int64_t ms) override {
        return ms <= 0 ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(std::chrono::minutes(2));
    }
};

TEST_F(TimerThreadTest, LongIntervalStoppedEarlyNeverRunsAndStopDoesNotWaitItOut) {
    HeldClock held;
    platform::setClock(&held);
    auto runs = runs_;
    TimerThread timer(0x0000);
    timer.setTask([runs] {
        runs->begin();
        runs->end();
    });
    timer.startTimer(std::chrono::milliseconds(20000));
    const auto start = std::chrono::steady_clock::now();
    timer.stopTimer();
    // A stop that waited the interval out would take the two minutes; the stop joined the
    // waiting loop, so no run can follow.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
    EXPECT_EQ(runs->started(), 0);
}

TEST_F(TimerThreadTest, ZeroIntervalRunsAgainAsSoonAsTheTaskReturns) {
    auto runs = runs_;
    TimerThread timer(0x0000);
    timer.setTask([runs] {
        runs->begin();
        runs->end();
    });
    timer.startTimer(std::chrono::milliseconds(0));
    runs->waitStarted(200);  // would take 200 intervals if it waited at all
    timer.stopTimer();
    // A run the loop had already begun when the stop came may still be on its way in.
    settle();
    runs->waitIdle();
    const int after = runs->started();
    settle();
    EXPECT_EQ(runs->started(), after);
}

TEST_F(TimerThreadTest, StopFromInsideItsOwnTaskEndsTheLoop) {
    auto runs = runs_;
    auto timer = std::make_unique<TimerThread>(0x0000);
    TimerThread* raw = timer.get();
    timer->setTask([runs, raw] {
        runs->begin();
        if (runs->started() == 3) raw->stopTimer();
        runs->end();
    });
    timer->startTimer(std::chrono::milliseconds(0));
    runs->waitReturned(3);
    settle();
    EXPECT_EQ(runs->started(), 3);
    timer.reset();  // deleted from another thread after its own stop
}

TEST_F(TimerThreadTest, DeleteFromInsideItsOwnTaskEndsTheLoop) {
    auto runs = runs_;
    auto* timer = new TimerThread(0x0000);
    timer->setTask([runs, timer] {
        runs->begin();
        if (runs->started() == 2) delete timer;
        runs->end();  // the task's captures stay valid after the delete
    });
    timer->startTimer(std::chrono::milliseconds(0));
    runs->waitReturned(2);
    settle();
    EXPECT_EQ(runs->started(), 2);
}

// The stopper holds a lock the running task is blocked on: the stop and the delete return,
// the task finishes once the lock is free, and no further run starts.
TEST_F(TimerThreadTest, StopWhileTheTaskWaitsForALockTheStopperHolds) {
    for (bool deleteIt : {false, true}) {
        SCOPED_TRACE(deleteIt ? "delete" : "stop");
        auto runs = std::make_shared<Runs>();
        auto lock = std::make_shared<std::mutex>();
        auto timer = std::make_unique<TimerThread>(0x0000);
        timer->setTask([runs, lock] {
            runs->begin();
            std::lock_guard<std::mutex> guard(*lock);
            runs->end();
        });
        {
            std::unique_lock<std::mutex> held(*lock);
            timer->startTimer(std::chrono::milliseconds(10));
            runs->waitStarted(1);
            if (deleteIt)
                timer.reset();
            else
                timer->stopTimer();
        }
        runs->waitReturned(1);
        settle();
        EXPECT_EQ(runs->started(), 1);
    }
}

TEST_F(TimerThreadTest, ExceptionInTaskIsLoggedAndTheTimerKeepsRunning) {
    LogCapture log(0);
    auto runs = runs_;
    TimerThread timer(0x0007);
    timer.setTask([runs] {
        runs->begin();
        const bool first = runs->started() == 1;
        runs->end();
        if (first) throw std::runtime_error("boom");
    });
    timer.startTimer(std::chrono::milliseconds(10));
    runs->waitStarted(3);
    timer.stopTimer();
    size_t found = 0;
    for (const auto& line : log.lines())
        if (line.second == "tag = TimerThread, exception = boom") {
            EXPECT_EQ(line.first, 0);
            ++found;
        }
    EXPECT_EQ(found, 1u);
}

TEST_F(TimerThreadTest, LogsStartAndStopSteps) {
    LogCapture log(1);
    auto runs = runs_;
    auto timer = std::make_unique<TimerThread>(0x0102);
    timer->setTask([runs] {
        runs->begin();
        runs->end();
    });
    timer->startTimer(std::chrono::milliseconds(20000));
    timer->stopTimer();
    EXPECT_EQ(log.count("tag = TimerThread, step = startTimer, variable = thread_id: "), 1u);
    std::vector<std::string> stopLines;
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.first, 2);
        if (line.second.find("startTimer") == std::string::npos) stopLines.push_back(line.second);
    }
    ASSERT_EQ(stopLines.size(), 4u);
    EXPECT_EQ(stopLines[0].rfind("tag = TimerThread, step = stopTimer, variable = thread_id: ", 0), 0u);
    EXPECT_NE(stopLines[0].substr(stopLines[0].size() - 2), ": ");
    EXPECT_EQ(stopLines[1], "tag = TimerThread, step = notify_one");
    EXPECT_EQ(stopLines[2], "tag = TimerThread, step = joinable");
    EXPECT_EQ(stopLines[3], "tag = TimerThread, step = stopTimer running");
}

TEST_F(TimerThreadTest, StopOfANeverStartedTimerLogsAndReturns) {
    LogCapture log(0);
    {
        TimerThread timer(0x0000);
        timer.stopTimer();
    }  // and the destructor stops again
    EXPECT_EQ(log.count("step = stopTimer, variable = thread_id: "), 2u);
    EXPECT_EQ(log.count("step = notify_one"), 2u);
    EXPECT_EQ(log.count("step = stopTimer running"), 2u);
    EXPECT_EQ(log.count("joinable"), 0u);
}

TEST(SleepMs, ZeroAndNegativeReturnAtOnce) {
    platform::ScaledClock slow(0.0001);  // one library millisecond lasts ten real seconds
    platform::setClock(&slow);
    const int64_t start = platform::systemClock().monotonicTicks();
    sleepMs(0);
    sleepMs(-5);
    const int64_t elapsed = platform::systemClock().monotonicTicks() - start;
    platform::setClock(nullptr);
    EXPECT_LT(elapsed, 5000 * kMs);
}

}  // namespace
