// The single-device update's side roads, each a case of its own: the send window, the link-type
// query behind a dongle, the version query behind the agent, images that cannot go, cancels,
// the device's own stop request, role hand-over, notices, progress and ping.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/host_listener_action.h"
#include "fota/flash_write_tasks.h"
#include "fota/update_tasks.h"
#include "tests/fota/fota_update_fixture.h"
#include "tests/sim/dongle_service.h"

namespace fotaupdate {
namespace {

constexpr uint16_t kInquiry = 0x1C00, kProgram = 0x0402, kCommit = 0x1C02, kCancel = 0x1C03, kPing = 0x1C1B,
                   kVersion = 0x1C07;

class UpdateCaseTest : public FotaUpdateFixture {
protected:
    // An image of n blocks the device does not hold yet.
    std::unique_ptr<TempImage> imageOf(size_t blocks) {
        image = TempImage::pattern(blocks * 4096, 1);
        deviceHolds(TempImage::pattern(blocks * 4096, 2), image);
        return std::make_unique<TempImage>(image);
    }
    // The frames the library sent the device, as the device took them (routing byte first).
    std::vector<sim::SimFrame> sentWithId(uint16_t id) const { return dev->commands(id); }
    // Up to the commit of a one-block image on route 0; after it the device is away until the
    // test replugs it.
    void commitToADeviceAwayUntilReplugged() {
        awayFile = imageOf(1);
        sim::RebootPlan plan;
        plan.goneForListings = 1000;
        service->setReboot(plan);
        useTarget(0);
        startWith(awayFile->path());
        ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
        ApplyNewFirmwareEx(kHandle, 50);
    }
    // The commands the library started, by name, in order: a resend starts none.
    std::vector<std::string> startedCommands() const {
        std::vector<std::string> names;
        for (const Event& e : rec.events())
            if (e.kind == Event::Update && e.type == 0x2711 && e.message.rfind("start command ", 0) == 0)
                names.push_back(e.message.substr(14));
        return names;
    }
    Bytes image;
    std::unique_ptr<TempImage> awayFile;
};

// ---- the send window ----

TEST_F(UpdateCaseTest, ActiveModeKeepsFourCommandsInFlight) {
    auto file = imageOf(40);
    const std::weak_ptr<DazaruFotaControl> control = useTarget(0);
    auto most = std::make_shared<std::atomic<size_t>>(0);
    // Left installed until the device is closed: the library reports from threads of its own.
    rec.hook_ = [most, control](const Event&) {
        const auto c = control.lock();
        const size_t n = c ? c->windowCommandNames().size() : 0;
        size_t seen = most->load();
        while (n > seen && !most->compare_exchange_weak(seen, n)) {
        }
    };
    startWith(file->path());
    ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
    EXPECT_EQ(most->load(), 4u);
}

struct WindowCase {
    const char* what;
    int32_t dongleLinkType;
    uint32_t window;
    bool paced;
};

TEST_F(UpdateCaseTest, ABusyDeviceInAdaptiveModeTakesOneFrameAtATimeUnlessOnAnLeAudioLink) {
    for (const WindowCase& c : {WindowCase{"link type 2", 2, 1, true}, WindowCase{"link type 1", 1, 4, false}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto file = imageOf(2);
        SetDfuModeEx(kHandle, 2);
        device->mDongleLinkMode = c.dongleLinkType;
        service->setBusy(true);
        auto control = useTarget(0);
        startWith(file->path());
        ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS", 60000));
        std::vector<int64_t> starts;
        for (const Event& e : rec.events())
            if (e.kind == Event::Update && e.type == 0x2711 && e.message.rfind("start command STORAGE_PAGE", 0) == 0)
                starts.push_back(e.ticks);
        EXPECT_EQ(record()->mIsActiveMode, 0u);
        EXPECT_EQ(control->SLINDING_WINDOW_COUNT.load(), c.window);
        ASSERT_EQ(starts.size(), 16u);
        if (c.paced) {
            for (size_t i = 1; i < starts.size(); ++i)
                EXPECT_GE(starts[i] - starts[i - 1], 200 * platform::kTicksPerMs) << "frame " << i;
        }
        TearDown();
    }
    SetUp();
}

// ---- before the transfer ----

TEST_F(UpdateCaseTest, BehindADongleWithoutAChosenModeTheLinkTypeComesFirst) {
    auto dongle = sim::addDongle(*pair);
    auto file = imageOf(1);
    device->mConnectedDeviceType = 2;
    useTarget(0);
    startWith(file->path());
    ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
    const auto commands = dev->commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front().cmdId(), 0x2CB3);
    EXPECT_TRUE(rec.waitForCount(Event::Api, 15008, -100, 1));

    // Once the host has chosen a mode, no link-type query.
    dev->clearRecords();
    SetDfuModeEx(kHandle, 1);
    rec.clear();
    StartDataTransferEx(kHandle);
    ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
    for (const auto& f : dev->commands()) EXPECT_NE(f.cmdId(), 0x2CB3);
}

TEST_F(UpdateCaseTest, TheVersionQueryBehindTheAgentChecksTheConnectionFirst) {
    for (uint8_t state : {uint8_t{3}, uint8_t{2}}) {
        SCOPED_TRACE(int(state));
        rec.clear();
        pair->update([&](sim::EarbudPairSim& p) { p.agent.mmiState = state; });
        useTarget(1);
        RequestDFUInfoEx(kHandle);
        ASSERT_TRUE(rec.waitForCount(Event::Api, 0x2713, -100, 1));
        std::vector<int> types;
        for (const auto& e : rec.events())
            if (e.kind == Event::Api && (e.type == 0x138A || e.type == 0x2713)) types.push_back(e.type);
        EXPECT_EQ(types, (std::vector<int>{0x138A, 0x2713}));
        if (state == 3)
            EXPECT_TRUE(hasUpdate(0x138A, 0, "Remote connected"));
        else
            EXPECT_TRUE(hasUpdate(0x138A, 4, "Remote disconnected"));
    }
}

TEST_F(UpdateCaseTest, AnEmptyPathSendsNothing) {
    LogCapture log(0);
    useTarget(0);
    SetDfuAgentFilepathEx(kHandle, "");
    StartDataTransferEx(kHandle);
    EXPECT_TRUE(log.contains("DazaruFotaControl(0x0000)mFilePath is null"));
    EXPECT_TRUE(waitIdle());
    EXPECT_TRUE(dev->commands().empty());
    std::vector<std::string> notices;
    for (const auto& e : rec.events())
        if (e.kind == Event::Update) notices.push_back(e.message);
    EXPECT_EQ(notices, std::vector<std::string>{"Run FOTA mode= Active"});
    EXPECT_FALSE(device->getFotaControl()->mIsFotaRunning);
}

TEST_F(UpdateCaseTest, AMissingImageStopsAfterTheInquiry) {
    useTarget(0);
    startWith(TempImage::missingPath());
    ASSERT_TRUE(waitUpdate(-1, "FOTA_BIN_FILE_NOT_FOUND"));
    EXPECT_TRUE(hasUpdate(-1, EngineStatus::Fail, "FOTA_BIN_FILE_NOT_FOUND"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(startedCommands(), (std::vector<std::string>{"START_FOTA(0x0000)", "INQUIRY_FOTA(0x0000)"}));
    EXPECT_TRUE(updates(0x271B).empty());
}

TEST_F(UpdateCaseTest, AnImageTooLargeForThePartitionFailsTheInquiry) {
    service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(0x00080000, 0x4000); });
    const TempImage file(TempImage::pattern(4 * 4096));
    useTarget(0);
    startWith(file.path());
    ASSERT_TRUE(rec.waitForCount(Event::Api, -1, EngineStatus::Timeout, 1, 60000));
    EXPECT_TRUE(hasUpdate(-1, 2, "QUERY_FOTA_START_INFO->INQUIRY_FOTA(0x0000):FOTA_BIN_FILE_SIZE_TOO_LARGE timeout"));
}

// ---- cancel ----

TEST_F(UpdateCaseTest, ACancelDuringTheProgramStepIsSentAndReported) {
    auto file = imageOf(40);
    useTarget(0);
    service->silenceFrom(kProgram, 20);
    startWith(file->path());
    ASSERT_TRUE(eventually([&] { return service->count(kProgram) >= 20; }));
    StopDataTransferEx(kHandle);
    ASSERT_TRUE(waitUpdate(0x271E, "Stopped unfinished FOTA stages"));
    EXPECT_TRUE(hasUpdate(0x271E, 3, "Stopped unfinished FOTA stages"));
    // One cancel command (a slow answer may have it sent again).
    const std::vector<std::string> started = startedCommands();
    EXPECT_EQ(std::count(started.begin(), started.end(), "CANCEL(0x0000)"), 1);
    const auto cancels = sentWithId(kCancel);
    ASSERT_FALSE(cancels.empty());
    for (const auto& cancel : cancels)
        EXPECT_EQ(cancel.bytes, (Bytes{0x15, 0x5A, 0x05, 0x00, 0x03, 0x1C, 0x80, 0x01, 0x00}));
    const size_t reports = updates(0x2710).size();
    service->answerAll();
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(updates(0x2710).size(), reports);
}

TEST_F(UpdateCaseTest, ACancelDuringTheCommitSendsNothing) {
    LogCapture log(0);
    commitToADeviceAwayUntilReplugged();
    ASSERT_TRUE(waitUpdate(0x2717, "Start to reconnect"));
    StopDataTransferEx(kHandle);
    EXPECT_TRUE(log.contains("cancelFota: mIsDoingCommit = true"));
    dev->replug();
    // The whole commit, to its result, went without a cancel.
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000)) << updateTrail();
    EXPECT_TRUE(sentWithId(kCancel).empty());
}

