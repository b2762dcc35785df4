// Custom-partition programming and its integrity check: the commands the two tasks build from
// an image file, and, queued on a control of the simulated device, what reaches its flash and
// the verdict the host sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "custom/custom_partition_tasks.h"
#include "engine/codes.h"
#include "engine/digest.h"
#include "engine/fota_data.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_image.h"

namespace {

using ctltest::Bytes;
using ctltest::Event;

constexpr uint16_t kTaskHandle = 0x0000;
constexpr uint32_t kPartition = 0x00100000;
constexpr uint8_t kStorage = 1;

std::shared_ptr<FotaData> freshRecord() {
    auto fota = FotaDataMap::getInstance().getFotaData(kTaskHandle);
    fota->mBlockSize = 4096;
    fota->mPagesPerProgram = 2;
    return fota;
}

CustomPartitionRequest requestFor(const std::string& path, uint32_t address = kPartition) {
    CustomPartitionRequest r;
    r.imagePath = path;
    r.partitionAddress = address;
    r.storageType = kStorage;
    r.routeType = 0;
    return r;
}

std::shared_ptr<CustomProgramTask> programTask(const CustomPartitionRequest& r) {
    auto t = std::make_shared<CustomProgramTask>(kTaskHandle);
    t->mRequest = r;
    return t;
}

std::shared_ptr<CheckMcuIntegrityTask> integrityTask(const CustomPartitionRequest& r) {
    auto t = std::make_shared<CheckMcuIntegrityTask>(kTaskHandle);
    t->mRequest = r;
    t->mIsReportResult = true;
    return t;
}

Bytes payloadOf(const BaseVovePacket& p) { return Bytes(p.mRawPacket.begin() + 7, p.mRawPacket.end()); }

std::vector<const BaseVovePacket*> commandsOf(const DazaruBaseTask& t, uint16_t id) {
    std::vector<const BaseVovePacket*> out;
    for (const auto& p : t.mTaskCmdList)
        if (p->mVoveCmdId == id) out.push_back(p.get());
    return out;
}

// Pages per page-program command, in order.
std::vector<size_t> groupSizes(const DazaruBaseTask& t) {
    std::vector<size_t> sizes;
    for (const BaseVovePacket* p : commandsOf(t, 0x0402)) sizes.push_back(payloadOf(*p).at(1));
    return sizes;
}

// An image of blocks whose listed pages hold data, the others 0xFF.
Bytes imageWithPages(size_t blocks, const std::vector<size_t>& pages) {
    Bytes b(blocks * 4096, 0xFF);
    for (size_t i : pages) b[i * 256 + 3] = static_cast<uint8_t>(i + 1);
    return b;
}

std::string sha256Text(const Bytes& data) {
    Sha256 sha;
    uint8_t digest[32];
    Sha256::update(sha, data.data(), static_cast<uint32_t>(data.size()));
    Sha256::final(sha, digest);
    std::string text = "0x";
    char hex[3];
    for (uint8_t b : digest) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
    }
    return text;
}

// ---- the commands ----

TEST(CustomPartitionTasks, EachTaskHasItsTypeNameAndPriority) {
    CustomProgramTask program(0x0102);
    CheckMcuIntegrityTask integrity(0x0102);
    EXPECT_EQ(program.mName, "CustomProgramTask(0x0102)");
    EXPECT_EQ(program.mTaskType, 9);
    EXPECT_EQ(program.mPriority, 2);
    EXPECT_FALSE(program.mIsReportResult);
    EXPECT_EQ(integrity.mName, "CheckMcuIntegrityTask(0x0102)");
    EXPECT_EQ(integrity.mTaskType, 10);
    EXPECT_EQ(integrity.mPriority, 2);
    EXPECT_EQ(integrity.mRequest.storageType, 0xFF);
    EXPECT_EQ(program.mRequest.partitionAddress, 0u);
}

