// The earbud-pair update through the exports against the simulated pair: one start from two
// images, the chain to both integrity checks, the combined progress, the commit with its
// battery check and reboot, resume, and the side roads (empty and missing images, cancel, the
// earbud's stop request, the partner-lost notice, the version query).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/codes.h"
#include "engine/device_directory.h"
#include "fota/update_tasks.h"
#include "relay_fota/dual_planning_tasks.h"
#include "relay_fota/relay_fota_control.h"
#include "tests/fota/fota_update_fixture.h"
#include "tests/relay_fota/pair_update_setup.h"

namespace fotaupdate {
namespace {

constexpr uint16_t kStart = 0x1C08, kPairInquiry = 0x1C14, kErased = 0x0433, kDigest = 0x0431,
                   kPairTransaction = 0x1C10, kPairWrite = 0x1C13, kPairErase = 0x0432, kProgram = 0x0402,
                   kIntegrity = 0x1C01, kWriteState = 0x1C06, kPairQuery = 0x1C12, kPairCommit = 0x1C11,
                   kCancel = 0x1C03, kPing = 0x1C1B, kBattery = 0x0CD6, kVersion = 0x1C07;

class PairUpdateTest : public FotaUpdateFixture {
protected:
    void SetUp() override {
        FotaUpdateFixture::SetUp();
        pairupdate::setUpPair(*pair, *service);
        auto fota = record();
        fota->agentHistoryState = 0xFFFF;
        fota->partnerHistoryState = 0xFFFF;
        fota->mCmdRecipient = 0;
    }
    void TearDown() override {
        deviceDirectory().setRelayDestination(0x00, 0x00);
        FotaUpdateFixture::TearDown();
    }
    std::shared_ptr<DazaruRelayFotaControl> usePair(uint8_t target = 4) {
        device->mTarget = target;
        record()->mTargetDevice = target;
        RegisterUpdateResultCallbackEx(kHandle, &ctltest::onUpdateResult);
        return device->getRelayFotaControl();
    }
    // Both earbuds hold an earlier image and accept these as the verified ones.
    void pairHolds(const Bytes& oldAgent, const Bytes& oldPartner) {
        pairupdate::pairHolds(*service, oldAgent, oldPartner, agentImage, partnerImage);
    }
    void images(size_t agentBlocks, size_t partnerBlocks) {
        agentImage = TempImage::pattern(agentBlocks * 4096, 1);
        partnerImage = TempImage::pattern(partnerBlocks * 4096, 2);
        agentFile = std::make_unique<TempImage>(agentImage);
        partnerFile = std::make_unique<TempImage>(partnerImage);
    }
    void startPair(const std::string& agent, const std::string& partner) {
        SetDfuAgentFilepathEx(kHandle, agent.c_str());
        SetDfuPartnerFilepathEx(kHandle, partner.c_str());
        StartDataTransferEx(kHandle);
    }
    void startPair() { startPair(agentFile->path(), partnerFile->path()); }
    bool pairIdle(int realMs = 30000) {
        return eventually([&] { return pairupdate::isIdle(device->existingControl(ControlKind::RelayFota)); }, realMs);
    }
    bool verified() { return waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS", 60000); }
    std::vector<sim::SimFrame> sentWithId(uint16_t id) const { return dev->commands(id); }
    std::vector<std::string> startedTasks() const {
        std::vector<std::string> names;
        for (const auto& e : rec.events())
            if (e.kind == Event::Update && e.type == FotaResultType::TaskStart && e.message.rfind("start task ", 0) == 0)
                names.push_back(e.message.substr(11));
        return names;
    }

    Bytes agentImage, partnerImage;
    std::unique_ptr<TempImage> agentFile, partnerFile;
};

size_t count(const std::vector<uint16_t>& ids, uint16_t id) {
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
}

// ---- one update end to end ----

TEST_F(PairUpdateTest, OldImagesOnBothEarbudsAreReplacedVerifiedAndCommitted) {
    images(40, 25);
    pairHolds(TempImage::pattern(40 * 4096, 3), TempImage::pattern(25 * 4096, 4));
    sim::RebootPlan plan;
    plan.goneForListings = 2;
    plan.versionAfter = "2.1.0";
    service->setReboot(plan);
    usePair();
    startPair();
    ASSERT_TRUE(verified());

    const std::vector<std::string> expected = {
        "CheckPartnerExistenceTask(0x0000)",
        "DualQueryFotaStartInfoTask(0x0000)",
        "DUAL_GET_PARTITION_ERASE_STATUS(0x0000)",
        "DualComparePartitionStorageTask(0x0000)",
        "DualStartTransactionTask(0x0000)",
        "DualWriteStateTask(0x0000)",
        "DualDiffFlashPartitionEraseStorageTask(0x0000)",
        "DualWriteStateTask(0x0000)",
        "DualWriteStateTask(0x0000)",
        "AgentProgramDiffFotaStorageTask(0x0000)",
        "PartnerProgramDiffFotaStorageTask(0x0000)",
        "CheckIntegrityTask(0x0000)",
        "WriteStateTask(0x0000)",
        "CheckIntegrityTask(0x0000)",
        "DualWriteStateTask(0x0000)",
        "DualQueryStateTask(0x0000)",
    };
    EXPECT_EQ(startedTasks(), expected);
    const std::vector<int> values = progress();
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 100);
    EXPECT_TRUE(hasUpdate(0x271A, 9, "Status: STATUS_UNKNOWN"));
    EXPECT_TRUE(hasUpdate(0x271B, EngineStatus::Reboot, "APP_INTEGRITY_CHECK_SUCCESS"));
    EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(agentImage));
    EXPECT_TRUE(service->flash(sim::Earbud::Partner).holds(partnerImage));

