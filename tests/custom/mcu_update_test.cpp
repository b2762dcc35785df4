// The USB MCU update through programCustomPartition against the simulated device: programming,
// the digest check, the commit and the state checks with their waits, the refusals, and the
// two USB MCU requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "custom/custom_partition_tasks.h"
#include "custom/custom_program_control.h"
#include "engine/codes.h"
#include "platform/time.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/device_info_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/sim/mcu_update_service.h"
#include "tests/sim/sim_device.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_image.h"

namespace {

using ctltest::Bytes;
using ctltest::Event;

constexpr uint16_t kVid = 0x1234, kPid = 0x5678;
constexpr uint16_t kHandle = 0x0000;
constexpr uint32_t kPartition = 0x00100000;
constexpr int64_t kTicksPerMs = 10000;
constexpr int kDeviceInfoResult = 1012;

// The records of the flow, not the engine's start notices.
bool isFlowRecord(const Event& e) {
    return e.type != FotaResultType::TaskStart && e.type != FotaResultType::TimeoutResend;
}

// One block holding 5 pages of data: one erase and 3 page programs of 2, 2 and 1 pages.
Bytes fourCommandImage() {
    Bytes b(4096, 0xFF);
    for (size_t page : {0, 1, 2, 3, 4}) b[page * 256 + 1] = static_cast<uint8_t>(page);
    return b;
}

class McuUpdateTest : public ::testing::Test {
protected:
    McuUpdateTest() : clock_(50.0) {}
    void SetUp() override {
        CloseDazaruSDKEx();
        sim::unplugAll();
        platform::setClock(&clock_);
        ctltest::gRecorder = &rec;
        dev = sim::SimDevice::create(kVid, kPid);
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        pair->update([](sim::EarbudPairSim& p) {
            const std::string text = "KR7756_HEADSET";
            p.agent.nv[0x1002] = sim::Bytes(text.begin(), text.end());
        });
        sim::addCommonQueries(*pair);
        sim::addDeviceInformation(*pair);
        flash = sim::addFotaService(*pair);
        flash->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(kPartition, 0x40000); });
        mcu = sim::addMcuUpdate(*pair);
        sim::plug(dev);
        ASSERT_EQ(initializeDazaruSDK(kVid, kPid), 1);
        setTargetDevice(0);
        registerUpdateApiResultCallback(&ctltest::onApiResult);
    }
    void TearDown() override {
        CloseDazaruSDKEx();
        ctltest::gRecorder = nullptr;
        pair.reset();
        sim::unplugAll();
        platform::setClock(nullptr);
    }

    std::vector<Event> records(Event::Kind kind = Event::Api) const {
        std::vector<Event> out;
        for (const Event& e : rec.events())
            if (e.kind == kind && isFlowRecord(e)) out.push_back(e);
        return out;
    }
    // Waits for a record of the type and status among the flow's.
    bool waitRecord(int type, int status, int realMs = 20000) {
        return rec.waitForCount(Event::Api, type, status, 1, realMs);
    }
    static std::vector<std::string> texts(const std::vector<Event>& events) {
        std::vector<std::string> out;
        for (const Event& e : events) out.push_back(std::to_string(e.type) + "/" + std::to_string(e.status) + " " + e.message);
        return out;
    }
    std::vector<Bytes> framesOf(uint16_t cmdId) const {
        std::vector<Bytes> out;
        for (const Bytes& f : ctltest::sentFrames(*dev))
            if (f.size() >= 7 && (f[5] | f[6] << 8) == cmdId) out.push_back(f);
        return out;
    }
    std::shared_ptr<DazaruCustomProgramControl> control() const {
        auto d = DazaruSdkManager::getInstance().getDevice(kHandle);
        return d ? std::static_pointer_cast<DazaruCustomProgramControl>(
                       d->existingControl(DazaruBaseDevice::ControlKind::CustomProgram))
                 : nullptr;
    }
    bool waitEnded() {
        return ctltest::eventually([&] {
            auto c = control();
            return c && !c->updateRunning();
        }, 30000);
    }

    platform::ScaledClock clock_;
    ctltest::Recorder rec;
    std::shared_ptr<sim::SimDevice> dev;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::FotaService> flash;
    std::shared_ptr<sim::McuUpdateService> mcu;
};

