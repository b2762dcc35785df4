// The tasks that write the image and keep the device's update state: what each one is, the
// commands it builds from the block list, and, run by a control against the simulated earbud,
// what the host sees of its answers, retries and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/digest.h"
#include "engine/fota_data.h"
#include "engine/check_mmi_state_task.h"
#include "fota/flash_write_tasks.h"
#include "fota/storage_cmds.h"
#include "fota/update_tasks.h"
#include "tests/engine/control_test_support.h"
#include "tests/fota/fota_frames.h"
#include "tests/fota/task_sim_fixture.h"
#include "tests/sim/device_info_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_image.h"

namespace {

using namespace fotatest;
using ctltest::Event;
using ctltest::Recorder;

constexpr uint32_t kPartition = 0x00080000;

std::shared_ptr<FotaData> freshRecord() {
    auto fota = FotaDataMap::getInstance().getFotaData(kTaskHandle);
    FotaDataMap::getInstance().clearDataLists(kTaskHandle);
    fota->mCmdRecipient = 0;
    fota->mAgentStorageType = 1;
    fota->mPartnerStorageType = 2;
    fota->mPagesPerProgram = 2;
    fota->mFotaMode = 1;
    fota->historyState = 0xFFFF;
    return fota;
}

// A block of the image at address: data bytes from the start, the rest 0xFF.
PartitionData blockOf(uint32_t address, const Bytes& data) {
    Bytes b(4096, 0xFF);
    std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(data.size(), 4096)), b.begin());
    return PartitionData(address, b.data(), 4096);
}

void addBlock(FotaData& fota, const PartitionData& block, bool diff = true, bool erased = false) {
    fota.mPartitionDataList.emplace_back(blockKey(block.mAddress), block);
    fota.mPartitionDataList.back().second.mIsDiff = diff;
    fota.mPartitionDataList.back().second.mIsErased = erased;
}

// ---- what each task is ----

struct TaskCase {
    std::function<std::shared_ptr<DazaruBaseTask>()> make;
    const char* name;
    int type;
    int priority;
};

std::vector<TaskCase> taskCases() {
    return {
        {[] { return std::make_shared<WriteStateTask>(kTaskHandle); }, "WriteStateTask(0x0100)", 7, 2},
        {[] { return std::make_shared<StartTransactionTask>(kTaskHandle); }, "StartTransactionTask(0x0100)", 13, 2},
        {[] { return std::make_shared<CheckIntegrityTask>(kTaskHandle); }, "CheckIntegrityTask(0x0100)", 10, 0},
        {[] { return std::make_shared<QueryStateTask>(kTaskHandle); }, "QueryStateTask(0x0100)", 11, 2},
        {[] { return std::make_shared<FotaPingTask>(kTaskHandle); }, "FotaPingTask(0x0100)", 12, 0},
        {[] { return std::make_shared<QueryFwVersionTask>(kTaskHandle); }, "QueryFwVersionTask(0x0100)", 1, 2},
        {[] { return std::make_shared<CheckMmiStateTask>(kTaskHandle); }, "CheckMmiStateTask(0x0100)", 49, 0},
        {[] { return std::make_shared<CommitTask>(kTaskHandle); }, "CommitTask(0x0100)", 14, 0},
        {[] { return std::make_shared<CancelTask>(kTaskHandle); }, "CancelTask(0x0100)", 16, 0},
        {[] { return std::make_shared<DiffFlashPartitionEraseStorageTask>(kTaskHandle); },
         "DiffFlashPartitionEraseStorageTask(0x0100)", 8, 2},
        {[] { return std::make_shared<ProgramDiffFotaStorageTask>(kTaskHandle); }, "ProgramDiffFotaStorageTask(0x0100)", 9,
         2},
    };
}

TEST(UpdateTasks, EachTaskHasItsTypeNameAndPriorityAndReportsNothingByItself) {
    freshRecord();
    for (const TaskCase& c : taskCases()) {
        auto task = c.make();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(task->mName, c.name);
        EXPECT_EQ(task->mTaskType, c.type);
        EXPECT_EQ(task->mPriority, c.priority);
        EXPECT_FALSE(task->mIsReportResult);
        EXPECT_EQ(task->mSkipStage, c.type == 10 ? 8 : 12);
    }
}

struct FrameCase {
    const char* what;
    std::function<std::shared_ptr<DazaruBaseTask>()> make;
    std::vector<std::pair<std::string, Bytes>> frames;  // name, frame on route 0
};