    // The ping asks the partner each period until the host commits.
    ASSERT_TRUE(eventually([&] { return sentWithId(kPing).size() >= 2; }, 30000));
    for (const auto& f : sentWithId(kPing))
        EXPECT_EQ(f.bytes, (Bytes{0x15, 0x5A, 0x04, 0x00, 0x1B, 0x1C, 0x01, 0x01}));

    rec.clear();
    service->clearCalls();
    dev->clearRecords();
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000));
    EXPECT_TRUE(hasUpdate(0x2717, EngineStatus::Reconnect, "Start to reconnect"));
    EXPECT_TRUE(hasUpdate(0x2718, EngineStatus::Connect, "Connect OK"));
    EXPECT_TRUE(hasUpdate(0x271C, EngineStatus::DfuSuccess, "Commit ok"));
    EXPECT_EQ(sentWithId(kBattery).size(), 1u);
    EXPECT_EQ(sentWithId(kPairCommit).size(), 1u);
    ASSERT_TRUE(rec.waitForCount(Event::Api, 0x2714, -100, 1));
    std::vector<std::string> seen;
    for (const auto& e : rec.events())
        if ((e.kind == Event::Update && (e.type == 0x271C)) || (e.kind == Event::Api && e.type == 0x2714))
            seen.push_back(std::to_string(e.type) + " " + e.message);
    EXPECT_EQ(seen, (std::vector<std::string>{"10012 Commit ok", "10004 2.1.0 2.1.0"}));
    EXPECT_TRUE(record()->mFilePath.empty());
    EXPECT_TRUE(record()->mPartnerFilePath.empty());
    EXPECT_EQ(record()->mActingSingleAciton, 7u);
}

// ---- resume ----

TEST_F(PairUpdateTest, AStoppedUpdateStartedAgainWritesOnlyWhatIsMissing) {
    images(40, 25);
    pairHolds(TempImage::pattern(40 * 4096, 3), TempImage::pattern(25 * 4096, 4));
    usePair();
    // Halfway through the partner's pages the earbud stops answering.
    service->silenceFrom(kProgram, 400);
    startPair();
    ASSERT_TRUE(rec.waitForCount(Event::Update, -1, EngineStatus::Timeout, 1, 60000) ||
                rec.waitForCount(Event::Api, -1, EngineStatus::Timeout, 1, 1000));
    ASSERT_TRUE(pairIdle());
    service->answerAll();
    service->clearCalls();
    rec.clear();
    startPair();
    ASSERT_TRUE(verified());
    // A full run: 320 agent and 200 partner commands. The agent was done; of the partner's
    // only what was not answered (and the rest of its block) goes again.
    const pairupdate::ProgramCounts programs = pairupdate::programCounts(*service, kProgram);
    EXPECT_EQ(programs.agent, 0u);
    EXPECT_GT(programs.partner, 0u);
    EXPECT_LE(programs.partner, 200u - 79u + 8u);
    EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(agentImage));
    EXPECT_TRUE(service->flash(sim::Earbud::Partner).holds(partnerImage));
}

