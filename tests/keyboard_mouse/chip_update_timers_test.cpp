// The chip update's two timed waits: the reconnection after the commit, which probes the
// restarting chip with version queries, and the wait for the device's link change before the
// image is written. Library time runs faster. A tick that must not come is ruled out by its
// timer being gone, not by waiting a while.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "engine/fota_data.h"
#include "fota/fota_settings.h"
#include "platform/time.h"
#include "tests/keyboard_mouse/chip_update_fixture.h"

namespace {

using namespace kbmtest;

constexpr int kStatusDfuSuccess = 1;
constexpr int kStatusReconnect = 6;
constexpr int kStatusConnect = 7;
constexpr int64_t kPeriodMs = 2000;

struct Rec {
    int type;
    int status;
    std::string message;
};

class ChipTimersTest : public ChipUpdateControlTest {
protected:
    ChipTimersTest() : ChipUpdateControlTest(5.0) {}
    void TearDown() override {
        setLinkChange(0);
        ChipUpdateControlTest::TearDown();
    }
    // The settings flag no export sets: the update first waits for the device's link change.
    static void setLinkChange(uint8_t flag) {
        FotaSettingsMap::getInstance().update(kHandle, [flag](FotaSettings& s) { s.mDeviceFlag = flag; });
    }
    // A verified update, then the host's commit.
    void commit() {
        runUpdate();
        rec.clear();
        dev->clearRecords();
        ApplyNewFirmwareEx(kHandle, 50);
    }
    // Closes the device while the timer that start began runs, once it ticked.
    void closeWhileRunning(const std::function<void(DazaruRU9275FotaControl&)>& start, int type,
                           const std::string& firstTick) {
        start(*fotaControl);
        ASSERT_TRUE(waitRecord(type, kStatusNotify, firstTick));
        std::weak_ptr<DazaruRU9275FotaControl> gone = fotaControl;
        fotaControl.reset();
        control.reset();
        device.reset();
        CloseDazaruSDKEx();
        // Gone, its timers were stopped, and no tick holds it: none can come.
        ASSERT_TRUE(ctltest::eventually([&] { return gone.expired(); }));
    }
    // The records of these types, in order.
    std::vector<Rec> recordsOfTypes(std::initializer_list<int> types) const {
        std::vector<Rec> out;
        for (const Event& e : records())
            for (int t : types)
                if (e.type == t) out.push_back({e.type, e.status, e.message});
        return out;
    }
    size_t countMessage(const std::string& message) const {
        size_t n = 0;
        for (const Event& e : records())
            if (e.message == message) ++n;
        return n;
    }
    const Event* find(int type, const std::string& message) const {
        for (const Event& e : events_)
            if (e.kind == Event::Api && e.type == type && e.message == message) return &e;
        return nullptr;
    }
    // Library milliseconds between two records.
    int64_t msBetween(int typeA, const std::string& a, int typeB, const std::string& b) {
        events_ = rec.events();
        const Event* first = find(typeA, a);
        const Event* second = find(typeB, b);
        if (!first || !second) return -1;
        return (second->ticks - first->ticks) / platform::kTicksPerMs;
    }
    // Whether the timer is gone: under the control mutex, which every tick takes, so none comes.
    bool reconnectTimerGone() const {
        std::lock_guard<std::recursive_mutex> lock(fotaControl->taskMutex());
        return !fotaControl->mReconnectTimer;
    }
    bool cisTimerGone() const {
        std::lock_guard<std::recursive_mutex> lock(fotaControl->taskMutex());
        return !fotaControl->mCisBleTimer;
    }
    uint32_t cisCounter() const {
        std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(kHandle);
        return fota ? fota->mCounterOfCIS2LE.load() : 0;
    }

    std::vector<Event> events_;
};

void expectRecords(const std::vector<Rec>& got, const std::vector<Rec>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << i;
        EXPECT_EQ(got[i].status, want[i].status) << i;
        EXPECT_EQ(got[i].message, want[i].message) << i;
    }
}