TEST(UpdateTasks, EachTaskSendsItsCommandsWithTheirStartBytes) {
    freshRecord();
    const std::vector<FrameCase> cases = {
        {"transaction", [] { return std::make_shared<StartTransactionTask>(kTaskHandle); },
         {{"START_TRANSACTION(0x0100)", {0x00, 0x05, 0x5A, 0x02, 0x00, 0x0A, 0x1C}}}},
        {"state 0x0211",
         [] {
             auto t = std::make_shared<WriteStateTask>(kTaskHandle);
             t->mState = 0x0211;
             return t;
         },
         {{"WRITE_STATE(0x0100)", {0x00, 0x15, 0x5A, 0x04, 0x00, 0x06, 0x1C, 0x11, 0x02}}}},
        {"state 0x200",
         [] {
             auto t = std::make_shared<WriteStateTask>(kTaskHandle);
             t->mState = 0x200;
             return t;
         },
         {{"WRITE_STATE(0x0100)", {0x00, 0x15, 0x5A, 0x04, 0x00, 0x06, 0x1C, 0x00, 0x02}}}},
        {"state never set", [] { return std::make_shared<WriteStateTask>(kTaskHandle); },
         {{"WRITE_STATE(0x0100)", {0x00, 0x15, 0x5A, 0x04, 0x00, 0x06, 0x1C, 0xFF, 0xFF}}}},
        {"integrity, agent", [] { return std::make_shared<CheckIntegrityTask>(kTaskHandle); },
         {{"CHECK_INTEGRITY(0x0100)", {0x00, 0x15, 0x5A, 0x05, 0x00, 0x01, 0x1C, 0x01, 0x00, 0x01}}}},
        {"integrity, partner",
         [] {
             auto t = std::make_shared<CheckIntegrityTask>(kTaskHandle);
             t->mRole = 1;
             return t;
         },
         {{"CHECK_INTEGRITY(0x0100)", {0x00, 0x15, 0x5A, 0x05, 0x00, 0x01, 0x1C, 0x01, 0x01, 0x02}}}},
        {"state query", [] { return std::make_shared<QueryStateTask>(kTaskHandle); },
         {{"QUERY_FOTA_STATE(0x0100)", {0x00, 0x15, 0x5A, 0x02, 0x00, 0x04, 0x1C}}}},
        {"ping, agent", [] { return std::make_shared<FotaPingTask>(kTaskHandle); },
         {{"FOTA_PING(0x0100)", {0x00, 0x15, 0x5A, 0x04, 0x00, 0x1B, 0x1C, 0x01, 0x00}}}},
        {"ping, partner",
         [] {
             auto t = std::make_shared<FotaPingTask>(kTaskHandle);
             t->mRole = 1;
             return t;
         },
         {{"FOTA_PING(0x0100)", {0x00, 0x15, 0x5A, 0x04, 0x00, 0x1B, 0x1C, 0x01, 0x01}}}},
        {"version", [] { return std::make_shared<QueryFwVersionTask>(kTaskHandle); },
         {{"READ_AGENT_FW_VERSION(0x0100)", {0x00, 0x05, 0x5A, 0x03, 0x00, 0x07, 0x1C, 0x00}},
          {"QUERY_FOTA_STATE(0x0100)", {0x00, 0x05, 0x5A, 0x02, 0x00, 0x04, 0x1C}}}},
        {"commit", [] { return std::make_shared<CommitTask>(kTaskHandle); },
         {{"COMMIT(0x0100)", {0x00, 0x15, 0x5A, 0x03, 0x00, 0x02, 0x1C, 0x00}}}},
        {"cancel, agent", [] { return std::make_shared<CancelTask>(kTaskHandle); },
         {{"CANCEL(0x0100)", {0x00, 0x15, 0x5A, 0x05, 0x00, 0x03, 0x1C, 0x80, 0x01, 0x00}}}},
        {"cancel, both",
         [] {
             auto t = std::make_shared<CancelTask>(kTaskHandle);
             t->mIsBothRoles = true;
             return t;
         },
         {{"CANCEL(0x0100)", {0x00, 0x15, 0x5A, 0x05, 0x00, 0x03, 0x1C, 0x80, 0x03, 0x00}}}},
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
}

TEST(UpdateTasks, AStateWriteKeepsTheRouteOfItsMaking) {
    auto fota = freshRecord();
    WriteStateTask task(kTaskHandle);
    task.mState = 0x0201;
    fota->mCmdRecipient = 12;
    task.genTaskCmdList();
    EXPECT_EQ(task.mTaskCmdList.at(0)->mCmdRecipient, 0u);
    EXPECT_EQ(task.mTaskCmdList.at(0)->mRawPacket[0], 0x00);
    fota->mCmdRecipient = 0;
}

// ---- erase and program selection ----

struct SelectionCase {
    bool diff;
    bool erased;
    bool erase;
    bool program;
};

TEST(UpdateTasks, OnlyDifferingBlocksAreWrittenAndOnlyNotErasedOnesErased) {
    const std::vector<SelectionCase> cases = {
        {true, false, true, true}, {true, true, false, true}, {false, false, false, false}, {false, true, false, false}};
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mIsDiff " << c.diff << ", mIsErased " << c.erased);
        auto fota = freshRecord();
        addBlock(*fota, blockOf(0x00084000, TempImage::pattern(4096)), c.diff, c.erased);
        DiffFlashPartitionEraseStorageTask erase(kTaskHandle);
        erase.genTaskCmdList();
        ProgramDiffFotaStorageTask program(kTaskHandle);
        program.genTaskCmdList();
        ASSERT_EQ(erase.mTaskCmdList.size(), c.erase ? 1u : 0u);
        EXPECT_EQ(program.mTaskCmdList.size(), c.program ? 8u : 0u);
        if (c.erase) {
            EXPECT_EQ(erase.mTaskCmdList[0]->mName, "PARTITION_ERASE_STORAGE_0x00400800(0x0100)");
            EXPECT_EQ(erase.mTaskCmdList[0]->mRawPacket,
                      (Bytes{0x00, 0x15, 0x5A, 0x0B, 0x00, 0x04, 0x04, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x40, 0x08,
                             0x00}));
        }
    }
}