TEST_F(PairUpdateTest, WhatBothEarbudsHoldDecidesWhichStepsRun) {
    struct Case {
        const char* what;
        bool held;  // both hold their images; else both fully erased
        std::vector<uint16_t> absent;
        std::vector<uint16_t> present;
    };
    const std::vector<Case> cases = {
        {"both images held: from the comparison to the integrity checks", true,
         {kPairTransaction, kPairErase, kProgram}, {kDigest, kIntegrity}},
        {"both fully erased: no comparison, transaction or erase", false,
         {kDigest, kPairTransaction, kPairErase}, {kProgram, kIntegrity}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        images(8, 5);
        if (c.held) {
            pairHolds(agentImage, partnerImage);
        } else {
            service->update(sim::Earbud::Agent, [&](sim::SimFlash& f) {
                f.eraseAll();
                f.reference = agentImage;
            });
            service->update(sim::Earbud::Partner, [&](sim::SimFlash& f) {
                f.eraseAll();
                f.reference = partnerImage;
            });
        }
        usePair();
        startPair();
        ASSERT_TRUE(verified());
        const std::vector<uint16_t> ids = commandIds();
        for (uint16_t id : c.absent) EXPECT_EQ(count(ids, id), 0u) << std::hex << id;
        for (uint16_t id : c.present) EXPECT_GT(count(ids, id), 0u) << std::hex << id;
        if (!c.held) {
            std::vector<Bytes> states;
            for (const auto& call : service->calls())
                if (call.cmdId == kPairWrite) states.push_back(call.payload);
            EXPECT_EQ(states, (std::vector<Bytes>{{0x10, 0x02, 0x10, 0x02}, {0x11, 0x02, 0x11, 0x02}}));
        }
        EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(agentImage));
        EXPECT_TRUE(service->flash(sim::Earbud::Partner).holds(partnerImage));
        TearDown();
    }
    SetUp();
}

TEST_F(PairUpdateTest, AnEarbudAskedNoDigestIsErasedUnlessAllOfItIsErased) {
    struct Case {
        const char* what;
        sim::Earbud unasked;  // its first block erased, an old image in the blocks behind it
    };
    for (const Case& c : {Case{"the agent; the partner holds its image", sim::Earbud::Agent},
                          Case{"the partner; the agent holds the start of its image", sim::Earbud::Partner}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        images(8, 5);
        const bool agentUnasked = c.unasked == sim::Earbud::Agent;
        service->update(sim::Earbud::Agent, [&](sim::SimFlash& f) {
            f.eraseAll();
            f.reference = agentImage;
            if (agentUnasked) {
                f.load(TempImage::pattern(8 * 4096, 3));
                f.eraseBlock(0);
            } else {
                // The first half written, the rest still erased: no erase needed there.
                f.load(Bytes(agentImage.begin(), agentImage.begin() + 4 * 4096));
            }
        });
        service->update(sim::Earbud::Partner, [&](sim::SimFlash& f) {
            f.eraseAll();
            f.reference = partnerImage;
            if (agentUnasked) {
                f.load(partnerImage);
            } else {
                f.load(TempImage::pattern(5 * 4096, 4));
                f.eraseBlock(0);
            }
        });
        usePair();
        startPair();
        ASSERT_TRUE(verified()) << updateTrail();
        EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(agentImage));
        EXPECT_TRUE(service->flash(sim::Earbud::Partner).holds(partnerImage));
        EXPECT_EQ(service->flash(sim::Earbud::Agent).pagesOverData, 0u);
        EXPECT_EQ(service->flash(sim::Earbud::Partner).pagesOverData, 0u);
        TearDown();
    }
    SetUp();
}

// ---- progress ----

