// The planning of a resumable update, task by task: the start information, the image read into
// blocks with its erased-status queries and their bitmap, and the partition comparison, with
// answers crafted from the byte layouts and handed over as the engine does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/digest.h"
#include "engine/fota_data.h"
#include "fota/partition_compare.h"
#include "fota/start_info_tasks.h"
#include "fota/storage_cmds.h"
#include "tests/fota/fota_frames.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_image.h"

namespace {

using namespace fotatest;

constexpr uint16_t kHandle = 0x0100;
constexpr uint32_t kPartition = 0x00080000;

class PlanningTest : public ::testing::Test {
protected:
    void SetUp() override {
        fota = FotaDataMap::getInstance().getFotaData(kHandle);
        FotaDataMap::getInstance().clearDataLists(kHandle);
        fota->mPartitionAddress = kPartition;
        fota->mPartitionLength = 0x200000;
        fota->mAgentStorageType = 1;
        fota->mCmdRecipient = 0;
        fota->mEraseQuerySpan = 0x80000;
        fota->mPagesPerProgram = 2;
        fota->mFotaMode = 1;
        fota->mFotaStatus = 32;
        fota->mFilePath.clear();
    }

    std::vector<PartitionData*> blocks() {
        std::vector<PartitionData*> v;
        for (auto& e : fota->mPartitionDataList) v.push_back(&e.second);
        return v;
    }

    std::shared_ptr<FotaData> fota;
};

Bytes sha256(const uint8_t* data, size_t n) {
    Bytes d(32);
    Sha256 ctx;
    Sha256::update(ctx, data, static_cast<uint32_t>(n));
    Sha256::final(ctx, d.data());
    return d;
}

// ---- start information ----

TEST_F(PlanningTest, StartInformationAnnouncesTheDeviceThenAsksForThePartition) {
    fota->mFotaMode = 2;
    QueryFotaStartInfoTask task(kHandle);
    EXPECT_EQ(task.mName, "QueryFotaStartInfoTask(0x0100)");
    EXPECT_EQ(task.mTaskType, 4);
    EXPECT_EQ(task.mPriority, 2);
    task.genTaskCmdList();
    const auto packets = task.getTaskCmdList();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]->mName, "START_FOTA(0x0100)");
    EXPECT_EQ(packets[0]->mRawPacket, (Bytes{0x00, 0x15, 0x5A, 0x04, 0x00, 0x08, 0x1C, 0x01, 0x02}));
    EXPECT_EQ(packets[1]->mName, "INQUIRY_FOTA(0x0100)");
    EXPECT_EQ(packets[1]->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0x00, 0x1C, 0x00}));
    EXPECT_EQ(task.getResult()->type, -1);
    EXPECT_FALSE(task.mIsReportResult);
}

// ---- the image walk and its queries ----

struct WalkCase {
    uint64_t size;
    size_t blocks;
    std::vector<uint32_t> queryLengths;
    uint32_t programCmds;
};

TEST_F(PlanningTest, TheImageWalkGivesBlocksAndOneQueryPerWindow) {
    const std::vector<WalkCase> cases = {
        {0, 1, {4096}, 8},
        {4096, 1, {4096}, 8},
        {4097, 2, {8192}, 16},
        {524288, 128, {0x80000}, 1024},
        {1228800, 300, {524288, 524288, 180224}, 2400},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE("image of " + std::to_string(c.size) + " bytes");
        const Bytes image = TempImage::pattern(static_cast<size_t>(c.size), 3);
        const TempImage file(image);
        fota->mFilePath = file.path();
        GetPartitionErasedStatusTask task(kHandle);
        task.genTaskCmdList();

        ASSERT_EQ(fota->mPartitionDataList.size(), c.blocks);
        EXPECT_EQ(fota->mBlockCount, c.blocks);
        EXPECT_EQ(fota->mProgramCmdCount, c.programCmds);
        size_t i = 0;
        for (const auto& entry : fota->mPartitionDataList) {
            const PartitionData& b = entry.second;
            const uint32_t address = kPartition + static_cast<uint32_t>(i * 4096);
            EXPECT_EQ(b.mAddress, address);
            EXPECT_EQ(entry.first, blockKey(address));
            EXPECT_EQ(b.mLength, 4096u);
            Bytes expected(4096, 0xFF);
            const size_t from = i * 4096;
            if (from < image.size())
                std::copy(image.begin() + from, image.begin() + std::min(image.size(), from + 4096), expected.begin());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b.mData)) << "block " << i;
            EXPECT_EQ(Bytes(b.mSha256, b.mSha256 + 32), sha256(expected.data(), 4096)) << "block " << i;
            EXPECT_TRUE(b.mIsDiff);
            EXPECT_FALSE(b.mIsErased);
            ++i;
        }
        const auto packets = task.getTaskCmdList();
        ASSERT_EQ(packets.size(), c.queryLengths.size());
        uint32_t address = kPartition;
        for (size_t q = 0; q < packets.size(); ++q) {
            auto* query = dynamic_cast<VoveStorageGetPartitionErasedStatus*>(packets[q].get());
            ASSERT_TRUE(query);
            EXPECT_EQ(query->mAddress, address);
            EXPECT_EQ(query->mLength, c.queryLengths[q]);
            address += c.queryLengths[q];
        }
    }
}