struct CommitCancelCase {
    const char* what;
    uint8_t target;
};

TEST_F(UpdateCaseTest, ACancelBeforeTheCommitsAnswerLeavesTheCommitItsOutcome) {
    for (const CommitCancelCase& c : {CommitCancelCase{"route 0", 0}, CommitCancelCase{"route 1", 1}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto file = imageOf(1);
        useTarget(c.target);
        startWith(file->path());
        ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
        EXPECT_TRUE(cancelWhileTheCommitWaits(kCommit)) << updateTrail();
        TearDown();
    }
    SetUp();
}

TEST_F(UpdateCaseTest, AClearedCommitEndsWithItsFailure) {
    auto file = imageOf(1);
    useTarget(0);
    startWith(file->path());
    ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
    service->silenceFrom(kCommit, 1);
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(eventually([&] { return service->count(kCommit) >= 1; }));
    ClearResourceEx(kHandle);
    ASSERT_TRUE(waitUpdate(0x271D, "Commit fail"));
    EXPECT_TRUE(hasUpdate(0x271D, EngineStatus::Fail, "Commit fail"));
    EXPECT_FALSE(device->getFotaControl()->isDoingCommit());
    EXPECT_TRUE(waitIdle());
}

TEST_F(UpdateCaseTest, AClearDuringTheReopeningLeavesTheStateQueryAfterItToRun) {
    commitToADeviceAwayUntilReplugged();
    // The commit task ends only when the re-opening does; clear it meanwhile.
    ASSERT_TRUE(waitUpdate(0x2717, "Reconnect(0x0000) 1...", 60000));
    ClearResourceEx(kHandle);
    dev->replug();
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000)) << updateTrail();
}