TEST_F(PairUpdateTest, ProgressWeighsThePairEraseAndBothProgramSteps) {
    struct Case {
        const char* what;
        uint32_t e, pa, pp;
        const char* task;
        int commands, done;
        int expected;  // -1: nothing reported
    };
    const std::vector<Case> cases = {
        {"erase half way", 100, 300, 600, "erase", 100, 50, 5},
        {"agent half way", 100, 300, 600, "agent", 300, 150, 30},
        {"resumed agent at its start", 100, 300, 600, "agent", 100, 0, 36},
        {"partner at its end", 100, 300, 600, "partner", 600, 600, 99},
        {"integrity", 100, 300, 600, "integrity", 1, 1, 100},
        {"E 20: the erase is silent", 20, 300, 600, "erase", 20, 10, -1},
        {"E 20: the agent starts at 0", 20, 300, 600, "agent", 300, 0, 0},
        {"more erase than programming: the agent keeps 50", 100, 30, 30, "agent", 30, 0, 50},
        {"more erase than programming: the erase ends at 50", 100, 30, 30, "erase", 100, 100, 50},
        {"no partner commands: nothing to divide by", 15, 300, 0, "partner", 0, 0, -1},
        {"more commands than the image: kept at the base", 15, 300, 10, "partner", 20, 0, 50},
    };
    auto control = usePair();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        auto fota = record();
        fota->mEraseCmdCount = c.e;
        fota->mProgramCmdCount = c.pa;
        fota->mPartnerProgramCmdCount = c.pp;
        std::shared_ptr<DazaruBaseTask> task;
        const std::string which = c.task;
        if (which == "erase") task = std::make_shared<DualDiffFlashPartitionEraseStorageTask>(kHandle);
        if (which == "agent") task = std::make_shared<AgentProgramDiffFotaStorageTask>(kHandle);
        if (which == "partner") task = std::make_shared<PartnerProgramDiffFotaStorageTask>(kHandle);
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

// ---- the states queried ----

TEST_F(PairUpdateTest, TheQueriedStatesOfBothEarbudsDecide) {
    struct Case {
        const char* what;
        uint32_t agent, partner;
        uint32_t action;
        bool committing;
        int type;  // the deciding report, 0: none
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"both moved after the commit", 0x0101, 0x0101, 6, true, 0x271C, EngineStatus::DfuSuccess, "Commit ok"},
        {"the partner not moved", 0x0101, 0xFFFF, 6, true, 0x271D, EngineStatus::Fail, "Commit fail"},
        {"both verified during the transfer", 0x0211, 0x0211, 2, false, 0x271B, EngineStatus::Reboot,
         "APP_INTEGRITY_CHECK_SUCCESS"},
        {"one verified: nothing", 0x0211, 0x0210, 2, false, 0, 0, nullptr},
    };
    auto control = usePair();
    SetPingTimerFlagEx(kHandle, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        auto fota = record();
        fota->agentHistoryState = c.agent;
        fota->partnerHistoryState = c.partner;
        fota->mActingSingleAciton = c.action;
        fota->mFilePath = "a";
        fota->mPartnerFilePath = "p";
        control->mIsDoingCommit = c.committing;
        control->handleQueriedStates();
        EXPECT_TRUE(hasUpdate(0x271A, 9, "Status: STATUS_UNKNOWN"));
        for (int type : {0x271B, 0x271C, 0x271D})
            EXPECT_EQ(updates(type).size(), type == c.type ? 1u : 0u) << std::hex << type;
        if (c.message) EXPECT_TRUE(hasUpdate(c.type, c.status, c.message));
        // Only a commit's evaluation resets the update.
        EXPECT_EQ(fota->mPartnerFilePath.empty(), c.committing);
        EXPECT_EQ(fota->mActingSingleAciton, c.committing ? 7u : c.action);
    }
}

// ---- the commit's battery check ----

TEST_F(PairUpdateTest, ALowBatteryAtTheCommitSendsNoCommitAndLeavesTheUpdateCancellable) {
    images(1, 1);
    pairHolds(TempImage::pattern(4096, 3), TempImage::pattern(4096, 4));
    usePair();
    startPair();
    ASSERT_TRUE(verified());
    pair->update([](sim::EarbudPairSim& p) { p.agent.battery = 49; });
    rec.clear();
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(rec.waitForCount(Event::Api, 0x271F, EngineStatus::Fail, 1, 60000));
    EXPECT_TRUE(sentWithId(kPairCommit).empty());
    dev->clearRecords();
    StopDataTransferEx(kHandle);
    ASSERT_TRUE(waitUpdate(0x271E, "Stopped unfinished FOTA stages"));
    const auto cancels = sentWithId(kCancel);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].channel, 0x00);
    EXPECT_EQ(cancels[0].bytes, (Bytes{0x15, 0x5A, 0x05, 0x00, 0x03, 0x1C, 0x80, 0x03, 0x00}));
}

TEST_F(PairUpdateTest, EachBatteryQueryTakesOnlyTheAnswerAboutItsOwnEarbud) {
    struct Case {
        const char* what;
        uint8_t agent, partner;
        const char* failure;  // nullptr: the commit goes out
    };
    // Target 5: both queries are in flight at once; the threshold is 50.
    const std::vector<Case> cases = {
        {"agent below, partner above", 49, 80, "GET_BATTERY_INFO->GET_BATTERY(0x0000):BATTERY_LEVEL_LOW fail"},
        {"partner below, agent above", 80, 49,
         "GET_BATTERY_INFO->GET_BATTERY_CLIENT(0x0000):PARTNER_BATTERY_LEVEL_LOW fail"},
        {"agent at the threshold", 50, 80, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        images(1, 1);
        pairHolds(TempImage::pattern(4096, 3), TempImage::pattern(4096, 4));
        usePair(5);
        startPair();
        ASSERT_TRUE(verified());
        pair->update([&](sim::EarbudPairSim& p) {
            p.agent.battery = c.agent;
            p.partner.battery = c.partner;
        });
        rec.clear();
        dev->clearRecords();
        ApplyNewFirmwareEx(kHandle, 50);
        if (c.failure) {
            ASSERT_TRUE(rec.waitForCount(Event::Api, 0x271F, EngineStatus::Fail, 1, 60000)) << updateTrail();
            EXPECT_TRUE(hasUpdate(0x271F, EngineStatus::Fail, c.failure)) << updateTrail();
            // The commit task went with the failure: nothing is left to send it.
            ASSERT_TRUE(pairIdle());
            EXPECT_TRUE(sentWithId(kPairCommit).empty());
        } else {
            ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000)) << updateTrail();
            EXPECT_EQ(sentWithId(kPairCommit).size(), 1u);
            EXPECT_TRUE(updates(0x271F).empty());
        }
        TearDown();
    }
    SetUp();
}

