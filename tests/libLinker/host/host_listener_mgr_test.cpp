#include "libLinker/host/host_listener_mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "tests/support/log_capture.h"

namespace {

constexpr uint16_t kLocal = 0x0100;

struct CallLog {
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(s);
    }
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

class FakeDataListener : public IHostDataListener {
public:
    FakeDataListener(std::string name, CallLog& log, bool takes = false)
        : name_(std::move(name)), log_(log), takes_(takes) {}
    bool onHostPacketReceived(const std::vector<uint8_t> frame) override {
        log_.add(name_);
        if (onFrame) onFrame();
        return takes_;
    }
    void onHostScheduleTimeout(ITxScheduledData* item) override {
        log_.add(name_ + (item ? ":item" : ":null"));
        if (onTimeout) onTimeout();
    }
    std::function<void()> onFrame;
    std::function<void()> onTimeout;

private:
    std::string name_;
    CallLog& log_;
    bool takes_;
};

class FakeStateListener : public IHostStateListener {
public:
    FakeStateListener(std::string name, CallLog& log, uint16_t handle = kLocal)
        : name_(std::move(name)), log_(log), handle_(handle) {}
    void onHostConnected() override { log_.add(name_ + ":connected"); }
    void onHostDisconnected() override { log_.add(name_ + ":disconnected"); }
    void onHostWaitingConnectable() override { log_.add(name_ + ":waiting"); }
    void onHostInitialized() override { log_.add(name_ + ":initialized"); }
    void onHostError(int code) override {
        log_.add(name_ + ":error" + std::to_string(code));
        if (onError) onError();
    }
    uint16_t getHandle() override { return handle_; }
    std::function<void()> onError;

private:
    std::string name_;
    CallLog& log_;
    uint16_t handle_;
};

const std::string kCommon = "DazaruCommonControl(0x0100)";
const std::string kMmi = "DazaruMmiControl(0x0100)";
const std::string kPeq = "DazaruPeqControl(0x0100)";

}  // namespace

TEST(HostDataListenerMgrTest, FeatureListenersSeeFramesBeforeCommonControlAndFirstTakerWins) {
    struct Case {
        bool mmiTakes, peqTakes, commonTakes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, false, false, {kMmi, kPeq, kCommon}},
        {false, false, true, {kMmi, kPeq, kCommon}},
        {true, true, true, {kMmi}},  // both features would take it: the first by name wins
        {false, true, true, {kMmi, kPeq}},
    };
    for (const auto& c : cases) {
        CallLog log;
        HostDataListenerMgr mgr(kLocal);
        // Registered out of order: the dispatch order comes from the names.
        ASSERT_TRUE(mgr.addListener(kCommon, std::make_shared<FakeDataListener>(kCommon, log, c.commonTakes)));
        ASSERT_TRUE(mgr.addListener(kPeq, std::make_shared<FakeDataListener>(kPeq, log, c.peqTakes)));
        ASSERT_TRUE(mgr.addListener(kMmi, std::make_shared<FakeDataListener>(kMmi, log, c.mmiTakes)));
        mgr.onHostPacketReceived({0x05, 0x5B, 0x02, 0x00, 0x01, 0x02});
        EXPECT_EQ(log.get(), c.expected);
    }
}

TEST(HostDataListenerMgrTest, DispatchLogsRawFrameCountAndEachOffer) {
    LogCapture capture(1);
    CallLog log;
    HostDataListenerMgr mgr(kLocal);
    mgr.addListener(kMmi, std::make_shared<FakeDataListener>(kMmi, log));
    mgr.onHostPacketReceived({0x05, 0xAB});
    EXPECT_TRUE(capture.contains("tag = HostDataListenerMgr, step = addListener:" + kMmi));
    EXPECT_TRUE(capture.contains("tag = HostDataListenerMgr, step = Listener added: " + kMmi));
    EXPECT_TRUE(capture.contains("tag = HostDataListenerMgr, rece_raw = 05AB"));
    EXPECT_TRUE(capture.contains("mNameListenerMap count : 1"));
    EXPECT_TRUE(capture.contains("listener send : " + kMmi));
}