// ---- pages ----

struct PageRecord {
    uint32_t address;
    Bytes data;
};

// The page records a page-program frame carries, after its routing byte, header, storage type
// and count.
std::vector<PageRecord> pagesOf(const BaseVovePacket& p) {
    std::vector<PageRecord> pages;
    const Bytes& f = p.mRawPacket;
    EXPECT_EQ(f[7], 0x01);  // storage type
    const size_t n = f[8];
    EXPECT_EQ(f.size(), 9 + n * 261);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = 9 + i * 261;
        const Bytes data(f.begin() + static_cast<std::ptrdiff_t>(at + 5), f.begin() + static_cast<std::ptrdiff_t>(at + 261));
        EXPECT_EQ(f[at], calcCrc8(data.data(), 256)) << "page " << i;
        pages.push_back({uint32_t{f[at + 1]} | uint32_t{f[at + 2]} << 8 | uint32_t{f[at + 3]} << 16 |
                             uint32_t{f[at + 4]} << 24,
                         data});
    }
    return pages;
}

std::vector<size_t> commandSizes(const DazaruBaseTask& t) {
    std::vector<size_t> sizes;
    for (const auto& p : t.mTaskCmdList) sizes.push_back(p->mRawPacket.at(8));
    return sizes;
}

// A block whose pages at these indices hold data, the others 0xFF.
PartitionData blockWithPages(uint32_t address, const std::vector<size_t>& pages) {
    Bytes b(4096, 0xFF);
    for (size_t i : pages) b[i * 256 + 17] = static_cast<uint8_t>(i);
    return PartitionData(address, b.data(), 4096);
}

