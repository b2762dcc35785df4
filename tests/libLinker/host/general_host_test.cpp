#include "libLinker/host/general_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <future>

#include "tests/libLinker/host/host_fakes.h"
#include "tests/support/log_capture.h"

using namespace host_test;

namespace {

constexpr uint16_t kHandle = 0x0100;

class StateRecorder : public IHostStateListener {
public:
    void onHostConnected() override { add("connected"); }
    void onHostDisconnected() override { add("disconnected"); }
    void onHostWaitingConnectable() override { add("waiting"); }
    void onHostInitialized() override { add("initialized"); }
    void onHostError(int code) override { add("error" + std::to_string(code)); }
    uint16_t getHandle() override { return kHandle; }
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }
    size_t count(const std::string& e) {
        auto all = get();
        return static_cast<size_t>(std::count(all.begin(), all.end(), e));
    }
    bool waitCount(const std::string& e, size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] {
            return static_cast<size_t>(std::count(events_.begin(), events_.end(), e)) >= n;
        });
    }

    std::function<void(const std::string&)> onEvent;

private:
    void add(const std::string& e) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(e);
            cv_.notify_all();
        }
        if (onEvent) onEvent(e);
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

class FrameRecorder : public IHostDataListener {
public:
    bool onHostPacketReceived(const std::vector<uint8_t> frame) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(frame);
            cv_.notify_all();
        }
        if (onFrame) onFrame();
        return true;
    }
    void onHostScheduleTimeout(ITxScheduledData*) override {}
    std::vector<std::vector<uint8_t>> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    bool waitFrames(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return frames_.size() >= n; });
    }
    std::function<void()> onFrame;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::vector<uint8_t>> frames_;
};

// One host on fake links, its listeners and the driven clock.
struct Rig {
    explicit Rig(int linkType = LinkParam::kLinkTypeUsbHid) {
        platform::setClock(&clock);
        host = make(linkType);
    }
    ~Rig() {
        host.reset();
        platform::setClock(nullptr);
    }
    std::unique_ptr<TestHost> make(int linkType) {
        auto h = std::make_unique<TestHost>(kHandle, std::make_shared<LinkParam>(linkType, 59, 0x1234, 0x5678),
                                            events, &clock);
        h->getStateListenerMgr().addListener("DazaruCommonControl(0x0100)", states);
        h->getDataListenerMgr().addListener("DazaruCommonControl(0x0100)", frames);
        return h;
    }
    // The receive thread's events up to its n-th pause.
    std::vector<std::string> firstCycles(size_t pauses) {
        auto countPauses = [](const std::vector<std::string>& e) {
            return static_cast<size_t>(
                std::count_if(e.begin(), e.end(), [](const std::string& x) { return x[0] == 'S'; }));
        };
        EXPECT_TRUE(events.waitFor([&](const std::vector<std::string>& e) { return countPauses(e) >= pauses; }));
        std::vector<std::string> out;
        size_t seen = 0;
        for (const auto& e : events.events()) {
            out.push_back(e);
            if (e[0] == 'S' && ++seen == pauses) break;
        }
        return out;
    }

    EventLog events;
    DrivenClock clock{events};
    std::shared_ptr<StateRecorder> states = std::make_shared<StateRecorder>();
    std::shared_ptr<FrameRecorder> frames = std::make_shared<FrameRecorder>();
    std::unique_ptr<TestHost> host;
};

class GeneralHostTest : public ::testing::Test {
protected:
    Rig rig;
    std::unique_ptr<TestHost>& host = rig.host;
    std::shared_ptr<StateRecorder>& states = rig.states;
    std::shared_ptr<FrameRecorder>& frames = rig.frames;
    std::unique_ptr<TestHost> makeHost(int linkType) { return rig.make(linkType); }
};

std::vector<uint8_t> item(uint8_t tag, size_t size) {
    std::vector<uint8_t> v(size, tag);
    v[0] = 0x80;
    return v;
}

}  // namespace

// ---- opening and closing ----

