// Time-outs, resends and the stop paths of the common control, with library time running 100
// times faster than real time.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/name_tables.h"
#include "tests/engine/control_test_support.h"

namespace ctltest {
namespace {

constexpr int kNotify = 9;
constexpr int64_t kMs = platform::kTicksPerMs;

class ControlTimeoutTest : public ControlSimFixture {
protected:
    ControlTimeoutTest() : ControlSimFixture(100.0) {}
};

TEST_F(ControlTimeoutTest, UnansweredCommandIsResentUpToItsLimitAndEverySendGetsItsFullTimeout) {
    struct Case {
        uint32_t timeoutMs;
        uint32_t maxRetry;
    };
    const std::vector<Case> cases = {{9000, 3}, {5000, 0}, {2000, 1}};
    int resultType = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        rec.clear();
        dev->clearRecords();
        auto packet = std::make_shared<TestPacket>(kHandle, 0x7001, "Silent");
        packet->mTimeout = c.timeoutMs;
        packet->mMaxRetry = c.maxRetry;
        packet->mResultType = ++resultType;
        runInRecord(40, std::make_shared<TestTask>(kHandle, "Waiting",
                                                   std::vector<std::shared_ptr<BaseVovePacket>>{packet}));
        ASSERT_TRUE(rec.waitForCount(Event::Api, resultType, 2, 1, 30000));

        const std::vector<Event> ev = rec.events();
        std::vector<int64_t> sends;  // library time of the first send and of every resend
        const Event* fail = nullptr;
        for (const auto& e : ev) {
            if (e.kind != Event::Api) continue;
            if (e.type == 10001 && e.message == "start command Silent") sends.push_back(e.ticks);
            if (e.type == 10002) {
                EXPECT_EQ(e.status, kNotify);
                EXPECT_EQ(e.message, "doTimeoutRetry() find a timeout cmd: Silent");
                sends.push_back(e.ticks);
            }
            if (e.type == resultType) fail = &e;
        }
        ASSERT_EQ(sends.size(), c.maxRetry + 1);
        for (size_t i = 1; i < sends.size(); ++i) EXPECT_GE(sends[i] - sends[i - 1], int64_t{c.timeoutMs} * kMs);
        ASSERT_NE(fail, nullptr);
        EXPECT_EQ(fail->status, 2);
        EXPECT_EQ(fail->message, commandName(20) + "->Silent:RESPONSE_TIMEOUT timeout");
        // The last send waits its whole time-out before the control gives up.
        EXPECT_GE(fail->ticks - sends.back(), int64_t{c.timeoutMs} * kMs);
        // The device's waiting records are dropped just before the host hears of the time-out,
        // so that a request made in answer to it survives.
        ASSERT_EQ(Recorder::count(ev, Event::Clear), 1u);
        size_t clearAt = 0, failAt = 0;
        for (size_t i = 0; i < ev.size(); ++i) {
            if (ev[i].kind == Event::Clear) clearAt = i;
            if (ev[i].kind == Event::Api && ev[i].type == resultType) failAt = i;
        }
        EXPECT_LT(clearAt, failAt);
        EXPECT_EQ(ev.back().type, resultType);
        EXPECT_EQ(Recorder::count(ev, Event::Complete), 0u);
        EXPECT_TRUE(eventually([&] { return dev->commands().size() == c.maxRetry + 1; }));
        EXPECT_TRUE(idle());
        EXPECT_EQ(packet->mRetryCount, c.maxRetry);
    }
}

class ControlTimeoutSteppedClockTest : public ControlSimFixture {
protected:
    ControlTimeoutSteppedClockTest() : ControlSimFixture(&stepped_) {}
    SteppedClock stepped_;
};

TEST_F(ControlTimeoutSteppedClockTest, TwoCommandsTimingOutInOneTickAreBothResent) {
    control->SLINDING_WINDOW_COUNT = 2;
    auto packets = makePackets(kHandle, 0x7101, 2);
    for (auto& p : packets) {
        p->mMaxRetry = 1;
        p->mTimeout = 1000;
    }
    // The ticks begun when each resend was reported, taken on the timer's thread. The hook may
    // run until the control is gone, so it owns what it uses.
    struct Ticks {
        LogCapture log{0};
        std::mutex mutex;
        std::vector<size_t> atResend;
    };
    const auto ticks = std::make_shared<Ticks>();
    rec.hook_ = [ticks](const Event& e) {
        if (e.kind != Event::Api || e.type != 10002) return;
        const size_t begun = ticks->log.count("step = RspTimeoutTask()");
        std::lock_guard<std::mutex> lock(ticks->mutex);
        ticks->atResend.push_back(begun);
    };
    runInRecord(41, std::make_shared<TestTask>(kHandle, "Pair", packets));
    // Library time stands still while both enter the window, so both are due at one tick.
    ASSERT_TRUE(waitCommands(2));
    stepped_.advanceMs(1000);
    ASSERT_TRUE(rec.waitForCount(Event::Api, 10002, kNotify, 2, 30000));
    ASSERT_TRUE(waitCommands(4));
    stepped_.advanceMs(1000);  // both resends time out for good
    ASSERT_TRUE(rec.waitForCount(Event::Clear, -100, -100, 1, 30000));

    const std::vector<Event> ev = rec.events();
    std::vector<const Event*> resends;
    for (const auto& e : ev)
        if (e.kind == Event::Api && e.type == 10002) resends.push_back(&e);
    ASSERT_EQ(resends.size(), 2u);
    EXPECT_EQ(resends[0]->message, "doTimeoutRetry() find a timeout cmd: Cmd0");
    EXPECT_EQ(resends[1]->message, "doTimeoutRetry() find a timeout cmd: Cmd1");
    {
        std::lock_guard<std::mutex> lock(ticks->mutex);
        ASSERT_EQ(ticks->atResend.size(), 2u);
        EXPECT_EQ(ticks->atResend[0], ticks->atResend[1]) << "resent in different ticks";
    }
    EXPECT_EQ(dev->commands().size(), 4u);
}

TEST_F(ControlTimeoutTest, StopWhileATickWaitsForTheLockNeitherWaitsForItNorLetsItScan) {
    LogCapture log(0);
    // The command waits an hour of library time: the timer goes on ticking however long this
    // thread takes to get the lock, where resends could have run out on a loaded machine.
    auto packets = makePackets(kHandle, 0x7201, 1);
    packets[0]->mTimeout = 3600000;
    runInRecord(42, std::make_shared<TestTask>(kHandle, "T", packets));
    ASSERT_TRUE(waitCommands(1));
    size_t scans = 0, resends = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(control->taskMutex());
        // A slow machine may have let a tick through before this thread held the lock; that
        // one is not the case here, and what it did is counted out.
        scans = log.count("step = RspTimeoutTask: ");
        resends = Recorder::count(rec.events(), Event::Api, 10002);
        const size_t woken = log.count("step = RspTimeoutTask()");
        // A tick has woken and now waits for the control's lock, which this thread holds.
        ASSERT_TRUE(eventually([&] { return log.count("step = RspTimeoutTask()") > woken; }));
        control->stop();  // must return at once
    }
    platform::sleepMs(5000);  // two periods of library time
    EXPECT_EQ(log.count("step = RspTimeoutTask: "), scans);
    EXPECT_EQ(Recorder::count(rec.events(), Event::Api, 10002), resends);
    EXPECT_EQ(dev->commands().size(), 1u + resends);
}

