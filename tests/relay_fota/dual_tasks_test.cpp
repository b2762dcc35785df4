// The pair commands and the tasks that send one pair step each: their frames, their answer
// checks, and, run against the simulated pair, battery, commit, versions and reconnect states.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/codes.h"
#include "engine/fota_data.h"
#include "relay_fota/dual_cmds.h"
#include "relay_fota/dual_tasks.h"
#include "tests/fota/fota_frames.h"
#include "tests/fota/task_sim_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_image.h"

namespace {

using namespace fotatest;

constexpr uint16_t kH = kTaskHandle;

// The record for kH outlives each test, so whatever these tests vary is put back to a known start:
// target 4, a battery threshold of 50, no image paths, and 0xFFFF in both history states so that a
// stored answer can be told from none.
std::shared_ptr<FotaData> pairRecord() {
    auto fota = FotaDataMap::getInstance().getFotaData(kH);
    FotaDataMap::getInstance().clearDataLists(kH);
    fota->mCmdRecipient = 0;
    fota->mTargetDevice = 4;
    fota->mBatteryLevelThrd = 50;
    fota->mFilePath.clear();
    fota->mPartnerFilePath.clear();
    fota->agentHistoryState = 0xFFFF;
    fota->partnerHistoryState = 0xFFFF;
    return fota;
}

struct FrameCase {
    const char* what;
    // A factory instead of a finished task, so that construction happens when the case runs.
    std::function<std::shared_ptr<DazaruBaseTask>()> make;
    std::vector<std::pair<std::string, Bytes>> frames;
};

TEST(DualTasks, EachPairStepSendsItsFrame) {
    auto fota = pairRecord();
    // Target 5 makes the battery task ask both earbuds; with target 4, checked at the end of this
    // test, it asks the agent alone.
    fota->mTargetDevice = 5;
    // Devices registered by an earlier test would change the reconnect case, which expects no
    // device and therefore only the agent's version query.
    DazaruSdkManager::getInstance().removeAll();
    // The lengths are little-endian and count the id and payload. The state command carries its
    // word twice, so 0x0210 goes out as 10 02 10 02 and the length is 2 + 4 = 6.
    const std::vector<FrameCase> cases = {
        {"transaction", [] { return std::make_shared<DualStartTransactionTask>(kH); },
         {{"START_TRANSACTION(0x0100)", {0x00, 0x15, 0x5A, 0x02, 0x00, 0x10, 0x1C}}}},
        {"state 0x0210",
         [] {
             auto t = std::make_shared<DualWriteStateTask>(kH);
             t->mState = 0x0210;
             return t;
         },
         {{"WRITE_STATE(0x0100)", {0x00, 0x15, 0x5A, 0x06, 0x00, 0x13, 0x1C, 0x10, 0x02, 0x10, 0x02}}}},
        {"state never set", [] { return std::make_shared<DualWriteStateTask>(kH); },
         {{"WRITE_STATE(0x0100)", {0x00, 0x15, 0x5A, 0x06, 0x00, 0x13, 0x1C, 0xFF, 0xFF, 0xFF, 0xFF}}}},
        {"state query", [] { return std::make_shared<DualQueryStateTask>(kH); },
         {{"QUERY_FOTA_STATE(0x0100)", {0x00, 0x15, 0x5A, 0x02, 0x00, 0x12, 0x1C}}}},
        {"commit", [] { return std::make_shared<DualCommitTask>(kH); },
         {{"COMMIT(0x0100)", {0x00, 0x15, 0x5A, 0x02, 0x00, 0x11, 0x1C}}}},
        {"battery, target 5", [] { return std::make_shared<DualGetBatteryTask>(kH); },
         {{"GET_BATTERY(0x0100)", {0x00, 0x05, 0x5A, 0x03, 0x00, 0xD6, 0x0C, 0x00}},
          {"GET_BATTERY_CLIENT(0x0100)", {0x00, 0x05, 0x5A, 0x03, 0x00, 0xD6, 0x0C, 0x01}}}},
        {"reconnect information, no device: the agent only", [] { return std::make_shared<DualQueryReconnectInfoTask>(kH); },
         {{"READ_FW_VERSION(0x0100)", {0x00, 0x05, 0x5A, 0x03, 0x00, 0x07, 0x1C, 0x00}},
          {"QUERY_FOTA_STATE(0x0100)", {0x00, 0x05, 0x5A, 0x02, 0x00, 0x12, 0x1C}}}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = c.make();
        task->genTaskCmdList();
        const auto packets = task->getTaskCmdList();
        ASSERT_EQ(packets.size(), c.frames.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i]->mName, c.frames[i].first);
            EXPECT_EQ(packets[i]->mRawPacket, c.frames[i].second);
        }
    }
    fota->mTargetDevice = 4;
    DualGetBatteryTask agentOnly(kH);
    agentOnly.genTaskCmdList();
    EXPECT_EQ(agentOnly.getTaskCmdList().size(), 1u);
}