TEST_F(GeneralHostTest, OpenBusCreatesTheLinkAndReportsInitializedThenConnected) {
    EXPECT_FALSE(host->isOpened());
    ASSERT_TRUE(host->openBus());
    EXPECT_TRUE(host->isOpened());
    EXPECT_EQ(states->get(), (std::vector<std::string>{"initialized", "connected"}));
    // Already open: nothing new is made and nobody is told.
    EXPECT_TRUE(host->openBus());
    EXPECT_EQ(host->linksMade, 1);
    EXPECT_EQ(states->get().size(), 2u);
}

TEST_F(GeneralHostTest, OpenBusFailures) {
    // Unknown link types: no link is made and nothing is told.
    for (int type : {0, 7}) {
        auto h = makeHost(type);
        EXPECT_FALSE(h->openBus()) << type;
        EXPECT_FALSE(h->isOpened());
        EXPECT_EQ(h->linksMade, 0);
        EXPECT_FALSE(h->start());
    }
    EXPECT_TRUE(states->get().empty());

    // A COM-port link whose port maps to no device: made, then closed again.
    {
        auto uart = makeHost(LinkParam::kLinkTypeUart);
        EXPECT_FALSE(uart->openBus());
        EXPECT_FALSE(uart->isOpened());
        EXPECT_EQ(states->get(), (std::vector<std::string>{"initialized", "disconnected"}));
    }
    states->clear();

    // The physical open fails: initialized, then (through closeBus) disconnected.
    host->nextOpenResult = -1;
    EXPECT_FALSE(host->openBus());
    EXPECT_EQ(states->get(), (std::vector<std::string>{"initialized", "disconnected"}));
    // A later open makes a new link in place of the old one.
    host->nextOpenResult = 0;
    EXPECT_TRUE(host->openBus());
    EXPECT_EQ(host->linksMade, 2);
}

TEST_F(GeneralHostTest, OperationsWithoutAnOpenedLinkAnswerFalse) {
    LogCapture capture(1);
    EXPECT_FALSE(host->isOpened());
    EXPECT_FALSE(host->start());
    EXPECT_FALSE(host->reopen());
    EXPECT_FALSE(host->writeImmediately({0x06, 0x01}));
    host->registerHandleRealtimeRGBCallback([](std::vector<uint8_t>&) {});
    EXPECT_FALSE(host->hasRealtimeRGBCallback());
    EXPECT_TRUE(capture.contains("tag = GeneralHost(0x0100), step = mStateMachine or mPhysical is null"));
}

TEST_F(GeneralHostTest, CloseBusWithoutStartReturnsTrueAndReportsDisconnectionOnce) {
    ASSERT_TRUE(host->openBus());
    EXPECT_TRUE(host->closeBus());
    EXPECT_EQ(states->count("disconnected"), 1u);
    EXPECT_EQ(host->physical->closes, 1);
    EXPECT_FALSE(host->isOpened());
    // Never opened at all.
    auto fresh = makeHost(LinkParam::kLinkTypeUsbHid);
    EXPECT_TRUE(fresh->closeBus());
    EXPECT_EQ(states->count("disconnected"), 2u);
}

TEST_F(GeneralHostTest, CloseBusWhileTheTransmitThreadWaitsReturns) {
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    auto closing = std::async(std::launch::async, [&] { return host->closeBus(); });
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(closing.get());
    EXPECT_EQ(states->count("disconnected"), 1u);
}

TEST_F(GeneralHostTest, OpeningAgainAfterTheDeviceWentAwayReplacesTheLinkUnderRunningThreads) {
    ASSERT_TRUE(host->openBus());
    host->physical->script({{-2, {}, 0}});
    ASSERT_TRUE(host->start());
    ASSERT_TRUE(states->waitCount("disconnected", 1));
    // The threads still cycle on the closed link when the device opens it again.
    ASSERT_TRUE(host->openBus());
    EXPECT_EQ(host->linksMade, 2);
    host->physical->script({{3, {1, 0xF1}, 0}});
    ASSERT_TRUE(host->start());
    ASSERT_TRUE(frames->waitFrames(1));
    host->send(item(1, 4));
    ASSERT_TRUE(host->physical->waitWritten(1));
}