TEST(HostDataListenerMgrTest, RegistrationRefusesEmptyNullAndDuplicateNames) {
    CallLog log;
    HostDataListenerMgr mgr(kLocal);
    auto first = std::make_shared<FakeDataListener>("first", log, true);
    EXPECT_FALSE(mgr.addListener("", first));
    EXPECT_FALSE(mgr.addListener(kMmi, nullptr));
    EXPECT_TRUE(mgr.addListener(kMmi, first));
    EXPECT_FALSE(mgr.addListener(kMmi, std::make_shared<FakeDataListener>("second", log, true)));
    mgr.onHostPacketReceived({0x05});
    EXPECT_EQ(log.get(), std::vector<std::string>{"first"});

    EXPECT_FALSE(mgr.removeListener(""));
    EXPECT_FALSE(mgr.removeListener("unknown"));
    EXPECT_TRUE(mgr.removeListener(kMmi));
    EXPECT_FALSE(mgr.removeListener(kMmi));
    EXPECT_EQ(mgr.listenerCount(), 0u);
}

TEST(HostDataListenerMgrTest, ScheduleTimeoutReachesEveryListenerEvenWithoutItem) {
    CallLog log;
    HostDataListenerMgr mgr(kLocal);
    mgr.addListener(kCommon, std::make_shared<FakeDataListener>(kCommon, log, true));
    mgr.addListener(kMmi, std::make_shared<FakeDataListener>(kMmi, log, true));
    mgr.onHostScheduleTimeout(nullptr);
    EXPECT_EQ(log.get(), (std::vector<std::string>{kCommon + ":null", kMmi + ":null"}));
}

TEST(HostDataListenerMgrTest, ThrowingListenerEndsDispatchWithLoggedException) {
    LogCapture capture(1);
    CallLog log;
    HostDataListenerMgr mgr(kLocal);
    auto thrower = std::make_shared<FakeDataListener>(kMmi, log);
    thrower->onFrame = [] { throw std::runtime_error("boom"); };
    mgr.addListener(kMmi, thrower);
    mgr.addListener(kCommon, std::make_shared<FakeDataListener>(kCommon, log, true));
    mgr.onHostPacketReceived({0x05});
    EXPECT_EQ(log.get(), std::vector<std::string>{kMmi});
    EXPECT_TRUE(capture.contains("tag = HostDataListenerMgr, exception = boom"));
}

TEST(HostDataListenerMgrTest, ListenersMayChangeRegistrationsDuringBroadcast) {
    CallLog log;
    HostDataListenerMgr mgr(kLocal);
    std::weak_ptr<FakeDataListener> weakSelf;
    {
        auto self = std::make_shared<FakeDataListener>(kMmi, log);
        weakSelf = self;
        // Removes itself, then still uses its own state: it must stay alive until the walk ends.
        self->onFrame = [&mgr, &log, &weakSelf] {
            mgr.removeListener(kMmi);
            ASSERT_FALSE(weakSelf.expired());
            mgr.addListener("DazaruAaaControl(0x0100)",
                            std::make_shared<FakeDataListener>("added", log, true));
        };
        mgr.addListener(kMmi, self);
    }
    mgr.addListener(kCommon, std::make_shared<FakeDataListener>(kCommon, log, true));

    mgr.onHostPacketReceived({0x05});
    // The listener added during the walk does not get that frame; the next one it does.
    EXPECT_EQ(log.get(), (std::vector<std::string>{kMmi, kCommon}));
    EXPECT_TRUE(weakSelf.expired());
    mgr.onHostPacketReceived({0x05});
    EXPECT_EQ(log.get(), (std::vector<std::string>{kMmi, kCommon, "added"}));
}