// ---- reconnection ----

TEST_F(ChipTimersTest, AChipBackAtTheFirstProbeEndsTheUpdateAtTheNextTick) {
    commit();
    ASSERT_TRUE(waitRecord(10008, kStatusDfuSuccess, "DFU SUCCESS"));
    expectRecords(recordsOfTypes({10001, 10007, 10008}),
                  {{10001, kStatusNotify, "start task RU9275ChangeActiveCodeArea(0x0100)"},
                   {10007, kStatusReconnect, "Start to reconnect"},
                   {10001, kStatusNotify, "start task RU9275GetVersionTask(0x0100)"},
                   {10007, kStatusNotify, "Reconnect 1..."},
                   {10008, kStatusConnect, "Connect OK"},
                   {10008, kStatusDfuSuccess, "DFU SUCCESS"}});
    // The pause and one period before the first probe, one more before the end.
    EXPECT_GE(msBetween(10007, "Start to reconnect", 10007, "Reconnect 1..."), 3000 - 20);
    EXPECT_GE(msBetween(10007, "Reconnect 1...", 10008, "Connect OK"), kPeriodMs - 20);
    const std::vector<Bytes> frames = sentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], onChip({0x05, 0x5A, 0x02, 0x00, 0x00, 0x30}));
    EXPECT_EQ(countOf(30025, 0), 0u);  // the probe reports nothing itself
    EXPECT_TRUE(log->contains("checkReconnection()"));
    EXPECT_TRUE(log->contains(", StartReconnectTimerTask.locking"));
    // The tick that ended the update stopped its timer: no later tick.
    EXPECT_TRUE(reconnectTimerGone());
    EXPECT_FALSE(log->contains("CounterOfReconnect=3"));
    EXPECT_EQ(framesOf(0x3000), 1u);
}

TEST_F(ChipTimersTest, TenProbesDecideTheEnd) {
    struct Case {
        const char* name;
        int silentProbes;  // status queries the restarting chip leaves unanswered (-1: all)
        std::vector<Rec> ending;
        const char* lastTickLine;
    };
    const std::vector<Case> cases = {
        {"never back", -1, {{10007, kStatusFail, "REBOOT_FAIL"}}, "Error, reconnect count = 10 is out of expectation"},
        {"back at the tenth probe", 9,
         {{10008, kStatusConnect, "Connect OK"}, {10008, kStatusDfuSuccess, "DFU SUCCESS"}}, "checkReconnection()"},
    };
    // At each tick's notice, the probes of the ticks before it have reached the chip.
    auto probesAtNotice = std::make_shared<std::vector<size_t>>();
    auto noticeMutex = std::make_shared<std::mutex>();
    rec.hook_ = [this, probesAtNotice, noticeMutex](const Event& e) {
        if (e.kind != Event::Api || e.type != 10007 || e.status != kStatusNotify) return;
        std::lock_guard<std::mutex> lock(*noticeMutex);
        probesAtNotice->push_back(framesOf(0x3000));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useImage(ChipImageSpec());
        update->change([&](sim::ChipUpdateSim::State& s) { s.restartProbes = c.silentProbes; });
        log->clear();
        {
            std::lock_guard<std::mutex> lock(*noticeMutex);
            probesAtNotice->clear();
        }
        commit();
        ASSERT_TRUE(waitRecord(c.ending.back().type, c.ending.back().status, c.ending.back().message, 30000));
        std::vector<Rec> want = {{10007, kStatusReconnect, "Start to reconnect"}};
        for (int i = 1; i <= 10; ++i) want.push_back({10007, kStatusNotify, "Reconnect " + std::to_string(i) + "..."});
        want.insert(want.end(), c.ending.begin(), c.ending.end());
        expectRecords(recordsOfTypes({10007, 10008}), want);
        EXPECT_TRUE(log->contains("CounterOfReconnect=11"));
        EXPECT_TRUE(log->contains(c.lastTickLine));
        // One status query a tick, each sent once: no resend, no time-out.
        EXPECT_EQ(framesOf(0x3000), 10u);
        EXPECT_EQ(countOf(10002, kStatusNotify), 0u);
        EXPECT_EQ(countOf(-1, kStatusTimeout), 0u);
        {
            std::lock_guard<std::mutex> lock(*noticeMutex);
            ASSERT_EQ(probesAtNotice->size(), 10u);
            for (size_t i = 0; i < probesAtNotice->size(); ++i) EXPECT_GE((*probesAtNotice)[i], i) << "notice " << i + 1;
        }
        // The last tick stopped the timer, and nothing of the reconnection is left to run.
        EXPECT_TRUE(reconnectTimerGone());
        EXPECT_FALSE(log->contains("CounterOfReconnect=12"));
        EXPECT_TRUE(waitIdle());
        update->change([](sim::ChipUpdateSim::State& s) { s.restartProbes = 0; s.probesLeft = 0; });
    }
}