// ---- receive thread ----

TEST(GeneralHostRxTest, ReceivePacingFollowsReadResultsAndCycleLength) {
    struct Case {
        const char* what;
        std::vector<ReadStep> script;
        std::vector<std::string> expected;  // up to the second pause
    };
    const Case cases[] = {
        {"short cycle rests until 4 ms", {{3, {1, 0xA1}, 1}, {0, {}, 0}}, {"R3", "R0", "S3", "R0", "S4"}},
        {"long cycle rests 2 ms", {{3, {1, 0xA1}, 5}, {0, {}, 0}}, {"R3", "R0", "S2", "R0", "S4"}},
        {"exactly 4 ms rests 2 ms", {{3, {1, 0xA1}, 4}}, {"R3", "R0", "S2", "R0", "S4"}},
        {"at most four reads per cycle",
         {{3, {1, 1}, 0}, {3, {1, 2}, 0}, {3, {1, 3}, 0}, {3, {1, 4}, 0}, {3, {1, 5}, 0}},
         {"R3", "R3", "R3", "R3", "S4", "R3", "R0", "S4"}},
        {"a read completing no frame ends the cycle", {{3, {0, 7}, 0}, {3, {1, 8}, 0}},
         {"R3", "S4", "R3", "R0", "S4"}},
        {"errors go on reading", {{-3, {}, 0}, {-3, {}, 0}, {-3, {}, 0}, {-3, {}, 0}, {-3, {}, 0}},
         {"R-3", "R-3", "R-3", "R-3", "S4", "R-3", "R0", "S4"}},
        {"device gone ends the cycle, then the closed link reads -1", {{-2, {}, 0}}, {"R-2", "S4", "R-1", "S4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ASSERT_TRUE(rig.host->openBus());
        rig.host->physical->script(c.script);
        ASSERT_TRUE(rig.host->start());
        EXPECT_EQ(rig.firstCycles(2), c.expected);
    }
}

TEST(GeneralHostRxTest, ReadErrorsAndDeviceLossReachTheStateListeners) {
    {
        Rig rig;
        ASSERT_TRUE(rig.host->openBus());
        rig.host->physical->script({{-3, {}, 0}, {-3, {}, 0}, {-3, {}, 0}, {-3, {}, 0}});
        ASSERT_TRUE(rig.host->start());
        rig.firstCycles(3);
        // Four errors in one cycle, each with the link's last OS error.
        EXPECT_EQ(rig.states->count("error31"), 4u);
    }
    {
        Rig rig;
        ASSERT_TRUE(rig.host->openBus());
        rig.host->physical->script({{-2, {}, 0}});
        ASSERT_TRUE(rig.host->start());
        rig.firstCycles(4);
        EXPECT_EQ(rig.states->count("disconnected"), 1u);
        EXPECT_FALSE(rig.host->isOpened());
    }
}

TEST(GeneralHostRxTest, EveryCompletedFrameReachesTheDataListenersInOrder) {
    Rig rig;
    ASSERT_TRUE(rig.host->openBus());
    rig.host->physical->script({{3, {2, 0xA1}, 0}, {3, {1, 0xB2}, 0}});
    ASSERT_TRUE(rig.host->start());
    ASSERT_TRUE(rig.frames->waitFrames(3));
    EXPECT_EQ(rig.frames->frames(), (std::vector<std::vector<uint8_t>>{
                                        {0x00, 0x05, 0xA1, 0}, {0x00, 0x05, 0xA1, 1}, {0x00, 0x05, 0xB2, 0}}));
    // The last frame leaves the queue just after its listener call returns.
    for (int i = 0; i < 5000 && rig.host->transport->getRxPacketQueueSize() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(rig.host->transport->getRxPacketQueueSize(), 0u);
}

// ---- transmit thread ----

TEST_F(GeneralHostTest, SendRightAfterStartGoesOutOnce) {
    // The thread may not have reached its first wait yet when the item is queued.
    for (int round = 0; round < 30; ++round) {
        auto h = makeHost(LinkParam::kLinkTypeUsbHid);
        ASSERT_TRUE(h->openBus());
        ASSERT_TRUE(h->start());
        ASSERT_TRUE(h->send(item(static_cast<uint8_t>(round), 10)));
        ASSERT_TRUE(h->physical->waitWritten(1)) << "round " << round;
        h->closeBus();
        EXPECT_EQ(h->physical->writtenPackets().size(), 1u);
    }
}

TEST_F(GeneralHostTest, ItemsAreCutByTheTransportAndWrittenInOrder) {
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    const auto a = item(0xAA, 130), b = item(0xBB, 5);
    host->send(a);
    host->send(b);
    ASSERT_TRUE(host->physical->waitWritten(4));
    const auto written = host->physical->writtenPackets();
    ASSERT_EQ(written.size(), 4u);  // 59 + 59 + 12, then 5
    EXPECT_EQ(written[0], std::vector<uint8_t>(a.begin(), a.begin() + 59));
    EXPECT_EQ(written[2], std::vector<uint8_t>(a.begin() + 118, a.end()));
    EXPECT_EQ(written[3], b);
}

TEST_F(GeneralHostTest, EmptyItemIsRefused) {
    LogCapture capture(1);
    ASSERT_TRUE(host->openBus());
    EXPECT_FALSE(host->send({}));
    EXPECT_EQ(host->txDataQueueSize(), 0u);
    EXPECT_TRUE(capture.contains("tag = GeneralHost(0x0100), warning ="));
}

TEST_F(GeneralHostTest, BusNotOpenKeepsItemsQueued) {
    LogCapture capture(1);
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    host->physical->opened = false;  // the device went away
    host->send(item(1, 4));
    ASSERT_TRUE(rig.events.waitFor([&](const std::vector<std::string>&) {
        return capture.count("tag = GeneralHost(0x0100), warning = bus is not opened") >= 2;
    }));
    // Sending is not held up by the waiting thread, and nothing is lost.
    host->send(item(2, 4));
    EXPECT_EQ(host->txDataQueueSize(), 2u);
    EXPECT_TRUE(host->physical->writtenPackets().empty());
    // Once the link is back, the kept items go out.
    host->physical->opened = true;
    ASSERT_TRUE(host->physical->waitWritten(2));
}

TEST_F(GeneralHostTest, CloseBusOnALinkThatClosedItselfReturns) {
    // Woken by the stop, the transmit thread finds the bus closed: it must not pause first.
    rig.clock.slowWaits = true;
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    host->physical->opened = false;  // the device went away
    auto closing = std::async(std::launch::async, [&] { return host->closeBus(); });
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(closing.get());
}

TEST_F(GeneralHostTest, WriteErrorEndsTheTransmitThreadUntilReopen) {
    struct Case {
        int writeResult;
        std::string report;
    };
    const Case cases[] = {{-3, "error22"}, {-2, "disconnected"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writeResult);
        auto h = makeHost(LinkParam::kLinkTypeUsbHid);
        ASSERT_TRUE(h->openBus());
        ASSERT_TRUE(h->start());
        h->physical->setFailWrites(c.writeResult);
        const size_t before = states->count(c.report);
        h->send(item(1, 80));  // two packets: the first write fails, the second is never tried
        ASSERT_TRUE(states->waitCount(c.report, before + 1));
        EXPECT_EQ(h->physical->writtenPackets().size(), 1u);
        // The thread has ended: a send is accepted but goes nowhere.
        EXPECT_TRUE(h->send(item(2, 4)));
        EXPECT_TRUE(h->reopen());
        EXPECT_EQ(h->physical->reopens, 1);
        h->send(item(3, 4));
        ASSERT_TRUE(h->physical->waitWritten(2));
        const auto written = h->physical->writtenPackets();
        ASSERT_EQ(written.size(), 2u);
        EXPECT_EQ(written[1], item(3, 4));
        EXPECT_EQ(states->count(c.report), before + 1);
    }
}

TEST_F(GeneralHostTest, RefusedItemEndsTheTransmitThread) {
    LogCapture capture(1);
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    host->transport->refuse = true;
    host->send(item(1, 4));
    ASSERT_TRUE(rig.events.waitFor([&](const std::vector<std::string>&) {
        return capture.contains("warning = failed in parseTxDataToPacket");
    }) || capture.contains("warning = failed in parseTxDataToPacket"));
    EXPECT_TRUE(host->closeBus());
}

TEST_F(GeneralHostTest, ClearBufferQueueAgainstABusyTransmitThread) {
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    std::atomic<bool> done{false};
    std::thread clearer([&] {
        while (!done) host->ClearBufferQueue();
    });
    for (int i = 0; i < 300; ++i) host->send(item(static_cast<uint8_t>(i), 1 + (i % 3) * 59));
    done = true;
    clearer.join();
    host->send(item(0xEE, 3));
    ASSERT_TRUE(host->physical->waitWritten(1));
    host->closeBus();
    // Whatever was cleared, nothing empty or torn was written and the last item went out.
    const auto written = host->physical->writtenPackets();
    for (const auto& p : written) ASSERT_FALSE(p.empty());
    EXPECT_EQ(written.back(), item(0xEE, 3));
}

TEST_F(GeneralHostTest, WriteImmediatelyAnswersTheWriteResult) {
    ASSERT_TRUE(host->openBus());
    EXPECT_TRUE(host->writeImmediately({0x06, 0x02, 0x80, 0x01, 0x02}));
    host->physical->setFailWrites(-3);
    EXPECT_FALSE(host->writeImmediately({0x06}));
}

TEST_F(GeneralHostTest, RealtimeRGBHandlerIsSetOnceAndClearedByAnEmptyOne) {
    LogCapture capture(1);
    ASSERT_TRUE(host->openBus());
    int which = 0;
    struct Step {
        int handler;  // 0 empty, else an id
        const char* outcome;
        bool storedAfter;
    };
    const Step steps[] = {
        {0, ".do_not", false}, {1, ".ok", true}, {2, ".do_not", true}, {0, ".ok", false}, {2, ".ok", true},
    };
    for (const auto& s : steps) {
        capture.clear();
        GeneralHost::RealtimeRGBHandler h;
        if (s.handler) h = [&which, id = s.handler](std::vector<uint8_t>&) { which = id; };
        host->registerHandleRealtimeRGBCallback(h);
        EXPECT_TRUE(capture.contains(std::string("step = registerHandleRealtimeRGBCallback()") + s.outcome));
        EXPECT_EQ(host->hasRealtimeRGBCallback(), s.storedAfter);
    }
    EXPECT_TRUE(capture.contains("step = registerHandleRealtimeRGBCallback()1"));
}

TEST_F(GeneralHostTest, ReopenWhileBothThreadsRunNeverMeetsAReadOrWrite) {
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; !done; ++i) host->send(item(static_cast<uint8_t>(i), 100));
    });
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(host->reopen());
    done = true;
    sender.join();
    EXPECT_EQ(host->physical->overlaps, 0);
    EXPECT_EQ(host->physical->reopens, 40);
}