TEST_F(UpdateCaseTest, ACommitFromTheVerifiedReportIsFollowedByNoPing) {
    auto file = imageOf(1);
    useTarget(0);
    commitOnVerified(kHandle);
    startWith(file->path());
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000)) << updateTrail();
    EXPECT_TRUE(noPingAfterTheCommit(kCommit));
}

TEST_F(UpdateCaseTest, TheControlLogsWhichCommandOfItsWindowItHandsOut) {
    LogCapture log(0);
    useTarget(0);
    // Refused each time: sent, then resent after each time-out.
    dev->failCommand(kInquiry, 0x01);
    startWith(TempImage::missingPath());
    ASSERT_TRUE(rec.waitForCount(Event::Api, -1, EngineStatus::Timeout, 1, 60000)) << updateTrail();
    EXPECT_TRUE(log.contains("DazaruFotaControl(0x0000)getData() mRespHandler size = 1"));
    EXPECT_TRUE(log.contains("DazaruFotaControl(0x0000)getData() isSend = false"));
    EXPECT_EQ(log.count("DazaruFotaControl(0x0000)getData() isNeedToRetry = true"), 3u);
}

// ---- what the device sends by itself ----

struct StopCase {
    const char* what;
    uint8_t target;
    uint8_t channel;
    uint8_t role;  // the device's routing byte behind the agent
    uint8_t reason;
    const char* message;  // nullptr: not taken
    uint8_t answerChannel;  // where the answers go: the update's route
};