TEST_F(ChipTimersTest, ACancelDropsTheQueuedProbeAndTheNextTickQueuesAnother) {
    update->change([](sim::ChipUpdateSim::State& s) { s.restartProbes = -1; });
    commit();
    ASSERT_TRUE(waitRecord(10007, kStatusNotify, "Reconnect 1..."));
    ASSERT_TRUE(ctltest::eventually([&] { return framesOf(0x3000) >= 1; }));
    {
        // Held, as every tick takes it: the next tick cannot queue its probe before the checks.
        std::lock_guard<std::recursive_mutex> lock(fotaControl->taskMutex());
        StopDataTransferEx(kHandle);
        EXPECT_FALSE(fotaControl->getCurrentTask());
        EXPECT_EQ(fotaControl->queuedTaskCount(), 0u);
    }
    ASSERT_TRUE(waitRecord(10007, kStatusNotify, "Reconnect 2..."));
    EXPECT_TRUE(ctltest::eventually([&] { return framesOf(0x3000) >= 2; }));
    EXPECT_EQ(countOf(10007, kStatusFail), 0u);
}

TEST_F(ChipTimersTest, TwoCommitsInARowLeaveOneTimer) {
    // The chip stays silent until the second switch has been answered: however late that is, the
    // first timer cannot end the update (its probes go unanswered, and after the chip is back it
    // is replaced within half a period).
    auto switches = std::make_shared<std::atomic<int>>(0);
    rec.hook_ = [this, switches](const Event& e) {
        if (e.kind == Event::Api && e.message == "Start to reconnect" && ++*switches == 2)
            update->change([](sim::ChipUpdateSim::State& s) { s.restartProbes = 0; s.probesLeft = 0; });
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        useImage(ChipImageSpec());
        runUpdate();
        rec.clear();
        *switches = 0;
        update->change([](sim::ChipUpdateSim::State& s) { s.restartProbes = -1; });
        ApplyNewFirmwareEx(kHandle, 50);
        ApplyNewFirmwareEx(kHandle, 50);
        ASSERT_TRUE(waitRecord(10008, kStatusDfuSuccess, "DFU SUCCESS"));
        EXPECT_TRUE(reconnectTimerGone());
        EXPECT_EQ(countMessage("Start to reconnect"), 2u);
        EXPECT_EQ(countMessage("Connect OK"), 1u);
        EXPECT_EQ(countMessage("DFU SUCCESS"), 1u);
        ASSERT_TRUE(waitIdle());
    }
}