// ---- side roads ----

TEST_F(PairUpdateTest, AnEmptyPathSendsNothing) {
    images(1, 1);
    usePair();
    LogCapture log(0);
    startPair(agentFile->path(), "");
    ASSERT_TRUE(waitUpdate(0x271A, "FilePath is null"));
    EXPECT_TRUE(log.contains("mFilePath is null"));
    EXPECT_TRUE(pairIdle());
    EXPECT_TRUE(service->calls().empty());
    EXPECT_FALSE(device->getRelayFotaControl()->mIsFotaRunning);
}

TEST_F(PairUpdateTest, AMissingImageOfEitherEarbudStopsAfterTheInquiry) {
    for (bool partnerMissing : {true, false}) {
        SCOPED_TRACE(partnerMissing ? "the partner's" : "the agent's");
        SetUp();
        images(2, 2);
        usePair();
        const std::string missing = TempImage::missingPath();
        if (partnerMissing)
            startPair(agentFile->path(), missing);
        else
            startPair(missing, partnerFile->path());
        ASSERT_TRUE(waitUpdate(-1, "FOTA_BIN_FILE_NOT_FOUND"));
        EXPECT_TRUE(hasUpdate(-1, EngineStatus::Fail, "FOTA_BIN_FILE_NOT_FOUND"));
        ASSERT_TRUE(pairIdle());
        EXPECT_EQ(commandIds(), (std::vector<uint16_t>{kStart, kPairInquiry}));
        EXPECT_EQ(record()->mFotaStatus, 7u);
        TearDown();
    }
    SetUp();
}

TEST_F(PairUpdateTest, ACancelInTheTransferIsSentToBothEarbuds) {
    images(40, 25);
    pairHolds(TempImage::pattern(40 * 4096, 3), TempImage::pattern(25 * 4096, 4));
    usePair();
    service->silenceFrom(kProgram, 20);
    startPair();
    ASSERT_TRUE(eventually([&] { return service->count(kProgram) >= 20; }));
    StopDataTransferEx(kHandle);
    ASSERT_TRUE(waitUpdate(0x271E, "Stopped unfinished FOTA stages"));
    const auto cancels = sentWithId(kCancel);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].bytes, (Bytes{0x15, 0x5A, 0x05, 0x00, 0x03, 0x1C, 0x80, 0x03, 0x00}));
    const size_t reports = updates(0x2710).size();
    service->answerAll();
    EXPECT_TRUE(pairIdle());
    EXPECT_EQ(updates(0x2710).size(), reports);
}