TEST_F(GeneralHostTest, ReopenFromAFrameCallbackOnTheReceiveThread) {
    ASSERT_TRUE(host->openBus());
    std::promise<bool> reopened;
    frames->onFrame = [&] { reopened.set_value(host->reopen()); };
    host->physical->script({{3, {1, 0xD1}, 0}});
    ASSERT_TRUE(host->start());
    auto f = reopened.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(f.get());
    frames->onFrame = nullptr;
}

// ---- scheduler through the host ----

namespace {
class HostOffer : public ITxScheduledData {
public:
    explicit HostOffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::vector<uint8_t> getData() override { return bytes_; }
    int getPriority() override { return 0; }
    std::string getLockerKey() override { return "HostOfferKey"; }

private:
    std::vector<uint8_t> bytes_;
};
}  // namespace

TEST_F(GeneralHostTest, ScheduledOfferIsSentAndHoldsTheLockUntilUnlocked) {
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    HostOffer first(item(1, 6)), second(item(2, 6));
    host->scheduleData(&first);
    host->scheduleData(&second);
    ASSERT_TRUE(host->physical->waitWritten(1));
    EXPECT_TRUE(host->getTxScheduler().isLocked());
    host->unlockScheduler("HostOfferKey");
    ASSERT_TRUE(host->physical->waitWritten(2));
    EXPECT_EQ(host->physical->writtenPackets()[1], item(2, 6));
    host->removeScheduledData(&second);
    EXPECT_FALSE(host->getTxScheduler().isLocked());
}