TEST_F(PlanningTest, ErasedStatusQueriesAreNamedByTheirStartAndCarryTheStorageType) {
    const TempImage file(TempImage::pattern(1228800));
    fota->mFilePath = file.path();
    fota->mAgentErasedSum = 77;
    GetPartitionErasedStatusTask task(kHandle);
    EXPECT_EQ(task.mName, "GET_PARTITION_ERASE_STATUS(0x0100)");
    EXPECT_EQ(task.mTaskType, 5);
    EXPECT_EQ(task.mPriority, 0);
    task.genTaskCmdList();
    EXPECT_EQ(fota->mAgentErasedSum, 0u);
    const auto packets = task.getTaskCmdList();
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets[0]->mName, "GET_PARTITION_ERASE_STATUS_0x00000800(0x0100)");
    EXPECT_EQ(packets[1]->mName, "GET_PARTITION_ERASE_STATUS_0x00001000(0x0100)");
    EXPECT_EQ(packets[0]->mRawPacket,
              cat({{0x00, 0x15, 0x5A, 0x0C, 0x00, 0x33, 0x04, 0x01, 0x00}, le32(kPartition), le32(0x80000)}));
    EXPECT_EQ(packets[1]->mRawPacket,
              cat({{0x00, 0x15, 0x5A, 0x0C, 0x00, 0x33, 0x04, 0x01, 0x00}, le32(0x00100000), le32(0x80000)}));
}

// Answers each query of the task with the bitmap bytes for its blocks, counting n blocks per
// query as the device reports the range, and runs the task's result.
std::shared_ptr<BaseMessage> answerErasedStatus(GetPartitionErasedStatusTask& task,
                                                const std::function<Bytes(size_t query, uint32_t length)>& bitsOf) {
    const auto packets = task.getTaskCmdList();
    for (size_t q = 0; q < packets.size(); ++q) {
        auto* query = dynamic_cast<VoveStorageGetPartitionErasedStatus*>(packets[q].get());
        EXPECT_TRUE(deliver(task, *query,
                            answer(0x0433, 0x5D, 0, erasedBody(0, query->mAddress, query->mLength, bitsOf(q, query->mLength)))));
    }
    return task.getResult();
}

Bytes allSet(uint32_t length) { return Bytes((length / 4096 + 7) / 8, 0xFF); }

struct BitmapCase {
    const char* what;
    uint64_t imageSize;
    std::function<Bytes(size_t, uint32_t)> bits;
    int32_t skip;
    std::function<bool(size_t)> erased;  // the blocks that end up marked
};

std::function<bool(size_t)> only(size_t block) {
    return [block](size_t i) { return i == block; };
}
bool every(size_t) { return true; }
bool none(size_t) { return false; }