TEST(HostDataListenerMgrTest, ConcurrentRegistrationAndDispatchAreSafe) {
    CallLog log;
    HostDataListenerMgr mgr(kLocal);
    std::atomic<bool> stop{false};
    std::atomic<int> offers{0};
    class Counting : public IHostDataListener {
    public:
        explicit Counting(std::atomic<int>& n) : n_(n) {}
        bool onHostPacketReceived(const std::vector<uint8_t>) override { return ++n_, false; }
        void onHostScheduleTimeout(ITxScheduledData*) override {}
        std::atomic<int>& n_;
    };
    std::thread churn([&] {
        for (int i = 0; i < 2000; ++i) {
            const std::string name = "DazaruX" + std::to_string(i % 7);
            mgr.addListener(name, std::make_shared<Counting>(offers));
            mgr.removeListener("DazaruX" + std::to_string((i + 3) % 7));
        }
        stop = true;
    });
    while (!stop) mgr.onHostPacketReceived({0x05});
    churn.join();
    EXPECT_LE(mgr.listenerCount(), 7u);
}

TEST(HostStateListenerMgrTest, BroadcastsReachEveryListenerInNameOrder) {
    LogCapture capture(1);
    CallLog log;
    HostStateListenerMgr mgr(kLocal);
    mgr.addListener("b", std::make_shared<FakeStateListener>("b", log));
    mgr.addListener("a", std::make_shared<FakeStateListener>("a", log, 0x0105));
    mgr.onHostInitialized();
    mgr.onHostConnected();
    mgr.onHostError(-31);
    EXPECT_EQ(log.get(), (std::vector<std::string>{"a:initialized", "b:initialized", "a:connected",
                                                   "b:connected", "a:error-31", "b:error-31"}));
    EXPECT_TRUE(capture.contains("tag = HostStateListenerMgr(0x0100), step = onHostError: -31"));
    EXPECT_TRUE(capture.contains("tag = HostStateListenerMgr(0x0100), step = addListener:a"));
}

TEST(HostStateListenerMgrTest, DisconnectionReachesLocalCommonControlsOrElseFirstLocalListener) {
    struct L {
        std::string name;
        uint16_t handle;
    };
    struct Case {
        std::vector<L> listeners;
        std::vector<std::string> told;
    };
    const std::string kCommonRemote = "DazaruCommonControl(0x0101)";
    const std::string kCommon2 = "DazaruCommonControlX(0x0100)";
    const Case cases[] = {
        {{{kCommon, kLocal}, {kMmi, kLocal}, {kPeq, kLocal}}, {kCommon}},
        {{{kCommon, kLocal}, {kCommon2, kLocal}, {kMmi, kLocal}}, {kCommon, kCommon2}},
        // The remote device's common control does not count: the first local listener is told.
        {{{kCommonRemote, 0x0101}, {kPeq, kLocal}, {kMmi, kLocal}}, {kMmi}},
        {{{kMmi, 0x0102}, {kPeq, kLocal}}, {kPeq}},
        {{{kMmi, 0x0102}}, {}},
    };
    for (const auto& c : cases) {
        CallLog log;
        HostStateListenerMgr mgr(kLocal);
        for (const auto& l : c.listeners)
            mgr.addListener(l.name, std::make_shared<FakeStateListener>(l.name, log, l.handle));
        mgr.onHostDisconnected();
        std::vector<std::string> expected;
        for (const auto& n : c.told) expected.push_back(n + ":disconnected");
        EXPECT_EQ(log.get(), expected);
    }
}

TEST(HostStateListenerMgrTest, ListenerMayAddListenersFromInsideAnErrorReport) {
    CallLog log;
    HostStateListenerMgr mgr(kLocal);
    auto first = std::make_shared<FakeStateListener>("a", log);
    first->onError = [&] {
        // Creating a control from inside the report registers its listener on this thread.
        mgr.addListener("z", std::make_shared<FakeStateListener>("z", log));
        mgr.removeListener("a");
    };
    mgr.addListener("a", first);
    first.reset();
    mgr.onHostError(5);
    mgr.onHostError(6);
    EXPECT_EQ(log.get(), (std::vector<std::string>{"a:error5", "z:error6"}));
}