// ---- closing from inside a callback on the receive thread ----

TEST_F(GeneralHostTest, ClosingFromAFrameCallbackDoesNotJoinTheReceiveThreadItself) {
    ASSERT_TRUE(host->openBus());
    std::promise<bool> closed;
    frames->onFrame = [&] { closed.set_value(host->closeBus()); };
    host->physical->script({{3, {1, 0xC1}, 0}});
    ASSERT_TRUE(host->start());
    auto f = closed.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(f.get());
    EXPECT_EQ(states->count("disconnected"), 1u);
    frames->onFrame = nullptr;
}

TEST_F(GeneralHostTest, ClosingFromTheTransmitThreadsErrorReport) {
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    std::promise<bool> closed;
    states->onEvent = [&](const std::string& e) {
        if (e == "error22") closed.set_value(host->closeBus());
    };
    host->physical->setFailWrites(-3);
    host->send(item(1, 4));
    auto f = closed.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(f.get());
    states->onEvent = nullptr;
}

TEST_F(GeneralHostTest, ClosingFromAFrameCallbackWhileAnotherThreadCloses) {
    for (int round = 0; round < 20; ++round) {
        auto h = makeHost(LinkParam::kLinkTypeUsbHid);
        ASSERT_TRUE(h->openBus());
        std::promise<void> inCallback, callbackClosed;
        std::atomic<bool> first{true};
        frames->onFrame = [&] {
            if (!first.exchange(false)) return;
            inCallback.set_value();
            h->closeBus();
            callbackClosed.set_value();
        };
        h->physical->script({{3, {1, 0xE1}, 0}});
        ASSERT_TRUE(h->start());
        inCallback.get_future().wait();
        auto closing = std::async(std::launch::async, [&] { return h->closeBus(); });
        ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready) << round;
        closing.get();
        auto cb = callbackClosed.get_future();
        ASSERT_EQ(cb.wait_for(std::chrono::seconds(10)), std::future_status::ready) << round;
        h.reset();
        frames->onFrame = nullptr;
    }
}