TEST_F(PairUpdateTest, TheEarbudsStopRequestIsAnsweredOnlyWhenItIsOne) {
    struct Case {
        const char* what;
        uint8_t channel;      // the routing byte it comes with
        Bytes frame;
        const char* message;  // nullptr: not taken
    };
    auto request = [](uint8_t type, Bytes payload) {
        Bytes f{0x05, type, static_cast<uint8_t>(payload.size() + 2), 0x00, 0x03, 0x1C};
        for (uint8_t b : payload) f.push_back(b);
        return f;
    };
    const std::vector<Case> cases = {
        {"reason 0", 0x00, request(0x5A, {0x01, 0x02, 0}), "DEVICE_CANCELLED"},
        {"reason 1", 0x00, request(0x5A, {0x01, 0x02, 1}), "Device_Cancelled_FOTA_FAIL"},
        {"reason 2", 0x00, request(0x5A, {0x01, 0x02, 2}), "Device_Cancelled_FOTA_TIMEOUT"},
        {"reason 3", 0x00, request(0x5A, {0x01, 0x02, 3}), "Device_Cancelled_PartnerLoss"},
        {"reason 4", 0x00, request(0x5A, {0x01, 0x02, 4}), "Device_Cancelled_FOTA_NOT_ALLOWED"},
        {"reason 9", 0x00, request(0x5A, {0x01, 0x02, 9}), "FotaCanceled_ByDevice_UnKnownReason"},
        {"an answer, type 0x5B", 0x00, request(0x5B, {0x01, 0x02, 3}), nullptr},
        {"another device's prefix", 0x81, request(0x5A, {0x01, 0x02, 3}), nullptr},
        {"a payload of two bytes", 0x00, request(0x5A, {0x01, 0x02}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        pair->mapChannel(0x81, &pair->agent);
        images(40, 25);
        pairHolds(TempImage::pattern(40 * 4096, 3), TempImage::pattern(25 * 4096, 4));
        usePair();
        service->silenceFrom(kProgram, 10);
        startPair();
        ASSERT_TRUE(eventually([&] { return service->count(kProgram) >= 10; }));
        dev->clearRecords();
        rec.clear();
        dev->queueFrame(c.channel, c.frame);
        if (!c.message) {
            // A stop request behind it is read after it: its record shows the first one was
            // read and left alone.
            dev->queueFrame(0x00, request(0x5A, {0x01, 0x02, 0}));
            ASSERT_TRUE(waitUpdate(0x2715, "DEVICE_CANCELLED"));
            EXPECT_EQ(updates(0x2715).size(), 1u) << updateTrail();
        } else {
            ASSERT_TRUE(waitUpdate(0x2715, c.message));
            EXPECT_TRUE(hasUpdate(0x2715, EngineStatus::Fail, c.message));
            std::vector<sim::SimFrame> answers;
            ASSERT_TRUE(eventually([&] {
                answers = sentWithId(kCancel);
                return answers.size() >= 2;
            }));
            EXPECT_EQ(answers[0].bytes, (Bytes{0x15, 0x5B, 0x03, 0x00, 0x03, 0x1C, 0x00}));
            EXPECT_EQ(answers[1].bytes, (Bytes{0x15, 0x5D, 0x05, 0x00, 0x03, 0x1C, 0x01, 0x02, c.frame.back()}));
            EXPECT_TRUE(eventually([&] { return device->getRelayFotaControl()->isDeviceCancelled(); }));
        }
        TearDown();
    }
    SetUp();
}

// Both version queries are out at once (the control has sent before, so its window is open)
// and the earbud answers the partner's first: each query takes only the answer that names its
// own earbud (byte 7).
TEST_F(PairUpdateTest, EachVersionQueryTakesTheAnswerAboutItsOwnEarbud) {
    usePair(4);
    RequestDFUInfoEx(kHandle);
    ASSERT_TRUE(rec.waitForCount(Event::Api, 0x2714, -100, 1));
    ASSERT_TRUE(pairIdle());
    rec.clear();
    struct Held {
        std::mutex mutex;
        std::map<uint8_t, std::pair<uint8_t, Bytes>> byRole;  // role: channel, answer
    };
    auto held = std::make_shared<Held>();
    pair->update([](sim::EarbudPairSim& p) {
        p.agent.fwVersion = "2.0.0";
        p.partner.fwVersion = "1.9.0";
    });
    pair->onCommand(pair->agent, kVersion, [held](const sim::NodeCall& c) {
        const Bytes p = c.command.payload();
        if (p.size() != 1 || p[0] > 1) return Bytes{};
        const std::string& text = c.pair.node(p[0] == 1 ? sim::Earbud::Partner : sim::Earbud::Agent).fwVersion;
        Bytes body{0x00, p[0], static_cast<uint8_t>(text.size())};
        body.insert(body.end(), text.begin(), text.end());
        std::lock_guard<std::mutex> lock(held->mutex);
        held->byRole[p[0]] = {c.command.channel, c.reply(0x5D, body)};
        return Bytes{};
    });
    RequestDFUInfoEx(kHandle);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(held->mutex);
        return held->byRole.size() == 2;
    }));
    {
        std::lock_guard<std::mutex> lock(held->mutex);
        for (uint8_t role : {1, 0}) dev->queueAnswer(held->byRole[role].first, held->byRole[role].second);
    }
    ASSERT_TRUE(rec.waitForCount(Event::Api, 0x2714, -100, 1));
    std::vector<std::string> versions;
    for (const auto& e : rec.events())
        if (e.kind == Event::Api && e.type == 0x2714) versions.push_back(e.message);
    EXPECT_EQ(versions, std::vector<std::string>{"2.0.0 1.9.0"});
}