TEST(UpdateTasks, ProgramStepCutsPagesIntoCommands) {
    struct PageCase {
        const char* what;
        std::vector<PartitionData> blocks;
        std::vector<size_t> sizes;
        std::vector<uint32_t> firstAddresses;
    };
    const std::vector<PageCase> cases = {
        {"5 pages", {blockWithPages(0x1000, {0, 1, 2, 3, 4})}, {2, 2, 1}, {0x1000, 0x1200, 0x1400}},
        {"4 pages", {blockWithPages(0x1000, {0, 3, 7, 15})}, {2, 2}, {0x1000, 0x1700}},
        {"1 page", {blockWithPages(0x1000, {9})}, {1}, {0x1900}},
        {"all 0xFF", {blockWithPages(0x1000, {})}, {}, {}},
        {"pages of two blocks share a command", {blockWithPages(0x1000, {0, 1, 2}), blockWithPages(0x2000, {5})},
         {2, 2}, {0x1000, 0x1200}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto fota = freshRecord();
        for (const auto& b : c.blocks) addBlock(*fota, b);
        ProgramDiffFotaStorageTask task(kTaskHandle);
        task.genTaskCmdList();
        EXPECT_EQ(commandSizes(task), c.sizes);
        ASSERT_EQ(task.mTaskCmdList.size(), c.firstAddresses.size());
        for (size_t i = 0; i < c.firstAddresses.size(); ++i) {
            EXPECT_EQ(task.mTaskCmdList[i]->mName, "STORAGE_PAGE_PROGRAM_" + blockKey(c.firstAddresses[i]) + "(0x0100)");
            EXPECT_EQ(pagesOf(*task.mTaskCmdList[i]).front().address, c.firstAddresses[i]);
        }
    }
}

TEST(UpdateTasks, PagesArePaddedWith0xFFAndCarryTheirCrcAndAddress) {
    auto fota = freshRecord();
    const Bytes data = TempImage::pattern(300, 9);
    addBlock(*fota, blockOf(0x00084000, data));
    Bytes ordered(256);
    for (size_t i = 0; i < 256; ++i) ordered[i] = static_cast<uint8_t>(i);
    addBlock(*fota, blockOf(0x00085000, ordered));
    ProgramDiffFotaStorageTask task(kTaskHandle);
    task.genTaskCmdList();
    ASSERT_EQ(task.mTaskCmdList.size(), 2u);
    const auto first = pagesOf(*task.mTaskCmdList[0]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].address, 0x00084000u);
    EXPECT_EQ(first[0].data, Bytes(data.begin(), data.begin() + 256));
    EXPECT_EQ(first[1].address, 0x00084100u);
    Bytes second(data.begin() + 256, data.end());
    second.resize(256, 0xFF);
    EXPECT_EQ(first[1].data, second);
    const auto last = pagesOf(*task.mTaskCmdList[1]);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].address, 0x00085000u);
    EXPECT_EQ(task.mTaskCmdList[1]->mRawPacket[9], 0xA9);
}

TEST(UpdateTasks, PagesPerCommandOutsideItsRangeFallsBackToTwo) {
    for (uint32_t pages : {0u, 256u}) {
        SCOPED_TRACE(pages);
        auto fota = freshRecord();
        fota->mPagesPerProgram = pages;
        addBlock(*fota, blockWithPages(0x1000, {0, 1, 2}));
        LogCapture log(1);
        ProgramDiffFotaStorageTask task(kTaskHandle);
        task.genTaskCmdList();
        EXPECT_EQ(commandSizes(task), (std::vector<size_t>{2, 1}));
        bool warned = false;
        for (const auto& line : log.lines())
            if (line.second.find("warning = mPagesPerProgram") != std::string::npos) warned = line.first == 0;
        EXPECT_TRUE(warned);
    }
}

// ---- run by a control against the simulated earbud ----

class TaskSimTest : public fotatest::TaskSimFixture {
protected:
    void SetUp() override {
        TaskSimFixture::SetUp();
        fota = freshRecord();
    }
};

TEST_F(TaskSimTest, TheEnginesStartNoticesNameEachTask) {
    service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reference = f.read(64); });
    for (const TaskCase& c : taskCases()) {
        auto task = c.make();
        if (auto q = std::dynamic_pointer_cast<QueryStateTask>(task)) q->mOnStateQueried = [] {};
        if (auto commit = std::dynamic_pointer_cast<CommitTask>(task)) commit->mOnCommitDone = [] {};
        run(task);
    }
    ASSERT_TRUE(waitIdle());
    std::vector<std::string> started;
    for (const auto& e : updates(FotaResultType::TaskStart))
        if (e.message.rfind("start task ", 0) == 0) started.push_back(e.message.substr(11));
    std::vector<std::string> expected;
    for (const TaskCase& c : taskCases()) expected.push_back(c.name);
    EXPECT_EQ(started, expected);
    EXPECT_TRUE(apiRecords().empty());
}