TEST_F(PlanningTest, TheBitmapMarksBlocksAndChoosesTheSkip) {
    const std::vector<BitmapCase> cases = {
        {"first byte 0x80", 8 * 4096, [](size_t, uint32_t) { return Bytes{0x80}; }, 1, only(0)},
        {"every block erased", 300 * 4096, [](size_t, uint32_t l) { return allSet(l); }, 5, every},
        {"only the first erased", 300 * 4096,
         [](size_t q, uint32_t l) {
             Bytes b((l / 4096 + 7) / 8, 0x00);
             if (q == 0) b[0] = 0x80;
             return b;
         },
         1, only(0)},
        {"first not erased, the rest erased", 300 * 4096,
         [](size_t q, uint32_t l) {
             Bytes b = allSet(l);
             if (q == 0) b[0] = 0x7F;
             return b;
         },
         12, [](size_t i) { return i != 0; }},
        {"second query marks block 128", 300 * 4096,
         [](size_t q, uint32_t l) {
             Bytes b((l / 4096 + 7) / 8, 0x00);
             if (q == 1) b[0] = 0x80;
             return b;
         },
         12, only(128)},
        // The device's count beyond its bitmap, and a bitmap beyond the list: nothing more read or marked.
        {"bitmap shorter than the count", 8 * 4096, [](size_t, uint32_t) { return Bytes{}; }, 12, none},
        {"bitmap longer than the list", 3 * 4096, [](size_t, uint32_t) { return Bytes(64, 0xFF); }, 5, every},
    };
    for (const BitmapCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const TempImage file(TempImage::pattern(static_cast<size_t>(c.imageSize)));
        fota->mFilePath = file.path();
        GetPartitionErasedStatusTask task(kHandle);
        task.genTaskCmdList();
        answerErasedStatus(task, c.bits);
        EXPECT_EQ(task.mSkipStage, c.skip);
        size_t i = 0;
        uint32_t count = 0;
        for (const auto& entry : fota->mPartitionDataList) {
            const bool expected = c.erased(i);
            EXPECT_EQ(entry.second.mIsErased, expected) << "block " << i;
            count += expected ? 1 : 0;
            ++i;
        }
        EXPECT_EQ(task.mErasedCount, count);
    }
}

TEST_F(PlanningTest, EachAppliedBitLogsTheBlocksState) {
    const TempImage file(TempImage::pattern(8 * 4096));
    fota->mFilePath = file.path();
    LogCapture log(1);
    GetPartitionErasedStatusTask task(kHandle);
    task.genTaskCmdList();
    answerErasedStatus(task, [](size_t, uint32_t) { return Bytes{0x80}; });
    EXPECT_EQ(log.count("GET_PARTITION_ERASE_STATUS(0x0100)partition 0 isErased = 1"), 1u);
    EXPECT_EQ(log.count("GET_PARTITION_ERASE_STATUS(0x0100)partition 1 isErased = 0"), 1u);
    EXPECT_EQ(log.count("GET_PARTITION_ERASE_STATUS(0x0100)partition 7 isErased = 0"), 1u);
    EXPECT_EQ(log.count("isErased"), 8u);
}

TEST_F(PlanningTest, AMissingImageStopsThePlanAndTellsTheControl) {
    LogCapture log(1);
    fota->mFilePath = TempImage::missingPath();
    fota->mBlockCount = 9;
    fota->mProgramCmdCount = 9;
    uint8_t stale[4096] = {};
    fota->mPartitionDataList.emplace_back("old", PartitionData(kPartition, stale, 4096));
    int told = 0;
    GetPartitionErasedStatusTask task(kHandle);
    task.mOnImageMissing = [&] { ++told; };
    task.genTaskCmdList();
    EXPECT_EQ(log.count("GET_PARTITION_ERASE_STATUS(0x0100)" + fota->mFilePath + " open fail."), 1u);
    EXPECT_TRUE(task.getTaskCmdList().empty());
    EXPECT_TRUE(fota->mPartitionDataList.empty());
    EXPECT_EQ(fota->mBlockCount, 0u);
    EXPECT_EQ(fota->mProgramCmdCount, 0u);
    EXPECT_EQ(fota->mFotaStatus, 7u);
    EXPECT_EQ(told, 1);
}

// ---- the comparison ----

// The device's partition as the comparison sees it: the bytes it holds, its digests of any range.
struct DeviceFlash {
    Bytes bytes;
    Bytes digest(uint32_t address, uint32_t length) const {
        const size_t from = address - kPartition;
        return sha256(bytes.data() + from, length);
    }
};