TEST_F(ChipTimersTest, AStartDuringTheReconnectionEndsTheOldRun) {
    update->change([](sim::ChipUpdateSim::State& s) { s.restartProbes = -1; });
    commit();
    ASSERT_TRUE(waitRecord(10007, kStatusNotify, "Reconnect 1..."));
    // The chip is back, but a new update has begun: the reconnection ends, its probe with it.
    update->change([](sim::ChipUpdateSim::State& s) { s.probesLeft = 0; });
    StartDataTransferEx(kHandle);
    ASSERT_TRUE(waitRecord(10011, kStatusReboot, "APP_INTEGRITY_CHECK_SUCCESS", 30000));
    EXPECT_TRUE(reconnectTimerGone());
    EXPECT_EQ(countMessage("Connect OK"), 0u);
    EXPECT_EQ(countMessage("DFU SUCCESS"), 0u);
}

// ---- the link change ----

TEST_F(ChipTimersTest, TheWriteWaitsUntilTheDeviceIsReadyOnItsNewLink) {
    struct Case {
        const char* name;
        int unanswered;  // ready queries before the device answers (-1: never)
        int notices;     // "CounterOfCIS2LE=" notices
        Rec ending;
    };
    const std::vector<Case> cases = {
        {"ready at the first query", 0, 1, {10001, kStatusNotify, "LE connection OK"}},
        {"ready at the fourth query", 3, 4, {10001, kStatusNotify, "LE connection OK"}},
        {"never ready", -1, 10, {10001, kStatusFail, "Change_CIS2LE_FAIL"}},
    };
    setLinkChange(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        update->change([&](sim::ChipUpdateSim::State& s) {
            s.changeQueries = c.unanswered;
            s.readyQueries = 0;
        });
        rec.clear();
        dev->clearRecords();
        log->clear();
        StartDataTransferEx(kHandle);
        const bool writes = c.ending.status == kStatusNotify;
        if (writes)
            ASSERT_TRUE(waitRecord(10011, kStatusReboot, "APP_INTEGRITY_CHECK_SUCCESS", 30000));
        else
            ASSERT_TRUE(waitRecord(c.ending.type, c.ending.status, c.ending.message, 30000));
        std::vector<Rec> want;
        for (int i = 1; i <= c.notices; ++i) want.push_back({10001, kStatusNotify, "CounterOfCIS2LE=" + std::to_string(i)});
        want.push_back(c.ending);
        std::vector<Rec> got;
        for (const Rec& r : recordsOfTypes({10001}))
            if (r.message.rfind("start task", 0) != 0) got.push_back(r);
        expectRecords(got, want);
        EXPECT_EQ(countMessage("Status: after RU9275QueryFotaInfoTask()"), 0u);
        EXPECT_EQ(update->state().readyQueries, c.notices);
        // The status query, the update start that makes the device change its link, then one
        // ready query a tick.
        const std::vector<Bytes> frames = sentFrames();
        ASSERT_GE(frames.size(), 3u);
        EXPECT_EQ(frames[0], onChip({0x05, 0x5A, 0x02, 0x00, 0x00, 0x30}));
        EXPECT_EQ(frames[1], onChip({0x05, 0x5A, 0x04, 0x00, 0x08, 0x1C, 0x01, 0x01}));
        EXPECT_EQ(frames[2], onChip({0x05, 0x5A, 0x02, 0x00, 0x1D, 0x1C}));
        EXPECT_GE(msBetween(-1, "", 10001, "CounterOfCIS2LE=1"), 2100 - 20);
        EXPECT_EQ(framesOf(0x3002) != 0, writes);
        if (writes) {
            EXPECT_TRUE(log->contains("IsCIS2BLEReady=1"));
            EXPECT_EQ(update->flash(spec.area2Flash, spec.size2), image->areaImage(2));
        } else {
            EXPECT_TRUE(log->contains("Error, the No Resp Count of cis2ble = 10 is out of expectation"));
            EXPECT_EQ(framesOf(0x3001), 0u);
        }
        // The wait's last tick stopped its timer: no later query.
        EXPECT_TRUE(cisTimerGone());
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(update->state().readyQueries, c.notices);
    }
}