TEST(CustomPartitionTasks, AnImageIsErasedBlockByBlockThenProgrammedPageByPage) {
    freshRecord();
    const Bytes data = TempImage::pattern(5000, 3);
    TempImage image(data);
    LogCapture log(0);
    auto task = programTask(requestFor(image.path()));
    task->genTaskCmdList();
    for (const char* line : {"CustomProgramTask(0x0000)binFileSize=5000", "CustomProgramTask(0x0000)4k align binFileSize=8192",
                             "CustomProgramTask(0x0000)partition data list count=2",
                             "CustomProgramTask(0x0000)pageDataList count=20"})
        EXPECT_TRUE(log.contains(line)) << line;

    ASSERT_EQ(task->mTaskCmdList.size(), 12u);
    EXPECT_EQ(task->mTaskCmdList[0]->mName, "PARTITION_ERASE_STORAGE_0x00001000(0x0000) ");
    EXPECT_EQ(payloadOf(*task->mTaskCmdList[0]), (Bytes{0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00}));
    EXPECT_EQ(task->mTaskCmdList[1]->mName, "PARTITION_ERASE_STORAGE_0x00101000(0x0000) ");
    EXPECT_EQ(payloadOf(*task->mTaskCmdList[1]), (Bytes{0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x10, 0x00}));
    EXPECT_EQ(task->mTaskCmdList[0]->mRawPacket[0], 0x00);  // route type 0

    // No flag bits on any of them: the start byte after the routing byte is a plain 0x05.
    for (const auto& c : task->mTaskCmdList) EXPECT_EQ(c->mRawPacket.at(1), 0x05) << c->mName;

    const auto programs = commandsOf(*task, 0x0402);
    ASSERT_EQ(programs.size(), 10u);
    EXPECT_EQ(programs[0]->mName, "STORAGE_PAGE_PROGRAM_0x00001000(0x0000) ");
    for (size_t c = 0; c < programs.size(); ++c) {
        SCOPED_TRACE(c);
        const Bytes p = payloadOf(*programs[c]);
        ASSERT_EQ(p.size(), 524u);
        EXPECT_EQ(p[0], 0x01);
        EXPECT_EQ(p[1], 0x02);
        for (size_t k = 0; k < 2; ++k) {
            const size_t page = c * 2 + k;
            const size_t at = 2 + k * 261;
            const uint32_t address = kPartition + static_cast<uint32_t>(page * 256);
            EXPECT_EQ(p[at], calcCrc8(p.data() + at + 5, 256));
            EXPECT_EQ(Bytes(p.begin() + at + 1, p.begin() + at + 5),
                      (Bytes{static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 24)}));
            Bytes expected(256, 0xFF);
            const size_t from = page * 256;
            std::copy(data.begin() + from, data.begin() + std::min(data.size(), from + 256), expected.begin());
            EXPECT_EQ(Bytes(p.begin() + at + 5, p.begin() + at + 261), expected) << "page " << page;
        }
    }
}