class ComparisonTest : public PlanningTest {
protected:
    // The image of n blocks as the erased-status task leaves it, block i erased when erased(i).
    void plan(size_t n, const std::function<bool(size_t)>& erased = nullptr, uint8_t seed = 5) {
        image = TempImage::pattern(n * 4096, seed);
        const TempImage file(image);
        readImageBlocks(file.path(), kPartition, fota->mPartitionDataList);
        size_t i = 0;
        for (auto& e : fota->mPartitionDataList) e.second.mIsErased = erased && erased(i++);
        flash.bytes = image;
        for (size_t b = 0; b < n; ++b)
            if (erased && erased(b)) std::fill(flash.bytes.begin() + b * 4096, flash.bytes.begin() + (b + 1) * 4096, 0xFF);
    }
    // Runs the task against the flash: every query answered with the flash's true digest.
    void run(ComparePartitionStorageTask& task) {
        task.genTaskCmdList();
        for (const auto& p : task.getTaskCmdList()) {
            auto* q = dynamic_cast<VoveGetStoragePartitionSHA256*>(p.get());
            ASSERT_TRUE(q);
            ASSERT_TRUE(deliver(task, *q,
                                answer(0x0431, 0x5D, 0, digestBody(0, q->mAddress, q->mLength, flash.digest(q->mAddress, q->mLength)))));
        }
        if (!task.getTaskCmdList().empty()) task.getResult();
    }
    std::vector<size_t> stillDiff() {
        std::vector<size_t> v;
        size_t i = 0;
        for (const auto& e : fota->mPartitionDataList) {
            if (e.second.mIsDiff) v.push_back(i);
            ++i;
        }
        return v;
    }
    Bytes image;
    DeviceFlash flash;
};

std::vector<size_t> range(size_t from, size_t to) {
    std::vector<size_t> v;
    for (size_t i = from; i < to; ++i) v.push_back(i);
    return v;
}

TEST_F(ComparisonTest, QueriesAskForTheLastNotErasedBlockThenEachGroup) {
    plan(300);
    ComparePartitionStorageTask task(kHandle);
    EXPECT_EQ(task.mName, "ComparePartitionStorageTask(0x0100)");
    EXPECT_EQ(task.mTaskType, 6);
    EXPECT_EQ(task.mPriority, 0);
    task.genTaskCmdList();
    struct Q {
        const char* name;
        uint32_t address;
        uint32_t length;
    };
    const std::vector<Q> expected = {
        {"VoveGetStoragePartitionSHA256_2_0x00B01A00(0x0100)", 0x001AB000, 4096},
        {"VoveGetStoragePartitionSHA256_1_0x00000800(0x0100)", 0x00080000, 0x40000},
        {"VoveGetStoragePartitionSHA256_1_0x00000C00(0x0100)", 0x000C0000, 0x40000},
        {"VoveGetStoragePartitionSHA256_1_0x00001000(0x0100)", 0x00100000, 0x40000},
        {"VoveGetStoragePartitionSHA256_1_0x00001400(0x0100)", 0x00140000, 0x40000},
        {"VoveGetStoragePartitionSHA256_1_0x00001800(0x0100)", 0x00180000, 0x2B000},
    };
    const auto packets = task.getTaskCmdList();
    ASSERT_EQ(packets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        auto* q = dynamic_cast<VoveGetStoragePartitionSHA256*>(packets[i].get());
        ASSERT_TRUE(q);
        EXPECT_EQ(q->mName, expected[i].name);
        EXPECT_EQ(q->mRawPacket, cat({{0x00, 0x15, 0x5A, 0x0C, 0x00, 0x31, 0x04, 0x01, 0x00}, le32(expected[i].address),
                                      le32(expected[i].length)}));
    }
    EXPECT_EQ(task.mLastPartitionData.at(0).mAddress, 0x001AB000u);
}

struct CompareCase {
    const char* what;
    size_t blocks;
    std::function<bool(size_t)> erased;
    std::function<void(DeviceFlash&)> change;  // the device's flash beside the image
    size_t queries;
    int32_t skip;
    std::vector<size_t> diff;  // blocks that keep mIsDiff
};