TEST_F(GeneralHostTest, HostDestroyedFromAFrameCallbackLetsTheReceiveThreadEnd) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto h = makeHost(LinkParam::kLinkTypeUsbHid);
        ASSERT_TRUE(h->openBus());
        // A listener of this host only: the receive thread holds it while it hands a frame out,
        // so its release shows that the thread has left the host's dispatch for good.
        auto listener = std::make_shared<FrameRecorder>();
        h->getDataListenerMgr().addListener("DazaruMmiControl(0x0100)", listener);
        const std::weak_ptr<FrameRecorder> watched = listener;
        std::atomic<int> calls{0};
        std::promise<void> destroyed;
        // Possibly while start() is still under way on this thread: the host must not be
        // touched by start() once its receive thread may run.
        listener->onFrame = [&] {
            if (++calls != 1) return;
            h->closeBus();
            h.reset();
            destroyed.set_value();
        };
        listener.reset();
        h->physical->script({{3, {2, 0xC2}, 0}});  // a second frame is still queued
        TestHost* raw = h.get();
        EXPECT_TRUE(raw->start());
        ASSERT_EQ(destroyed.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // Polled: nothing announces it. Bounded only as a safety net.
        for (int i = 0; i < 10000 && !watched.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(watched.expired());
        EXPECT_EQ(calls.load(), 1);
    }
}