TEST_F(PairUpdateTest, TheVersionQueryOnRouteZeroAsksBothEarbudsOnly) {
    usePair(4);
    RequestDFUInfoEx(kHandle);
    ASSERT_TRUE(rec.waitForCount(Event::Api, 0x2714, -100, 1));
    ASSERT_TRUE(pairIdle());
    const auto names = startedTasks();
    EXPECT_EQ(names, (std::vector<std::string>{"DualQueryFwVersionTask(0x0000)"}));
    const auto versions = sentWithId(kVersion);
    EXPECT_EQ(versions.size(), 2u);
}

// ---- after the commit ----

TEST_F(PairUpdateTest, TheRebootedEarbudsAreWaitedForByRoute) {
    struct Case {
        const char* what;
        uint8_t target;
        int gone, lowChecks;
        std::vector<std::string> expected;  // the 0x2717/0x2718 messages; "..." elides the middle
        const char* last;
    };
    std::vector<std::string> neverBack = {"Start to reconnect"};
    for (int i = 1; i <= 30; ++i) neverBack.push_back("Reconnect " + std::to_string(i) + "...");
    neverBack.push_back("REBOOT_FAIL");
    std::vector<std::string> neverBackLocal = {"Start to reconnect"};
    for (int i = 1; i <= 30; ++i) neverBackLocal.push_back("Reconnect(0x0000) " + std::to_string(i) + "...");
    neverBackLocal.push_back("REBOOT_FAIL");
    const std::vector<Case> cases = {
        {"route 1, the 2nd check finds it", 5, 0, 1,
         {"Start to reconnect", "Reconnect 1...", "Reconnect 2...", "Connect OK"}, "Commit ok"},
        {"route 1, never back", 5, 0, 1000, neverBack, "REBOOT_FAIL"},
        {"route 0, never back", 4, 1000, 0, neverBackLocal, "REBOOT_FAIL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        images(1, 1);
        pairHolds(TempImage::pattern(4096, 3), TempImage::pattern(4096, 4));
        sim::RebootPlan plan;
        plan.goneForListings = c.gone;
        plan.lowMmiChecks = c.lowChecks;
        service->setReboot(plan);
        usePair(c.target);
        startPair();
        ASSERT_TRUE(verified());
        rec.clear();
        ApplyNewFirmwareEx(kHandle, 50);
        const std::string last = c.last;
        ASSERT_TRUE(rec.waitFor(
            [&](const std::vector<Event>& ev) {
                for (const auto& e : ev)
                    if (e.kind == Event::Update && e.message == last) return true;
                return false;
            },
            120000));
        std::vector<std::string> seen;
        for (const auto& e : rec.events())
            if (e.kind == Event::Update && (e.type == 0x2717 || e.type == 0x2718)) seen.push_back(e.message);
        EXPECT_EQ(seen, c.expected);
        if (last == "REBOOT_FAIL") EXPECT_TRUE(hasUpdate(0x2717, EngineStatus::Fail, "REBOOT_FAIL"));
        TearDown();
    }
    SetUp();
}

TEST_F(PairUpdateTest, ACancelDuringTheCommitSendsNothing) {
    images(1, 1);
    pairHolds(TempImage::pattern(4096, 3), TempImage::pattern(4096, 4));
    sim::RebootPlan plan;
    plan.goneForListings = 1000;
    service->setReboot(plan);
    // The host cancels as the earbuds reboot, then they come back: frames go out again after
    // the cancel, and none of them is a cancel. (Set before any library thread runs.)
    rec.hook_ = [this](const Event& e) {
        if (e.kind != Event::Update || e.message != "Start to reconnect") return;
        dev->clearRecords();
        StopDataTransferEx(kHandle);
        dev->replug();
    };
    usePair();
    startPair();
    ASSERT_TRUE(verified());
    LogCapture log(0);
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000)) << updateTrail();
    EXPECT_TRUE(log.contains("cancelFota: mIsDoingCommit = true"));
    EXPECT_FALSE(sentWithId(kPairQuery).empty());
    EXPECT_TRUE(sentWithId(kCancel).empty());
}