TEST_F(UpdateCaseTest, TheDevicesStopRequestIsAnsweredAndReported) {
    const std::vector<StopCase> cases = {
        {"reason 3 on channel 0", 0, 0x00, 0x80, 3, "Device_Cancelled_PartnerLoss", 0x00},
        {"reason 9", 0, 0x00, 0x80, 9, "FotaCanceled_ByDevice_UnKnownReason", 0x00},
        {"another device's channel on route 0", 0, 0x81, 0x80, 3, nullptr, 0x00},
        {"the partner byte on route 1", 1, 0x81, 0x81, 3, "Device_Cancelled_PartnerLoss", 0x81},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto file = imageOf(40);
        device->mPmxRole = c.role;
        pair->mapChannel(c.role, &pair->agent);
        useTarget(c.target);
        service->silenceFrom(kProgram, 10);
        startWith(file->path());
        ASSERT_TRUE(eventually([&] { return service->count(kProgram) >= 10; }));
        dev->clearRecords();
        dev->queueFrame(c.channel, sim::stopRequest(0x00, 0x00, c.reason));
        if (c.message) {
            ASSERT_TRUE(waitUpdate(0x2715, c.message));
            EXPECT_TRUE(hasUpdate(0x2715, 4, c.message));
            std::vector<sim::SimFrame> answers;
            ASSERT_TRUE(eventually([&] {
                answers = sentWithId(kCancel);
                return answers.size() >= 2;
            }));
            EXPECT_EQ(answers[0].channel, c.answerChannel);
            EXPECT_EQ(answers[1].channel, c.answerChannel);
            EXPECT_EQ(answers[0].bytes, (Bytes{0x15, 0x5B, 0x03, 0x00, 0x03, 0x1C, 0x00}));
            EXPECT_EQ(answers[1].bytes, (Bytes{0x15, 0x5D, 0x05, 0x00, 0x03, 0x1C, 0x00, 0x00, c.reason}));
            // Set by the engine once the request has been handled.
            EXPECT_TRUE(eventually([&] { return device->getFotaControl()->isDeviceCancelled(); }));
        } else {
            // Frames are taken in order: once the device's own request behind it is answered,
            // the other one was passed over.
            dev->queueFrame(c.answerChannel, sim::stopRequest(0x00, 0x00, 9));
            ASSERT_TRUE(waitUpdate(0x2715, "FotaCanceled_ByDevice_UnKnownReason"));
            EXPECT_EQ(updates(0x2715).size(), 1u);
        }
        TearDown();
    }
    SetUp();
}