TEST_F(TaskSimTest, AnImageWithoutDifferencesSendsNothingAndTheEngineMovesOn) {
    addBlock(*fota, blockOf(kPartition, TempImage::pattern(4096)), false);
    auto after = std::make_shared<StartTransactionTask>(kTaskHandle);
    run(std::make_shared<DiffFlashPartitionEraseStorageTask>(kTaskHandle));
    run(std::make_shared<ProgramDiffFotaStorageTask>(kTaskHandle));
    run(after);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service->count(0x0404), 0u);
    EXPECT_EQ(service->count(0x0402), 0u);
    EXPECT_EQ(service->count(0x1C0A), 1u);
}

TEST_F(TaskSimTest, TheStateQueryStoresTheWordAndHandsOver) {
    service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.state = 0x0211; });
    int handedOver = 0;
    auto task = std::make_shared<QueryStateTask>(kTaskHandle);
    task->mOnStateQueried = [&] { ++handedOver; };
    run(task);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fota->historyState, 0x0211u);
    EXPECT_EQ(handedOver, 1);
    EXPECT_TRUE(apiRecords().empty());
}

TEST_F(TaskSimTest, AStateQueryTheDeviceKeepsRefusingEndsInATimeout) {
    dev->failCommand(0x1C04, 0x01);
    int handedOver = 0;
    auto task = std::make_shared<QueryStateTask>(kTaskHandle);
    task->mOnStateQueried = [&] { ++handedOver; };
    run(task);
    ASSERT_TRUE(rec.waitForCount(Event::Api, -1, EngineStatus::Timeout, 1, 20000));
    const auto records = apiRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "QUERY_STATE_TASK->QUERY_FOTA_STATE(0x0100):ERROR_STATUS timeout");
    EXPECT_EQ(handedOver, 0);
    EXPECT_EQ(fota->historyState, 0xFFFFu);
    EXPECT_EQ(dev->commands().size(), 4u);
}

TEST_F(TaskSimTest, AStateQueryWithoutItsCallbackStillStoresTheWord) {
    service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.state = 0x0201; });
    LogCapture log(1);
    run(std::make_shared<QueryStateTask>(kTaskHandle));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fota->historyState, 0x0201u);
    bool logged = false;
    for (const auto& line : log.lines())
        if (line.second == "tag = QueryStateTask(0x0100), error = mOnStateQueried is not set") logged = line.first == 0;
    EXPECT_TRUE(logged);
}

TEST_F(TaskSimTest, AnAnsweredPingClearsTheCountOfUnansweredOnes) {
    fota->mPingNoRespCount = 3;
    run(std::make_shared<FotaPingTask>(kTaskHandle));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fota->mPingNoRespCount, 0u);
}

TEST_F(TaskSimTest, TheVersionRecordCarriesTheTextAndTheStateIsStored) {
    struct VersionCase {
        std::string text;
        std::string message;
    };
    for (const VersionCase& c : {VersionCase{"1.2.3", "1.2.3"}, VersionCase{std::string("AB\0CD", 5), "AB"}}) {
        SCOPED_TRACE(c.message);
        rec.clear();
        fota->historyState = 0xFFFF;
        pair->update([&](sim::EarbudPairSim& p) { p.agent.fwVersion = c.text; });
        service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.state = 0x0101; });
        int read = 0;
        auto task = std::make_shared<QueryFwVersionTask>(kTaskHandle);
        task->mIsReportResult = true;
        task->mOnVersionRead = [&] { ++read; };
        run(task);
        ASSERT_TRUE(waitIdle());
        const auto records = apiRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].type, FotaResultType::FwVersion);
        EXPECT_EQ(records[0].status, EngineStatus::Success);
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(fota->historyState, 0x0101u);
        EXPECT_EQ(read, 1);
    }
}

TEST_F(TaskSimTest, AVersionOfLengthZeroFailsAndWritesNoState) {
    pair->update([](sim::EarbudPairSim& p) { p.agent.fwVersion.clear(); });
    service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.state = 0x0101; });
    int read = 0;
    auto task = std::make_shared<QueryFwVersionTask>(kTaskHandle);
    task->mIsReportResult = true;
    task->mOnVersionRead = [&] { ++read; };
    run(task);
    ASSERT_TRUE(rec.waitForCount(Event::Api, -1, EngineStatus::Timeout, 1, 20000));
    EXPECT_EQ(apiRecords().at(0).message, "READ_FW_VERSION->READ_AGENT_FW_VERSION(0x0100):RESPONSE_TIMEOUT timeout");
    EXPECT_EQ(fota->historyState, 0xFFFFu);
    EXPECT_EQ(read, 0);
}