TEST_F(McuUpdateTest, ProgressCountsOnlyTheProgrammingCommandsOnceEachAndNeverReaches100) {
    TempImage image(fourCommandImage());
    mcu->update([](sim::McuState& s) { s.states = {0}; });
    // A frame that no command takes, while the programming runs, is no progress.
    auto sent = std::make_shared<std::atomic<bool>>(false);
    rec.hook_ = [sent, device = dev](const Event& e) {
        if (e.kind == Event::Api && e.type == FotaResultType::Progress && !sent->exchange(true))
            device->queueFrame(0x00, sim::frame::indication(0x0F0F, {0x01}));
    };
    programCustomPartition(image.path().c_str(), kPartition, 1, 0);
    ASSERT_TRUE(waitRecord(McuUpdateResultType::UpdateOk, EngineStatus::Success));
    std::vector<std::string> progress;
    for (const Event& e : records())
        if (e.type == FotaResultType::Progress) {
            EXPECT_EQ(e.status, EngineStatus::Notify);
            progress.push_back(e.message);
        }
    EXPECT_EQ(progress, (std::vector<std::string>{"24.750000", "49.500000", "74.250000", "99.000000"}));
}

TEST_F(McuUpdateTest, TheMcuIsCommittedAndPolledUntilItIsDone) {
    TempImage image(fourCommandImage());
    mcu->update([](sim::McuState& s) { s.states = {1, 1, 1, 1, 0}; });
    LogCapture log(0);
    programCustomPartition(image.path().c_str(), kPartition, 1, 0);
    ASSERT_TRUE(waitRecord(McuUpdateResultType::UpdateOk, EngineStatus::Success));
    std::vector<Event> flow;
    for (const Event& e : records())
        if (e.type != FotaResultType::Progress) flow.push_back(e);
    EXPECT_EQ(texts(flow), (std::vector<std::string>{
                               "-1/0 ", "10007/9 Check MCU state 1...", "20000/0 Commit Ok",
                               "10007/9 Check MCU state 2...", "10007/9 Check MCU state 3...",
                               "10007/9 Check MCU state 4...", "10007/9 Check MCU state 5...", "20003/0 MCU Update OK"}));
    // 3 s after the fifth answer, then 5 s more.
    ASSERT_EQ(flow.size(), 8u);
    EXPECT_GE(flow[7].ticks - flow[6].ticks, 8000 * kTicksPerMs);
    EXPECT_GE(flow[1].ticks - flow[0].ticks, 5000 * kTicksPerMs);

    const Bytes confirm{sim::kMcuCommitConfirmation, sim::kMcuCommitConfirmation};
    EXPECT_EQ(framesOf(0x1102),
              (std::vector<Bytes>{{0x00, 0x05, 0x5A, 0x04, 0x00, 0x02, 0x11, confirm[0], confirm[1]}}));
    const auto queries = framesOf(0x1103);
    ASSERT_EQ(queries.size(), 5u);
    for (const Bytes& q : queries) EXPECT_EQ(q, (Bytes{0x00, 0x05, 0x5A, 0x04, 0x00, 0x03, 0x11, 0x00, 0x00}));
    EXPECT_TRUE(log.contains("CounterOfReconnect=6"));
    EXPECT_TRUE(log.contains("MCU update OK"));
}

TEST_F(McuUpdateTest, TwentyChecksWithoutDoneEndTheUpdateAsFailed) {
    struct LimitCase {
        const char* what;
        Bytes states;
    };
    Bytes doneLast(19, 1);
    doneLast.push_back(0);
    const std::vector<LimitCase> cases = {{"always updating", {1}}, {"done only at the 20th", doneLast}};
    TempImage image(fourCommandImage());
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        LogCapture log(0);
        const size_t before = mcu->stateQueries().size();
        mcu->update([&](sim::McuState& s) {
            s.states = Bytes(before, 1);
            s.states.insert(s.states.end(), c.states.begin(), c.states.end());
        });
        programCustomPartition(image.path().c_str(), kPartition, 1, 0);
        ASSERT_TRUE(waitRecord(McuUpdateResultType::RebootFail, EngineStatus::Fail, 60000));
        ASSERT_TRUE(waitEnded());
        EXPECT_EQ(mcu->stateQueries().size() - before, 20u);
        EXPECT_TRUE(log.contains("Error, check state count = 20 is out of expectation"));
        EXPECT_EQ(records().back().message, "REBOOT_FAIL");
        EXPECT_EQ(rec.count(rec.events(), Event::Api, McuUpdateResultType::UpdateOk), 0u);
    }
}