TEST_F(UpdateCaseTest, ARoleHandOverWithoutRoutingByteStopsAndCancels) {
    struct RhoCase {
        uint16_t module;
        uint8_t result;
        bool stops;
    };
    for (const RhoCase& c : {RhoCase{20, 0, true}, RhoCase{19, 0, false}, RhoCase{20, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "module " << c.module << ", result " << int(c.result));
        auto control = useTarget(0);
        dev->clearRecords();
        rec.clear();
        // Read from its first byte: the frame comes without the link's channel byte.
        HostDataListenerAction action(kHandle, control.get());
        action.onHostPacketReceived(sim::rhoNotice(c.module, c.result, 1));
        if (c.stops) {
            ASSERT_TRUE(waitUpdate(0x271E, "Stopped unfinished FOTA stages"));
            EXPECT_EQ(sentWithId(kCancel).size(), 1u);
        } else {
            EXPECT_TRUE(waitIdle());
            EXPECT_TRUE(sentWithId(kCancel).empty());
        }
    }
}

TEST_F(UpdateCaseTest, AnMmiNoticeOfAPartnerLostBehindTheAgentStopsTheTransfer) {
    auto file = imageOf(40);
    useTarget(1);
    service->silenceFrom(kProgram, 10);
    startWith(file->path());
    ASSERT_TRUE(eventually([&] { return service->count(kProgram) >= 10; }));
    dev->queueFrame(0x00, sim::mmiNotice(1));
    ASSERT_TRUE(waitUpdate(0, "1"));
    EXPECT_TRUE(hasUpdate(0, EngineStatus::Cancel, "1"));
    EXPECT_TRUE(waitIdle());
    EXPECT_FALSE(device->getFotaControl()->mIsFotaRunning);
}

// ---- progress ----

struct ProgressCase {
    const char* what;
    uint32_t erases;    // E
    uint32_t programs;  // P, of the whole image
    const char* task;
    int commands;       // the task's commands
    int done;
    int expected;  // -1: nothing
};

TEST_F(UpdateCaseTest, ProgressWeighsEraseProgramAndIntegrity) {
    const std::vector<ProgressCase> cases = {
        {"E 15: the erase is silent", 15, 400, "erase", 15, 10, -1},
        {"E 15: the program starts at 0", 15, 400, "program", 400, 0, 0},
        {"E 15: the program ends at 99", 15, 400, "program", 400, 400, 99},
        {"E 15: the integrity ends at 100", 15, 400, "integrity", 1, 1, 100},
        {"E 100: the erase ends at W = 25", 100, 300, "erase", 100, 100, 25},
        {"E 100: half the erase", 100, 300, "erase", 100, 50, 12},
        {"E 100: 10 of a program of 50", 100, 300, "program", 50, 10, 89},
        {"P 0: nothing to divide by", 15, 0, "program", 0, 0, -1},
        {"more commands than the image: kept at 0", 15, 10, "program", 20, 0, 0},
    };
    auto control = useTarget(0);
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        auto fota = record();
        fota->mEraseCmdCount = c.erases;
        fota->mProgramCmdCount = c.programs;
        std::shared_ptr<DazaruBaseTask> task;
        const std::string which = c.task;
        if (which == "erase") task = std::make_shared<DiffFlashPartitionEraseStorageTask>(kHandle);
        if (which == "program") task = std::make_shared<ProgramDiffFotaStorageTask>(kHandle);
        if (which == "integrity") task = std::make_shared<CheckIntegrityTask>(kHandle);
        task->mTaskCmdList.resize(static_cast<size_t>(c.commands));
        control->notifyAppListenerProgress(0, task, c.done, c.commands);
        const std::vector<int> values = progress();
        if (c.expected < 0) {
            EXPECT_TRUE(values.empty());
        } else {
            EXPECT_EQ(values, std::vector<int>{c.expected});
        }
    }
}

// ---- ping ----