TEST(DualTasks, TheInquiryAndTheEraseSendTheirPayloads) {
    pairRecord();
    DualVoveFotaInquiry inquiry(kH);
    Bytes out;
    inquiry.genPacket(out);
    EXPECT_EQ(inquiry.mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0x14, 0x1C, 0x00}));
    DualVoveDiffFlashPartitionErase erase(kH);
    // The byte before 0x5A is 0x15 in this frame, where the inquiry above has 0x05.
    erase.mFlags = 0x10;
    erase.mAgentAddress = 0x00084000;
    erase.mAgentLength = 4096;
    erase.genPacket(out);
    // The payload is two equal halves, agent first: one byte, the length, then the address, both
    // little-endian. 4096 becomes 00 10 00 00 and 0x00084000 becomes 00 40 08 00. The partner was
    // left unset, so its length and address are zero. With the id this makes 2 + 2 * 9 = 20, or
    // 0x14.
    EXPECT_EQ(erase.mRawPacket, (Bytes{0x00, 0x15, 0x5A, 0x14, 0x00, 0x32, 0x04, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00,
                                       0x40, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

struct TaskCase {
    std::function<std::shared_ptr<DazaruBaseTask>()> make;
    const char* name;
    int type;
    int priority;
};

TEST(DualTasks, NamesTypesAndPriorities) {
    pairRecord();
    // Commit is the one task here with priority 0; the others have 2. Reporting is off by default,
    // so a test that waits for a task's own success record has to switch it on.
    const std::vector<TaskCase> cases = {
        {[] { return std::make_shared<DualStartTransactionTask>(kH); }, "DualStartTransactionTask(0x0100)", 13, 2},
        {[] { return std::make_shared<DualWriteStateTask>(kH); }, "DualWriteStateTask(0x0100)", 7, 2},
        {[] { return std::make_shared<DualQueryStateTask>(kH); }, "DualQueryStateTask(0x0100)", 11, 2},
        {[] { return std::make_shared<DualCommitTask>(kH); }, "DualCommitTask(0x0100)", 14, 0},
        {[] { return std::make_shared<DualGetBatteryTask>(kH); }, "DualGetBatteryTask(0x0100)", 29, 2},
        {[] { return std::make_shared<DualQueryFwVersionTask>(kH); }, "DualQueryFwVersionTask(0x0100)", 1, 2},
        {[] { return std::make_shared<DualQueryReconnectInfoTask>(kH); }, "DualQueryReconnectInfoTask(0x0100)", 3, 2},
    };
    for (const TaskCase& c : cases) {
        auto task = c.make();
        EXPECT_EQ(task->mName, c.name);
        EXPECT_EQ(task->mTaskType, c.type) << c.name;
        EXPECT_EQ(task->mPriority, c.priority) << c.name;
        EXPECT_FALSE(task->mIsReportResult) << c.name;
    }
}

// ---- answer checks ----

Bytes pairInquiryBody(uint8_t agentStorage, uint32_t agentAddress, uint32_t agentLength, uint32_t partnerLength) {
    // The body takes 19 bytes: a leading byte, then storage type, address and length for each
    // earbud. The partner's storage type and address are fixed at 1 and 0x00600000.
    return cat({{0x03, agentStorage}, le32(agentAddress), le32(agentLength), {0x01}, le32(0x00600000),
                le32(partnerLength)});
}

TEST(DualTasks, TheInquiryChecksBothPartitionsAndImages) {
    auto fota = pairRecord();
    // An image may fill its partition except for one block of 4096: for 0x100000 that is 1044480
    // bytes. The two files sit exactly on this limit and one byte over it.
    const TempImage fits = TempImage::ofSize(0x100000 - 4096);
    const TempImage tooLarge = TempImage::ofSize(0x100000 - 4096 + 1);
    struct Case {
        const char* what;
        uint8_t storage;
        uint32_t address;
        uint32_t partnerLength;
        std::string agentImage;
        std::string partnerImage;
        bool accepted;
        int32_t code;
        const char* line;
    };
    // Address 0 is refused for storage 2 but accepted for storage 1. In the log lines Left is the
    // partner and Right the agent. A partner partition of 4096 would leave room for 0 bytes, and
    // there the size check is skipped.
    const std::vector<Case> cases = {
        {"storage 2 at address 0", 2, 0, 0x100000, fits.path(), fits.path(), false,
         ResultCode::WrongPartitionAddr, nullptr},
        {"storage 1 at address 0", 1, 0, 0x100000, fits.path(), fits.path(), true, -1, nullptr},
        {"the partner's image too large", 1, 0x00200000, 0x100000, fits.path(), tooLarge.path(), false,
         ResultCode::FotaBinFileSizeTooLarge, "Left Bin File Size is too large"},
        {"the agent's image too large", 1, 0x00200000, 0x100000, tooLarge.path(), fits.path(), false,
         ResultCode::FotaBinFileSizeTooLarge, "Right Bin File Size is too large"},
        {"a partner partition of 4096: no check", 1, 0x00200000, 4096, fits.path(), tooLarge.path(), true, -1,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A value that no answer here carries, so a refused address can be seen to leave the
        // record alone.
        fota->mPartitionAddress = 0xFFFF;
        fota->mFilePath = c.agentImage;
        fota->mPartnerFilePath = c.partnerImage;
        LogCapture log(1);
        DualVoveFotaInquiry inquiry(kH);
        EXPECT_EQ(inquiry.respParser(answer(0x1C14, 0x5D, 0, pairInquiryBody(c.storage, c.address, 0x100000,
                                                                              c.partnerLength))),
                  c.accepted);
        // -1 marks a case without an expected code, in which only acceptance is checked.
        if (c.code != -1) EXPECT_EQ(inquiry.mResultCode, c.code);
        if (c.line) EXPECT_EQ(log.count(c.line), 1u);
        if (c.code == ResultCode::WrongPartitionAddr) {
            EXPECT_EQ(fota->mPartitionAddress, 0xFFFFu);
        } else {
            // An image that is too large is refused only after both partitions have been stored,
            // so the record holds the answer's values even though the parser returned false.
            EXPECT_EQ(fota->mPartitionAddress, c.address);
            EXPECT_EQ(fota->mPartnerPartitionAddress, 0x00600000u);
            EXPECT_EQ(fota->mPartnerPartitionLength, c.partnerLength);
        }
    }
    Bytes shortAnswer = answer(0x1C14, 0x5D, 0, pairInquiryBody(1, 0x00200000, 0x100000, 0x100000));
    // Both partitions must be present in full; one byte less and the answer is refused for its
    // length.
    shortAnswer.pop_back();  // 25 pure bytes
    DualVoveFotaInquiry cut(kH);
    EXPECT_FALSE(cut.respParser(shortAnswer));
    EXPECT_EQ(cut.mResultCode, ResultCode::UnexpectedResponseVoveLength);
}

TEST(DualTasks, ThePairEraseChecksBothEchoedAddresses) {
    pairRecord();
    auto body = [](uint32_t agent, uint32_t partner) {
        return cat({{0x01}, le32(4096), le32(agent), {0x01}, le32(4096), le32(partner)});
    };
    DualVoveDiffFlashPartitionErase erase(kH);
    erase.mAgentAddress = 0x00200000;
    erase.mPartnerAddress = 0x00600000;
    // The agent's echo matches and the partner's is one block off, which is enough to refuse the
    // answer. The same command then accepts the right one, so a refusal does not stick.
    EXPECT_FALSE(erase.respParser(answer(0x0432, 0x5D, 0, body(0x00200000, 0x00601000))));
    EXPECT_TRUE(erase.respParser(answer(0x0432, 0x5D, 0, body(0x00200000, 0x00600000))));
    Bytes cut = answer(0x0432, 0x5D, 0, body(0x00200000, 0x00600000));
    cut.pop_back();
    EXPECT_FALSE(erase.respParser(cut));
    EXPECT_EQ(erase.mResultCode, ResultCode::UnexpectedResponseVoveLength);
}

TEST(DualTasks, TheStateAnswerStoresBothWordsBeforeTheCallback) {
    auto fota = pairRecord();
    DualQueryStateTask task(kH);
    int called = 0;
    uint32_t seenAgent = 0;
    // The callback reads the record and not an argument, so the value it sees shows whether the
    // words were stored before it was called.
    task.mCallback = [&] {
        ++called;
        seenAgent = fota->agentHistoryState;
    };
    task.genTaskCmdList();
    auto* cmd = task.getTaskCmdList().at(0).get();
    Bytes cut = answer(0x1C12, 0x5D, 0, {0x11, 0x02, 0x01});  // 10 pure bytes
    // Handed straight to the command and not to the task, so the query is still open when the
    // complete answer follows.
    EXPECT_FALSE(cmd->respParser(cut));
    EXPECT_EQ(cmd->mResultCode, ResultCode::UnexpectedResponseVoveLength);
    // Two little-endian words, agent first: 11 02 is 0x0211 and 01 01 is 0x0101.
    ASSERT_TRUE(deliver(task, *cmd, answer(0x1C12, 0x5D, 0, {0x11, 0x02, 0x01, 0x01})));
    task.getResult();
    EXPECT_EQ(fota->agentHistoryState, 0x0211u);
    EXPECT_EQ(fota->partnerHistoryState, 0x0101u);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(seenAgent, 0x0211u);
}

// ---- against the simulated pair ----

class DualSimTest : public TaskSimFixture {
protected:
    void SetUp() override {
        TaskSimFixture::SetUp();
        fota = pairRecord();
        pair->update([](sim::EarbudPairSim& p) {
            // The two versions differ so that a joined text shows which earbud each part came
            // from.
            p.agent.fwVersion = "1.0.5";
            p.partner.fwVersion = "1.0.4";
        });
    }
    // A device at handle 0x0100 (the second entry) for the partner decision.
    std::shared_ptr<DazaruBaseDevice> deviceAt0100(uint8_t target, bool partnerFlag) {
        // The registry is global. This replaces its content, and the tests that call it empty it
        // again at their end.
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        sdk.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0x0000, nullptr));
        auto device = std::make_shared<DazaruBaseDevice>(kH, nullptr);
        sdk.addEntry(nullptr, device);
        device->mTarget = target;
        device->gIsPartnerExisting = partnerFlag ? 1 : 0;
        return device;
    }
    size_t sent(uint16_t id) {
        size_t n = 0;
        // Repeats count as well, so a command that is sent once and retried three times gives 4.
        for (const auto& f : dev->commands()) n += f.cmdId() == id ? 1 : 0;
        return n;
    }
};

TEST_F(DualSimTest, ALowBatteryIsAskedAgainAtOnceThenFailsAndNoCommitGoesOut) {
    struct Case {
        const char* what;
        uint32_t target;
        uint8_t agent;
        uint8_t partner;
        size_t sends;
        const char* message;  // nullptr: the commit goes out
    };
    // A level equal to the threshold passes and one below fails. A low level is asked again three
    // times, which makes four sends. With target 5 the agent passes on its single query and the
    // partner takes four, five in all; the message names the earbud that failed.
    const std::vector<Case> cases = {
        {"agent at the threshold", 4, 50, 100, 1, nullptr},
        {"agent one below", 4, 49, 100, 4, "GET_BATTERY_INFO->GET_BATTERY(0x0100):BATTERY_LEVEL_LOW fail"},
        {"target 5, partner at 20", 5, 80, 20, 5,
         "GET_BATTERY_INFO->GET_BATTERY_CLIENT(0x0100):PARTNER_BATTERY_LEVEL_LOW fail"},
        {"target 5, both passing", 5, 80, 90, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new fixture, so sent counts start at zero. SetUp puts the target back
        // to 4, which is why the case's own target is assigned afterwards.
        TearDown();
        SetUp();
        rec.clear();
        fota->mTargetDevice = c.target;
        pair->update([&](sim::EarbudPairSim& p) {
            p.agent.battery = c.agent;
            p.partner.battery = c.partner;
        });
        int done = 0;
        auto commit = std::make_shared<DualCommitTask>(kH);
        commit->mOnCommitDone = [&] { ++done; };
        {
            // Both tasks are queued under one hold, so the commit is already waiting when the
            // battery result arrives and must be dropped by a failure.
            std::lock_guard<std::recursive_mutex> hold(control->taskMutex());
            run(std::make_shared<DualGetBatteryTask>(kH));
            run(commit);
        }
        if (c.message) {
            ASSERT_TRUE(rec.waitForCount(ctltest::Event::Api, 0x271F, EngineStatus::Fail, 1));
            const auto records = apiRecords();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].message, c.message);
        } else {
            ASSERT_TRUE(waitIdle());
            EXPECT_TRUE(apiRecords().empty());
        }
        // Waiting again after the failure gives a commit left in the queue the chance to show up
        // in the counts.
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(sent(0x0CD6), c.sends);
        EXPECT_EQ(sent(0x1C11), c.message ? 0u : 1u);
        EXPECT_EQ(done, c.message ? 0 : 1);
    }
}

TEST_F(DualSimTest, ACommitTheDeviceKeepsRefusingNamesCommitFail) {
    // The refusal stays in force for each retry, so the commit ends as a timeout, not as a
    // failure, and the done hook is never called.
    dev->failCommand(0x1C11, 0x01);
    int done = 0;
    auto commit = std::make_shared<DualCommitTask>(kH);
    commit->mOnCommitDone = [&] { ++done; };
    run(commit);
    ASSERT_TRUE(rec.waitForCount(ctltest::Event::Api, -1, EngineStatus::Timeout, 1, 20000));
    EXPECT_EQ(apiRecords().at(0).message, "COMMIT_TASK->COMMIT(0x0100):COMMIT_FAIL timeout");
    EXPECT_EQ(done, 0);
}

TEST_F(DualSimTest, VersionsOfThePair) {
    struct Case {
        const char* what;
        uint8_t target;
        bool partnerFlag;
        std::string agentText;
        size_t packets;
        const char* message;
    };
    // The partner is left out only when the target is 5 and the device has no partner flag; either
    // target 4 or the flag brings in the second query. The explicit length 5 keeps the zero byte
    // inside the string, and the reported text ends there.
    const std::vector<Case> cases = {
        {"no partner flag, target 5", 5, false, "1.0.5", 1, "1.0.5"},
        {"target 4 without the flag", 4, false, "1.0.5", 2, "1.0.5 1.0.4"},
        {"the flag, target 5", 5, true, "1.0.5", 2, "1.0.5 1.0.4"},
        {"a zero byte in the agent's text", 5, false, std::string("1.0\0.5", 5), 1, "1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        deviceAt0100(c.target, c.partnerFlag);
        pair->update([&](sim::EarbudPairSim& p) { p.agent.fwVersion = c.agentText; });
        auto task = std::make_shared<DualQueryFwVersionTask>(kH);
        // Without this the task would finish silently and there would be no record to compare.
        task->mIsReportResult = true;
        run(task);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(task->getTaskCmdList().size(), c.packets);
        const auto records = apiRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].type, 10004);
        EXPECT_EQ(records[0].status, EngineStatus::Success);
        EXPECT_EQ(records[0].message, c.message);
    }
    DazaruSdkManager::getInstance().removeAll();
}