TEST_F(McuUpdateTest, FailuresOfAStageEndTheUpdateWithoutTheLaterStages) {
    // A state that is neither done nor updating is a failed answer: resent, then the engine's record.
    TempImage image(fourCommandImage());
    mcu->update([](sim::McuState& s) { s.states = {2}; });
    programCustomPartition(image.path().c_str(), kPartition, 1, 0);
    ASSERT_TRUE(rec.waitFor([](const std::vector<Event>& ev) {
        return std::any_of(ev.begin(), ev.end(), [](const Event& e) {
            return e.kind == Event::Api && e.type == -1 && (e.status == EngineStatus::Timeout || e.status == EngineStatus::Fail);
        });
    }, 30000));
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(mcu->stateQueries().size(), 4u);  // the query and its three retries
    EXPECT_EQ(rec.count(rec.events(), Event::Api, McuUpdateResultType::UpdateOk), 0u);
    EXPECT_EQ(rec.count(rec.events(), Event::Api, McuUpdateResultType::RebootFail), 0u);
}

TEST_F(McuUpdateTest, ADifferentDigestOrARefusedCommitStopsBeforeTheStateChecks) {
    // Address 0 is not programmed: the erased flash is not the image.
    flash->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(0, 0x40000); });
    TempImage image(fourCommandImage());
    programCustomPartition(image.path().c_str(), 0, 1, 0);
    ASSERT_TRUE(waitRecord(McuUpdateResultType::IntegrityFail, EngineStatus::Fail));
    EXPECT_EQ(records().back().message, "Check Integrity fail");
    ASSERT_TRUE(waitEnded());
    EXPECT_TRUE(mcu->commits().empty());

    // The MCU expects another confirmation: every commit is refused.
    flash->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(kPartition, 0x40000); });
    mcu->update([](sim::McuState& s) { s.confirmation = 0x00; });
    rec.clear();
    programCustomPartition(image.path().c_str(), kPartition, 1, 0);
    ASSERT_TRUE(rec.waitFor([](const std::vector<Event>& ev) {
        return std::any_of(ev.begin(), ev.end(), [](const Event& e) {
            return e.kind == Event::Api && e.type == -1 && (e.status == EngineStatus::Timeout || e.status == EngineStatus::Fail);
        });
    }, 30000));
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(mcu->commits().size(), 4u);
    EXPECT_TRUE(mcu->stateQueries().empty());
    EXPECT_EQ(rec.count(rec.events(), Event::Api, McuUpdateResultType::CommitOk), 0u);
}

TEST_F(McuUpdateTest, RequestsThatCannotRunAreRefusedUpFront) {
    TempImage image(fourCommandImage());
    TempImage twoBlocks(TempImage::pattern(8192, 1));
    TempImage empty(Bytes{});
    struct RefusalCase {
        const char* what;
        const char* path;
        uint32_t address;
        const char* message;
    };
    const std::string missing = TempImage::missingPath();
    const std::vector<RefusalCase> cases = {
        {"null path", nullptr, kPartition, "programCustomPartition: image file cannot be opened."},
        {"empty path", "", kPartition, "programCustomPartition: image file cannot be opened."},
        {"no such file", missing.c_str(), kPartition, "programCustomPartition: image file cannot be opened."},
        // An empty range's digest would match and the MCU be committed with nothing.
        {"empty file", empty.path().c_str(), kPartition, "programCustomPartition: image file is empty."},
        {"past 0xFFFFFFFF", twoBlocks.path().c_str(), 0xFFFFF000, "programCustomPartition: image does not fit the address range."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        const size_t sent = dev->commands().size();
        programCustomPartition(c.path, c.address, 1, 0);
        const auto got = records();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, McuUpdateResultType::IntegrityFail);
        EXPECT_EQ(got[0].status, EngineStatus::Cancel);
        EXPECT_EQ(got[0].message, c.message);
        EXPECT_EQ(dev->commands().size(), sent);
    }

    // While one runs, a second is refused and the first goes on.
    rec.clear();
    mcu->update([](sim::McuState& s) { s.states = {1, 0}; });
    programCustomPartition(image.path().c_str(), kPartition, 1, 0);
    programCustomPartition(image.path().c_str(), kPartition, 1, 0);
    ASSERT_TRUE(waitRecord(10007, EngineStatus::Notify));
    programCustomPartition(image.path().c_str(), kPartition, 1, 0);  // during a wait
    ASSERT_TRUE(waitRecord(McuUpdateResultType::UpdateOk, EngineStatus::Success));
    size_t refused = 0;
    for (const Event& e : records())
        if (e.status == EngineStatus::Cancel) {
            EXPECT_EQ(e.message, "programCustomPartition: an update is already running.");
            ++refused;
        }
    EXPECT_EQ(refused, 2u);
    EXPECT_EQ(framesOf(0x1102).size(), 1u);
}