TEST_F(ComparisonTest, OutcomesFollowTheDevicesFlash) {
    auto block = [](size_t i) { return static_cast<size_t>(i * 4096); };
    auto spoil = [block](size_t i) {
        return [block, i](DeviceFlash& f) { f.bytes[block(i) + 100] ^= 0x01; };
    };
    const std::vector<CompareCase> cases = {
        {"only block 0 not erased, matching", 300, [](size_t i) { return i != 0; }, nullptr, 1, 2, range(1, 300)},
        {"300 blocks, all matching", 300, nullptr, nullptr, 6, 0, {}},
        {"block 63 erased, image data there", 300, [](size_t i) { return i == 63; }, nullptr, 6, 2, {63}},
        {"0-199 matching, 200-299 erased", 300, [](size_t i) { return i >= 200; }, nullptr, 5, 2, range(200, 300)},
        {"last block differs, groups match", 300, [](size_t i) { return i >= 280; }, spoil(279), 6, 12,
         range(279, 300)},
        {"a middle group differs", 300, nullptr, spoil(130), 6, 12, range(128, 300)},
        {"a group starting with an erased block", 300, [](size_t i) { return i == 64; }, nullptr, 6, 12,
         range(64, 300)},
        {"64 erased blocks before the last not erased", 300, [](size_t i) { return i >= 64 && i < 128; }, nullptr, 5,
         12, range(64, 300)},
        // The device digests blocks 0 and 1 (erased: 0xFF), the image blocks 0 and 2 (0xFF too):
        // equal, while the device's block 2 holds other bytes.
        {"a hole before a block of 0xFF", 4, [](size_t i) { return i == 1; }, nullptr, 2, 12, range(0, 4)},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        plan(c.blocks, c.erased);
        if (std::string(c.what) == "a hole before a block of 0xFF") {
            auto it = std::next(fota->mPartitionDataList.begin(), 2);
            const Bytes ff(4096, 0xFF);
            it->second = PartitionData(it->second.mAddress, ff.data(), 4096);
            std::fill(flash.bytes.begin() + block(2), flash.bytes.begin() + block(3), 0x42);
            // The fault the rule guards against: the two range digests agree.
            Bytes imageGroup(fota->mPartitionDataList.front().second.mData,
                             fota->mPartitionDataList.front().second.mData + 4096);
            imageGroup.insert(imageGroup.end(), ff.begin(), ff.end());
            ASSERT_EQ(sha256(imageGroup.data(), imageGroup.size()), flash.digest(kPartition, 8192));
        }
        if (c.change) c.change(flash);
        ComparePartitionStorageTask task(kHandle);
        run(task);
        EXPECT_EQ(task.getTaskCmdList().size(), c.queries);
        EXPECT_EQ(task.mSkipStage, c.skip);
        EXPECT_EQ(stillDiff(), c.diff);
    }
}

TEST_F(ComparisonTest, TheFirstGroupQueryOfAHoleStartsAtItsFirstNotErasedBlock) {
    plan(300, [](size_t i) { return i == 64; });
    ComparePartitionStorageTask task(kHandle);
    task.genTaskCmdList();
    const auto packets = task.getTaskCmdList();
    ASSERT_EQ(packets.size(), 6u);
    auto* second = dynamic_cast<VoveGetStoragePartitionSHA256*>(packets[2].get());
    EXPECT_EQ(second->mAddress, kPartition + 65 * 4096);
    EXPECT_EQ(second->mLength, 63u * 4096);
    auto* last = dynamic_cast<VoveGetStoragePartitionSHA256*>(packets[5].get());
    EXPECT_EQ(last->mLength, 43u * 4096);  // blocks 256 to 298
}

TEST_F(ComparisonTest, AnEmptyListOrAnErasedFirstBlockAsksNothing) {
    ComparePartitionStorageTask empty(kHandle);
    empty.genTaskCmdList();
    EXPECT_TRUE(empty.getTaskCmdList().empty());
    EXPECT_TRUE(empty.mLastPartitionData.empty());
    EXPECT_TRUE(empty.mTargetSHA256_2.empty());
    EXPECT_EQ(empty.mSkipStage, 12);

    plan(10, [](size_t i) { return i == 0; });
    ComparePartitionStorageTask erasedFirst(kHandle);
    erasedFirst.genTaskCmdList();
    EXPECT_TRUE(erasedFirst.getTaskCmdList().empty());
    EXPECT_EQ(erasedFirst.mSkipStage, 12);
}

TEST_F(ComparisonTest, LinesNameTheBlocksCompared) {
    plan(300);
    LogCapture log(1);
    ComparePartitionStorageTask task(kHandle);
    run(task);
    const std::string tag = "ComparePartitionStorageTask(0x0100)";
    for (const char* line : {"theLastNotErasedIndex=299", "compare Sha 2 mk: 0x00B01A00",
                             "mTargetSHA256_2_pd_0x00B01A00 mIsDiff=false", "compare Sha 1 mk: 0x00000800",
                             "mTargetSHA256_1_pds_0x00000800 mIsDiff=false", "agentSkipType: All_stages",
                             "clientSkipType: All_stages"})
        EXPECT_EQ(log.count(tag + line), 1u) << line;
    EXPECT_EQ(log.count("mIsDiff=true"), 0u);
}

}  // namespace