TEST_F(PairUpdateTest, ACancelBeforeTheCommitsAnswerLeavesTheCommitItsOutcome) {
    struct Case {
        const char* what;
        uint8_t target;
        uint16_t held;  // the command left unanswered until after the cancel
    };
    for (const Case& c : {Case{"route 0, the commit", 4, kPairCommit}, Case{"route 1, the commit", 5, kPairCommit},
                          Case{"route 0, the battery check", 4, kBattery}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        images(1, 1);
        pairHolds(TempImage::pattern(4096, 3), TempImage::pattern(4096, 4));
        usePair(c.target);
        startPair();
        ASSERT_TRUE(verified());
        rec.clear();
        EXPECT_TRUE(cancelWhileTheCommitWaits(c.held)) << updateTrail();
        TearDown();
    }
    SetUp();
}

TEST_F(PairUpdateTest, ACommitFromTheVerifiedReportIsFollowedByNoPing) {
    images(1, 1);
    pairHolds(TempImage::pattern(4096, 3), TempImage::pattern(4096, 4));
    usePair();
    commitOnVerified(kHandle);
    startPair();
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000)) << updateTrail();
    EXPECT_TRUE(noPingAfterTheCommit(kPairCommit));
}

// ---- the partner-lost notice ----

TEST_F(PairUpdateTest, APartnerLostNoticeStopsOnlyARunningTransferBehindTheAgent) {
    struct Case {
        const char* what;
        bool duringCommit;
        int status;
    };
    for (const Case& c : {Case{"during the transfer", false, EngineStatus::Cancel},
                          Case{"during the commit", true, EngineStatus::Notify}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        images(40, 25);
        pairHolds(TempImage::pattern(40 * 4096, 3), TempImage::pattern(25 * 4096, 4));
        if (c.duringCommit) {
            sim::RebootPlan plan;
            plan.lowMmiChecks = 1000;
            service->setReboot(plan);
        } else {
            service->silenceFrom(kProgram, 10);
        }
        auto control = usePair(5);
        startPair();
        if (c.duringCommit) {
            ASSERT_TRUE(verified());
            ApplyNewFirmwareEx(kHandle, 50);
            ASSERT_TRUE(waitUpdate(0x2717, "Start to reconnect"));
        } else {
            ASSERT_TRUE(eventually([&] { return service->count(kProgram) >= 10; }));
        }
        LogCapture log(0);
        rec.clear();
        dev->queueFrame(0x80, sim::mmiNotice(1));
        ASSERT_TRUE(waitUpdate(0, "1"));
        EXPECT_TRUE(hasUpdate(0, c.status, "1"));
        EXPECT_EQ(log.contains("Stop DFU."), !c.duringCommit);
        if (!c.duringCommit) {
            EXPECT_TRUE(pairIdle());
            EXPECT_FALSE(control->mIsFotaRunning);
        }
        TearDown();
    }
    SetUp();
}

// ---- ping ----

class PairPingTest : public PairUpdateTest {
protected:
    void verifiedPair(bool ping = true) {
        images(1, 1);
        pairHolds(TempImage::pattern(4096, 3), TempImage::pattern(4096, 4));
        usePair();
        SetPingTimerFlagEx(kHandle, ping ? 1 : 0);
        startPair();
        ASSERT_TRUE(verified());
    }
};

TEST_F(PairPingTest, FourUnansweredTicksFailThePingOnce) {
    verifiedPair();
    service->silenceFrom(kPing, 1);
    ASSERT_TRUE(waitUpdate(0x2716, "PING_FAIL", 60000));
    EXPECT_TRUE(hasUpdate(0x2716, EngineStatus::Fail, "PING_FAIL"));
    EXPECT_EQ(updates(0x2716).size(), 1u);
    // Three pings went out before the fourth tick gave up.
    EXPECT_EQ(service->count(kPing), 3u);
}

TEST_F(PairPingTest, WithThePingFlagOffNoPingGoesOut) {
    verifiedPair(false);
    const int64_t start = platform::monotonicTicks();
    ASSERT_TRUE(eventually([&] { return platform::monotonicTicks() - start > 40000 * platform::kTicksPerMs; }));
    EXPECT_EQ(service->count(kPing), 0u);
    EXPECT_TRUE(updates(0x2716).empty());
}

TEST_F(PairUpdateTest, TheVersionQueryBehindTheAgentAsksRoleAndConnectionFirst) {
    // Behind a dongle: the connection check asks the agent's MMI state.
    device->mConnectedDeviceType = 2;
    usePair(5);
    RequestDFUInfoEx(kHandle);
    ASSERT_TRUE(rec.waitForCount(Event::Api, 0x2714, -100, 1));
    ASSERT_TRUE(pairIdle());
    EXPECT_EQ(startedTasks(), (std::vector<std::string>{"GetPmxRoleTask(0x0000)", "GetTwsConnectionStatusTask(0x0000)",
                                                        "DualQueryFwVersionTask(0x0000)"}));
    EXPECT_TRUE(hasUpdate(0x138A, EngineStatus::Success, "Remote connected"));
}

}  // namespace
}  // namespace fotaupdate