class PingTest : public FotaUpdateFixture {
protected:
    // A ping answered later than the next tick is marked stopped: the clock is slow enough for
    // a loaded machine to answer each well within a period.
    PingTest() : FotaUpdateFixture(20.0) {}
    size_t answeredPings() const {
        size_t n = 0;
        for (const auto& c : service->calls()) n += c.cmdId == kPing && c.status == 0 ? 1 : 0;
        return n;
    }
    void verified() {
        const Bytes image = TempImage::pattern(4096, 1);
        file = std::make_unique<TempImage>(image);
        deviceHolds(TempImage::pattern(4096, 2), image);
        useTarget(0);
        startWith(file->path());
        ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
    }
    std::unique_ptr<TempImage> file;
};

TEST_F(PingTest, AnsweredPingsNeverFail) {
    verified();
    // Ten periods, each ping answered: a failed or stopped ping would end the pings before.
    ASSERT_TRUE(eventually([&] { return answeredPings() >= 10; }, 60000)) << updateTrail();
    EXPECT_TRUE(updates(0x2716).empty());
    EXPECT_FALSE(hasUpdate(-1, 3, "Stopped unfinished FOTA stages"));
    EXPECT_LE(record()->mPingNoRespCount.load(), 1u);
}

TEST_F(PingTest, ASilentDeviceFailsThePingOnce) {
    verified();
    service->silenceFrom(kPing, 1);
    ASSERT_TRUE(waitUpdate(0x2716, "PING_FAIL"));
    EXPECT_TRUE(hasUpdate(0x2716, 4, "PING_FAIL"));
    EXPECT_GE(updates(0x2716).at(0).ticks - updates(0x271B).at(0).ticks, 36000 * platform::kTicksPerMs);
    const int64_t failed = platform::monotonicTicks();
    ASSERT_TRUE(eventually([&] { return platform::monotonicTicks() - failed > 40000 * platform::kTicksPerMs; }));
    EXPECT_EQ(updates(0x2716).size(), 1u);
}

TEST_F(PingTest, APingAnsweredAfterTheNextTickEndsAsStopped) {
    LogCapture log(0);
    verified();
    service->silenceFrom(kPing, 1);
    // The second tick finds the first ping still waiting and marks it; the answers come back
    // only once the mark is set (the count goes up before it).
    ASSERT_TRUE(eventually([&] { return log.contains("FOTA_PING_TASK set stop #2"); }, 60000));
    service->answerAll();
    ASSERT_TRUE(waitUpdate(-1, "Stopped unfinished FOTA stages"));
    EXPECT_TRUE(hasUpdate(-1, 3, "Stopped unfinished FOTA stages"));
}

TEST_F(PingTest, AnAnsweredPingLeavesAQueryInFlightAlone) {
    verified();
    ASSERT_TRUE(eventually([&] { return service->count(kPing) >= 1 && record()->mPingNoRespCount.load() == 0; }));
    service->silenceFrom(kVersion, 1);
    RequestDFUInfoEx(kHandle);
    // Ticks come while the query waits; the ping before them was answered.
    const size_t pings = service->count(kPing);
    ASSERT_TRUE(eventually([&] { return service->count(kPing) > pings; }));
    service->answerAll();
    ASSERT_TRUE(rec.waitForCount(Event::Api, 0x2713, -100, 1));
    EXPECT_FALSE(hasUpdate(-1, 3, "Stopped unfinished FOTA stages"));
}

TEST_F(PingTest, WithThePingFlagOffNoPingGoesOut) {
    SetPingTimerFlagEx(kHandle, 0);
    verified();
    const int64_t start = platform::monotonicTicks();
    ASSERT_TRUE(eventually([&] { return platform::monotonicTicks() - start > 40000 * platform::kTicksPerMs; }));
    EXPECT_EQ(service->count(kPing), 0u);
}

}  // namespace
}  // namespace fotaupdate