TEST_F(ControlTimeoutTest, DestroyFromTheTimersOwnThread) {
    std::atomic<bool> destroyed{false};
    rec.hook_ = [&](const Event& e) {
        if (e.kind == Event::Api && e.type == 10002 && !destroyed) {
            control->destroy();  // on the response timer's thread, inside its tick
            destroyed = true;
        }
    };
    runInRecord(43, std::make_shared<TestTask>(kHandle, "T", makePackets(kHandle, 0x7301, 1)));
    ASSERT_TRUE(eventually([&] { return destroyed.load(); }, 30000));
    platform::sleepMs(5000);
    EXPECT_TRUE(idle());
    EXPECT_EQ(host->getDataListenerMgr().listenerCount(), 0u);
    // Destroy cleared the callbacks: the resend record was the last one.
    EXPECT_EQ(Recorder::count(rec.events(), Event::Api), 3u);
}

TEST_F(ControlTimeoutTest, DestroyFromTheReceiveThreadInsideAResult) {
    sim::answerAtOnce(*dev, 0x7401);
    std::atomic<bool> destroyed{false};
    rec.hook_ = [&](const Event& e) {
        if (e.kind == Event::Api && e.type == 4242) {
            control->destroy();
            destroyed = true;
        }
    };
    runInRecord(44, std::make_shared<TestTask>(kHandle, "T", makePackets(kHandle, 0x7401, 1)));
    ASSERT_TRUE(eventually([&] { return destroyed.load(); }));
    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
    EXPECT_TRUE(idle());
}

}  // namespace
}  // namespace ctltest