TEST_F(ChipTimersTest, ACancelOrAClosedBusEndsTheWaitSilently) {
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"cancel", [] { StopDataTransferEx(kHandle); }, "User cancel, so stop the cis2ble task"},
        // Closed for the library once its reading thread has found the device gone.
        {"bus closed",
         [this] {
             dev->unplug();
             ctltest::eventually([this] { return !fotaControl->mHost->isOpened(); });
         },
         "Device is disconnected, so stop the cis2ble task"},
    };
    setLinkChange(1);
    update->change([](sim::ChipUpdateSim::State& s) { s.changeQueries = -1; });
    // Done within the first tick's notice, which holds the control mutex: before the second tick.
    auto act = std::make_shared<std::function<void()>>();
    auto actMutex = std::make_shared<std::mutex>();
    rec.hook_ = [act, actMutex](const Event& e) {
        if (e.kind != Event::Api || e.message != "CounterOfCIS2LE=1") return;
        std::lock_guard<std::mutex> lock(*actMutex);
        if (*act) (*act)();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        log->clear();
        {
            std::lock_guard<std::mutex> lock(*actMutex);
            *act = c.act;
        }
        StartDataTransferEx(kHandle);
        ASSERT_TRUE(waitRecord(10001, kStatusNotify, "CounterOfCIS2LE=1"));
        ASSERT_TRUE(ctltest::eventually([&] { return log->contains("mCisBleTimer set stop #1"); }));
        {
            std::lock_guard<std::mutex> lock(*actMutex);
            *act = nullptr;
        }
        EXPECT_TRUE(log->contains(c.line));
        EXPECT_TRUE(cisTimerGone());
        EXPECT_EQ(cisCounter(), 1u);
        EXPECT_EQ(countMessage("CounterOfCIS2LE=2"), 0u);
        EXPECT_EQ(countMessage("Change_CIS2LE_FAIL"), 0u);
        EXPECT_EQ(countMessage("LE connection OK"), 0u);
    }
}

TEST_F(ChipTimersTest, AWaitStartedTwiceKeepsOneTimer) {
    update->change([](sim::ChipUpdateSim::State& s) { s.changeQueriesLeft = -1; });
    {
        // Held, as every tick takes it: the first timer cannot tick between the two starts.
        std::lock_guard<std::recursive_mutex> lock(fotaControl->taskMutex());
        fotaControl->startCisBleTimerTask();
        EXPECT_TRUE(log->contains("mCisBleTimer is nullptr"));
        EXPECT_FALSE(log->contains("mCisBleTimer set stop #1"));
        fotaControl->startCisBleTimerTask();
    }
    EXPECT_TRUE(log->contains("mCisBleTimer set stop #1"));
    EXPECT_TRUE(log->contains(", startCisBleTimerTask.exit_lock"));
    EXPECT_TRUE(log->contains(", stopCisBleTimerTask.exit_lock"));
    ASSERT_TRUE(waitRecord(10001, kStatusNotify, "CounterOfCIS2LE=2"));
    fotaControl->stopCisBleTimerTask();
    // One timer: the second count comes a period after the first, not from a second timer at once.
    EXPECT_GE(msBetween(10001, "CounterOfCIS2LE=1", 10001, "CounterOfCIS2LE=2"), kPeriodMs - 20);
}

TEST_F(ChipTimersTest, ADeviceClosedDuringTheReconnectionHearsNoMoreTicks) {
    update->change([](sim::ChipUpdateSim::State& s) { s.probesLeft = -1; });
    closeWhileRunning([](DazaruRU9275FotaControl& c) { c.StartReconnectTimerTask(); }, 10007, "Reconnect 1...");
}

TEST_F(ChipTimersTest, ADeviceClosedDuringTheLinkChangeHearsNoMoreTicks) {
    update->change([](sim::ChipUpdateSim::State& s) { s.changeQueriesLeft = -1; });
    closeWhileRunning([](DazaruRU9275FotaControl& c) { c.startCisBleTimerTask(); }, 10001, "CounterOfCIS2LE=1");
}

}  // namespace