TEST_F(McuUpdateTest, ASecondUpdateAsksTheMcuAgain) {
    TempImage image(fourCommandImage());
    mcu->update([](sim::McuState& s) { s.states = {0}; });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        rec.clear();
        programCustomPartition(image.path().c_str(), kPartition, 1, 0);
        ASSERT_TRUE(waitRecord(McuUpdateResultType::UpdateOk, EngineStatus::Success));
        ASSERT_TRUE(waitEnded());
        EXPECT_EQ(mcu->stateQueries().size(), static_cast<size_t>(round + 1));
    }
}

TEST_F(McuUpdateTest, OtherRequestsRunDuringTheWaits) {
    TempImage image(fourCommandImage());
    mcu->update([](sim::McuState& s) { s.states = {1, 0}; });
    programCustomPartition(image.path().c_str(), kPartition, 1, 0);
    ASSERT_TRUE(waitRecord(10007, EngineStatus::Notify));
    ASSERT_TRUE(ctltest::eventually([&] { return mcu->stateQueries().size() == 1; }));
    // Between the first answer and the next query the update only waits.
    // Its own record (here the simulated headset leaves a name unanswered) ends it while the
    // update waits; the update goes on.
    GetDeviceInfoEx(kHandle);
    ASSERT_TRUE(rec.waitFor([](const std::vector<Event>& ev) {
        return std::any_of(ev.begin(), ev.end(), [](const Event& e) {
            return e.kind == Event::Api && e.status != EngineStatus::Notify &&
                   (e.type == kDeviceInfoResult || e.message.rfind("GET_DEVICE_INFO", 0) == 0);
        });
    }, 30000));
    ASSERT_TRUE(waitRecord(McuUpdateResultType::UpdateOk, EngineStatus::Success));
}

TEST_F(McuUpdateTest, UpdateRecordsReachTheUpdateCallbackOnlyForThePairTargets) {
    flash->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(0, 0x40000); });
    TempImage image(fourCommandImage());
    for (uint8_t target : {0, 5}) {
        SCOPED_TRACE(static_cast<int>(target));
        rec.clear();
        setTargetDevice(target);
        registerUpdateResultCallback(&ctltest::onUpdateResult);
        programCustomPartition(image.path().c_str(), 0, 1, 0);
        ASSERT_TRUE(waitRecord(McuUpdateResultType::IntegrityFail, EngineStatus::Fail));
        ASSERT_TRUE(waitEnded());
        const size_t updates = rec.count(rec.events(), Event::Update, McuUpdateResultType::IntegrityFail);
        EXPECT_EQ(updates, target == 5 ? 1u : 0u);
    }
}

TEST_F(McuUpdateTest, NothingBeforeTheOlderStartUp) {
    CloseDazaruSDKEx();
    TempImage image(fourCommandImage());
    const size_t sent = dev->commands().size();
    programCustomPartition(image.path().c_str(), kPartition, 1, 0);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(dev->commands().size(), sent);
}

TEST_F(McuUpdateTest, TheUsbMcuRequestsQueueTheirRecordsForTheChipControl) {
    struct McuRequest {
        void (*request)(uint16_t);
        uint16_t cmdId;
    };
    for (const McuRequest& r : {McuRequest{&GetUsbMcuDfuVersion, 0x301A}, McuRequest{&SetUsbMcuDfuIapMode, 0x301B}}) {
        SCOPED_TRACE(r.cmdId);
        rec.clear();
        r.request(kHandle);
        // Served by the keyboard/mouse chip's control, which this device does not answer.
        ASSERT_TRUE(rec.waitFor([](const std::vector<Event>& ev) {
            return std::any_of(ev.begin(), ev.end(), [](const Event& e) {
                return e.kind == Event::Api && e.status != EngineStatus::Notify && e.status != EngineStatus::Success;
            });
        }, 30000));
        EXPECT_FALSE(framesOf(r.cmdId).empty());
        auto d = DazaruSdkManager::getInstance().getDevice(kHandle);
        EXPECT_NE(d->existingControl(DazaruBaseDevice::ControlKind::RU9275), nullptr);
    }
    const size_t sent = dev->commands().size();
    GetUsbMcuDfuVersion(0x0500);
    SetUsbMcuDfuIapMode(0x0500);
    EXPECT_EQ(dev->commands().size(), sent);
}

}  // namespace