TEST_F(TaskSimTest, AnUnansweredMmiStateQueryIsNotResentAndDecidesNothing) {
    pair->mapChannel(0x00, nullptr);  // the earbud answers nothing
    int seen = 0;
    auto task = std::make_shared<CheckMmiStateTask>(kTaskHandle);
    task->mOnMmiState = [&](uint8_t) { ++seen; };
    run(task);
    ASSERT_TRUE(rec.waitForCount(Event::Api, FotaResultType::MmiState, EngineStatus::Timeout, 1, 20000));
    EXPECT_EQ(dev->commands().size(), 1u);
    EXPECT_EQ(task->mSkipStage, 12);
    EXPECT_EQ(seen, 0);
}

TEST_F(TaskSimTest, AnAcceptedCommitHandsOverAndReportsNothing) {
    int done = 0;
    auto task = std::make_shared<CommitTask>(kTaskHandle);
    task->mOnCommitDone = [&] { ++done; };
    run(task);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(apiRecords().empty());
}

TEST_F(TaskSimTest, ACommitTheDeviceKeepsRefusingNamesCommitFail) {
    dev->failCommand(0x1C02, 0x01);
    int done = 0;
    auto task = std::make_shared<CommitTask>(kTaskHandle);
    task->mOnCommitDone = [&] { ++done; };
    run(task);
    ASSERT_TRUE(rec.waitForCount(Event::Api, -1, EngineStatus::Timeout, 1, 20000));
    EXPECT_EQ(apiRecords().at(0).message, "COMMIT_TASK->COMMIT(0x0100):COMMIT_FAIL timeout");
    EXPECT_EQ(done, 0);
}

TEST_F(TaskSimTest, AnAcceptedCancelReachesBothCallbacks) {
    auto task = std::make_shared<CancelTask>(kTaskHandle);
    task->mIsReportResult = true;
    run(task);
    ASSERT_TRUE(waitIdle());
    const auto api = apiRecords();
    ASSERT_EQ(api.size(), 1u);
    EXPECT_EQ(api[0].type, FotaResultType::Cancelled);
    EXPECT_EQ(api[0].status, EngineStatus::Cancel);
    EXPECT_EQ(api[0].message, "Stopped unfinished FOTA stages");
    const auto update = updates(FotaResultType::Cancelled);
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].status, EngineStatus::Cancel);
    EXPECT_EQ(update[0].message, "Stopped unfinished FOTA stages");
}

TEST_F(TaskSimTest, ARefusedCancelNamesDeviceCancelled) {
    dev->failCommand(0x1C03, 0x01);
    auto task = std::make_shared<CancelTask>(kTaskHandle);
    task->mIsReportResult = true;
    run(task);
    ASSERT_TRUE(rec.waitForCount(Event::Api, -1, EngineStatus::Timeout, 1, 20000));
    EXPECT_EQ(apiRecords().at(0).message, "CANCEL_TASK->CANCEL(0x0100):DEVICE_CANCELLED timeout");
}

TEST_F(TaskSimTest, ErasedAndProgrammedBlocksEndUpInTheDevicesFlash) {
    const Bytes image = TempImage::pattern(3 * 4096, 4);
    service->update(sim::Earbud::Agent, [&](sim::SimFlash& f) { f.load(TempImage::pattern(3 * 4096, 8)); });
    for (size_t b = 0; b < 3; ++b)
        addBlock(*fota, blockOf(kPartition + static_cast<uint32_t>(b * 4096),
                                Bytes(image.begin() + static_cast<std::ptrdiff_t>(b * 4096),
                                      image.begin() + static_cast<std::ptrdiff_t>((b + 1) * 4096))));
    control->SLINDING_WINDOW_COUNT = 4;
    run(std::make_shared<DiffFlashPartitionEraseStorageTask>(kTaskHandle));
    run(std::make_shared<ProgramDiffFotaStorageTask>(kTaskHandle));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(apiRecords().empty());
    // A loaded machine may see a command resent after its time-out: each block is erased, and
    // each page programmed, by a command of its own.
    const auto distinct = [&](uint16_t cmdId) {
        std::set<Bytes> payloads;
        for (const auto& c : service->calls())
            if (c.cmdId == cmdId) payloads.insert(c.payload);
        return payloads.size();
    };
    EXPECT_EQ(distinct(0x0404), 3u);
    EXPECT_EQ(distinct(0x0402), 24u);
    EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(image));
}

}  // namespace