TEST_F(DualSimTest, AVersionLengthOfZeroIsRefusedAndAskedAgain) {
    deviceAt0100(5, false);
    // An empty text makes the agent answer with length 0. That counts as no valid answer, so the
    // query goes out four times before the timeout.
    pair->update([](sim::EarbudPairSim& p) { p.agent.fwVersion.clear(); });
    auto task = std::make_shared<DualQueryFwVersionTask>(kH);
    task->mIsReportResult = true;
    run(task);
    ASSERT_TRUE(rec.waitForCount(ctltest::Event::Api, -1, EngineStatus::Timeout, 1, 20000));
    EXPECT_EQ(sent(0x1C07), 4u);
    DazaruSdkManager::getInstance().removeAll();
}

TEST_F(DualSimTest, TheReconnectInformationStoresBothStatesBeforeItsCallbackReports) {
    deviceAt0100(4, true);
    service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.state = 0x0101; });
    service->update(sim::Earbud::Partner, [](sim::SimFlash& f) { f.state = 0x0101; });
    auto task = std::make_shared<DualQueryReconnectInfoTask>(kH);
    task->mIsReportResult = true;
    uint32_t agentSeen = 0, partnerSeen = 0;
    // The callback reports a result of its own. Its record has to come ahead of the task's 10004,
    // and the states must be in the record by then.
    task->mCallback = [&] {
        agentSeen = fota->agentHistoryState;
        partnerSeen = fota->partnerHistoryState;
        BaseMessage r;
        r.type = 0x271C;
        r.status = EngineStatus::DfuSuccess;
        // The message is a fixed array; snprintf cuts a longer text and always ends it with a
        // zero.
        std::snprintf(r.message, sizeof r.message, "%s", "Commit ok");
        control->updateResult(r, kNoApiRecord);
    };
    run(task);
    ASSERT_TRUE(rec.waitForCount(ctltest::Event::Api, 10004, -100, 1));
    EXPECT_EQ(agentSeen, 0x0101u);
    EXPECT_EQ(partnerSeen, 0x0101u);
    std::vector<int> order;
    for (const auto& e : apiRecords()) order.push_back(e.type);
    EXPECT_EQ(order, (std::vector<int>{0x271C, 10004}));

    // Without a callback the states are still stored.
    fota->agentHistoryState = 0xFFFF;
    fota->partnerHistoryState = 0xFFFF;
    auto silent = std::make_shared<DualQueryReconnectInfoTask>(kH);
    run(silent);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fota->agentHistoryState, 0x0101u);
    EXPECT_EQ(fota->partnerHistoryState, 0x0101u);
    DazaruSdkManager::getInstance().removeAll();
}

}  // namespace