TEST(CustomPartitionTasks, PagesAreGroupedByThePagesPerCommandWithinTheCountByte) {
    struct GroupCase {
        const char* what;
        uint32_t pagesPerCommand;
        uint32_t blockSize;
        Bytes image;
        size_t erases;
        std::vector<size_t> sizes;
    };
    const Bytes five = imageWithPages(1, {0, 1, 2, 3, 9});
    const Bytes full = TempImage::pattern(2 * 4096, 5);  // 32 pages
    const std::vector<GroupCase> cases = {
        {"5 pages, 2 a command", 2, 4096, five, 1, {2, 2, 1}},
        {"0 counts as 1", 0, 4096, five, 1, {1, 1, 1, 1, 1}},
        {"1", 1, 4096, five, 1, {1, 1, 1, 1, 1}},
        {"3", 3, 4096, five, 1, {3, 2}},
        {"300 counts as 255: all pages in one", 300, 4096, full, 2, {32}},
        {"only 0xFF: erases, no page program", 2, 4096, Bytes(3 * 4096, 0xFF), 3, {}},
        {"block size 0 is 4096", 2, 0, five, 1, {2, 2, 1}},
        {"block size 8192 is 4096", 2, 8192, five, 1, {2, 2, 1}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto fota = freshRecord();
        fota->mPagesPerProgram = c.pagesPerCommand;
        fota->mBlockSize = c.blockSize;
        TempImage image(c.image);
        auto task = programTask(requestFor(image.path()));
        task->genTaskCmdList();
        EXPECT_EQ(commandsOf(*task, 0x0404).size(), c.erases);
        EXPECT_EQ(groupSizes(*task), c.sizes);
    }
    freshRecord();
}

TEST(CustomPartitionTasks, ThreeHundredPagesToACommandStopAtTheCountByte) {
    auto fota = freshRecord();
    fota->mPagesPerProgram = 300;
    TempImage image(TempImage::pattern(17 * 4096, 7));  // 272 pages
    auto task = programTask(requestFor(image.path()));
    task->genTaskCmdList();
    EXPECT_EQ(groupSizes(*task), (std::vector<size_t>{255, 17}));
    freshRecord();
}

TEST(CustomPartitionTasks, NoImageNoAddressOrNoRoomBuildsNoCommand) {
    freshRecord();
    TempImage image(TempImage::pattern(8192, 1));
    TempImage empty(Bytes{});
    struct NothingCase {
        const char* what;
        CustomPartitionRequest request;
        const char* line;
        size_t commands;
    };
    const std::vector<NothingCase> cases = {
        {"empty path", requestFor(""), "binFilepath is empty", 0},
        {"no such file", requestFor(TempImage::missingPath()), "binFileSize=0", 0},
        {"address 0", requestFor(image.path(), 0), "partitionAddr is 0", 0},
        {"end passes 0xFFFFFFFF", requestFor(image.path(), 0xFFFFF000), "4k align binFileSize=8192", 0},
        {"end at 0xFFFFFFFF", requestFor(image.path(), 0xFFFFE000), "4k align binFileSize=8192", 2 + 16},
        {"empty file: one all-0xFF block", requestFor(empty.path()), "partition data list count=1", 1},
    };
    for (const NothingCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log(0);
        auto task = programTask(c.request);
        task->genTaskCmdList();
        EXPECT_EQ(task->mTaskCmdList.size(), c.commands);
        EXPECT_TRUE(log.contains(c.line));
    }
}

TEST(CustomPartitionTasks, TheIntegrityQueryCarriesTheRangeAndTheImageDigestIsLogged) {
    freshRecord();
    const Bytes data = TempImage::pattern(5000, 3);
    TempImage image(data);
    LogCapture log(0);
    auto task = integrityTask(requestFor(image.path()));
    task->genTaskCmdList();
    ASSERT_EQ(task->mTaskCmdList.size(), 1u);
    EXPECT_EQ(task->mTaskCmdList[0]->mName, "VoveGetStoragePartitionSHA256(0x0000)");
    EXPECT_EQ(payloadOf(*task->mTaskCmdList[0]), (Bytes{0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x20, 0x00, 0x00}));
    Bytes padded = data;
    padded.resize(8192, 0xFF);
    EXPECT_TRUE(log.contains("CheckMcuIntegrityTask(0x0000)partition bin sha256=" + sha256Text(padded)));
}

// The verdict of an integrity task whose query was answered with this digest.
std::shared_ptr<BaseMessage> verdictOn(CheckMcuIntegrityTask& task, const uint8_t digest[32]) {
    auto record = std::make_shared<GetStoragePartitionSHA256Result>();
    std::memcpy(record->mSha256, digest, 32);
    task.setResults(task.mTaskCmdList.at(0)->mName, {record});
    return task.getResult();
}

TEST(CustomPartitionTasks, EachIntegrityTaskJudgesByItsOwnImage) {
    freshRecord();
    TempImage first(TempImage::pattern(4096, 1));
    TempImage second(TempImage::pattern(4096, 2));
    auto a = integrityTask(requestFor(first.path()));
    auto b = integrityTask(requestFor(second.path()));
    int calls = 0;
    a->mOnDigestEqual = [&] { ++calls; };
    // Both built before either is judged, as two devices' checks may be.
    a->genTaskCmdList();
    b->genTaskCmdList();
    uint8_t digestA[32];
    std::memcpy(digestA, a->mImageSha256, 32);
    const auto verdictA = verdictOn(*a, digestA);
    EXPECT_EQ(verdictA->type, -1);
    EXPECT_EQ(verdictA->status, EngineStatus::Success);
    EXPECT_EQ(calls, 1);
    const auto verdictB = verdictOn(*b, digestA);
    EXPECT_EQ(verdictB->type, McuUpdateResultType::IntegrityFail);
    EXPECT_EQ(verdictB->status, EngineStatus::Fail);
    EXPECT_STREQ(verdictB->message, "Check Integrity fail");
}

TEST(CustomPartitionTasks, AnEmptyOrUnreadImageOrNoRecordNeverJudgesEqual) {
    freshRecord();
    Sha256 sha;
    uint8_t emptyDigest[32];
    Sha256::final(sha, emptyDigest);
    TempImage empty(Bytes{});
    for (const std::string& path : {std::string(), TempImage::missingPath(), empty.path()}) {
        SCOPED_TRACE(path);
        auto task = integrityTask(requestFor(path));
        int calls = 0;
        task->mOnDigestEqual = [&] { ++calls; };
        task->genTaskCmdList();
        ASSERT_EQ(task->mTaskCmdList.size(), 1u);
        EXPECT_EQ(payloadOf(*task->mTaskCmdList[0]), (Bytes{0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
        // The device's digest of the empty range, and that of nothing (all zero).
        EXPECT_EQ(verdictOn(*task, emptyDigest)->type, McuUpdateResultType::IntegrityFail);
        EXPECT_EQ(verdictOn(*task, task->mImageSha256)->type, McuUpdateResultType::IntegrityFail);
        EXPECT_EQ(calls, 0);
    }
    TempImage image(TempImage::pattern(100, 4));
    auto wrapped = integrityTask(requestFor(image.path(), 0xFFFFF000));
    wrapped->genTaskCmdList();
    EXPECT_EQ(verdictOn(*wrapped, wrapped->mImageSha256)->type, -1);  // 4096 bytes end at 0xFFFFFFFF
    TempImage large(TempImage::pattern(4097, 4));
    auto past = integrityTask(requestFor(large.path(), 0xFFFFF000));
    past->genTaskCmdList();
    EXPECT_EQ(verdictOn(*past, past->mImageSha256)->type, McuUpdateResultType::IntegrityFail);

    auto unanswered = integrityTask(requestFor(image.path()));
    unanswered->genTaskCmdList();
    EXPECT_EQ(unanswered->getResult()->type, McuUpdateResultType::IntegrityFail);
}

// ---- on a control, against the simulated device's flash ----

class CustomPartitionSimTest : public ctltest::ControlSimFixture {
protected:
    CustomPartitionSimTest() : ControlSimFixture(100.0) {}
    void SetUp() override {
        ControlSimFixture::SetUp();
        control->mUpdateResultCallback = &ctltest::onUpdateResult;
        control->mApiResultCallback = &ctltest::onApiResult;
        freshRecord();
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        service = sim::addFotaService(*pair);
        // Old bytes over the partition, so that a missed erase or page shows.
        service->update(sim::Earbud::Agent, [](sim::SimFlash& f) {
            f.reset(kPartition, 0x40000);
            f.load(Bytes(0x40000, 0x5A));
        });
    }
    void TearDown() override {
        ControlSimFixture::TearDown();
        pair.reset();
    }
    // Queues both tasks of one request; the verdict's completion counts into calls.
    void runRequest(const CustomPartitionRequest& r, int& calls) {
        auto check = integrityTask(r);
        check->mOnDigestEqual = [&calls] { ++calls; };
        control->addTask(programTask(r));
        control->addTask(check);
    }
    // The integrity task's verdict: the first record that is not a notice.
    bool verdict(Event& out) {
        if (!rec.waitFor([](const std::vector<Event>& ev) {
                return std::any_of(ev.begin(), ev.end(),
                                   [](const Event& e) { return e.kind == Event::Api && e.status != EngineStatus::Notify; });
            }, 20000))
            return false;
        for (const Event& e : rec.events())
            if (e.kind == Event::Api && e.status != EngineStatus::Notify) {
                out = e;
                return true;
            }
        return false;
    }

    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::FotaService> service;
};

TEST_F(CustomPartitionSimTest, TheImageLandsInTheFlashAndEqualDigestsCallTheCompletionOnce) {
    const Bytes data = TempImage::pattern(5000, 3);
    TempImage image(data);
    LogCapture log(0);
    int calls = 0;
    runRequest(requestFor(image.path()), calls);
    Event e;
    ASSERT_TRUE(verdict(e));
    EXPECT_EQ(e.type, -1);
    EXPECT_EQ(e.status, EngineStatus::Success);
    EXPECT_EQ(e.message, "");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.contains("partition cha256 is equal"));
    Bytes padded = data;
    padded.resize(8192, 0xFF);
    const Bytes flash = service->flash(sim::Earbud::Agent).read(8192);
    EXPECT_EQ(flash, padded);
    EXPECT_EQ(service->count(0x0404), 2u);
    EXPECT_EQ(service->count(0x0402), 10u);
    EXPECT_EQ(service->count(0x0431), 1u);
}

TEST_F(CustomPartitionSimTest, ADifferentDigestFailsTheCheckWithoutTheCompletion) {
    TempImage image(TempImage::pattern(5000, 3));
    // Nothing is programmed: the device still holds its old bytes.
    auto check = integrityTask(requestFor(image.path()));
    int calls = 0;
    check->mOnDigestEqual = [&] { ++calls; };
    LogCapture log(0);
    control->addTask(check);
    Event e;
    ASSERT_TRUE(verdict(e));
    EXPECT_EQ(e.type, McuUpdateResultType::IntegrityFail);
    EXPECT_EQ(e.status, EngineStatus::Fail);
    EXPECT_EQ(e.message, "Check Integrity fail");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.contains("partition cha256 is not equal"));
}

TEST_F(CustomPartitionSimTest, WithoutAnImageBothTasksEndAndTheCheckFailsEvenOnAnEmptyRange) {
    for (const std::string& path : {std::string(), TempImage::missingPath()}) {
        SCOPED_TRACE(path);
        rec.clear();
        service->clearCalls();
        int calls = 0;
        runRequest(requestFor(path), calls);
        Event e;
        ASSERT_TRUE(verdict(e));
        EXPECT_EQ(e.type, McuUpdateResultType::IntegrityFail);
        EXPECT_EQ(e.status, EngineStatus::Fail);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(service->count(0x0404) + service->count(0x0402), 0u);
        // The device answered with the digest of an empty range.
        ASSERT_EQ(service->count(0x0431), 1u);
        EXPECT_EQ(service->calls().back().status, 0);
    }
}

TEST_F(CustomPartitionSimTest, AddressZeroSkipsProgrammingAndStillChecks) {
    service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(0, 0x40000); });
    TempImage image(TempImage::pattern(4096, 3));
    LogCapture log(0);
    int calls = 0;
    runRequest(requestFor(image.path(), 0), calls);
    Event e;
    ASSERT_TRUE(verdict(e));
    EXPECT_TRUE(log.contains("CustomProgramTask(0x0000)partitionAddr is 0"));
    EXPECT_EQ(service->count(0x0404) + service->count(0x0402), 0u);
    EXPECT_EQ(service->count(0x0431), 1u);
    EXPECT_EQ(e.type, McuUpdateResultType::IntegrityFail);  // the erased flash is not the image
}

TEST_F(CustomPartitionSimTest, AnImagePassingTheTopOfTheAddressesIsNeitherWrittenNorPassed) {
    service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(0xFFFF0000, 0x10000); });
    TempImage image(TempImage::pattern(8192, 3));
    int calls = 0;
    runRequest(requestFor(image.path(), 0xFFFFF000), calls);
    Event e;
    ASSERT_TRUE(verdict(e));
    EXPECT_EQ(e.type, McuUpdateResultType::IntegrityFail);
    EXPECT_EQ(e.status, EngineStatus::Fail);
    // Only an empty range at the address is asked for.
    ASSERT_EQ(service->count(0x0431), 1u);
    const Bytes query = service->calls().back().payload;
    EXPECT_EQ(Bytes(query.begin() + 6, query.end()), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(service->count(0x0404) + service->count(0x0402), 0u);
}

}  // namespace
