// The earbud-pair update's planning and writing, both earbuds side by side: both images in
// blocks with their erased-status queries and the joint skip, each earbud's comparison against
// its flash and the pair's skip, the pair erase, and the programming of agent and partner;
// then the tasks in chain order against the simulated pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/device_directory.h"
#include "engine/digest.h"
#include "engine/fota_data.h"
#include "fota/storage_cmds.h"
#include "relay_fota/dual_planning_tasks.h"
#include "relay_fota/dual_tasks.h"
#include "tests/fota/fota_frames.h"
#include "tests/fota/task_sim_fixture.h"
#include "tests/sim/sim_digest.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_image.h"

namespace {

using namespace fotatest;

constexpr uint16_t kH = kTaskHandle;
constexpr uint32_t kAgentPartition = 0x00200000;
constexpr uint32_t kPartnerPartition = 0x00600000;

// Returns the one record that the map keeps for kH, so every test in the program using this handle
// shares it. The block lists are emptied and the planning inputs set again here; a test that
// changes a field not listed below must restore it itself.
std::shared_ptr<FotaData> pairRecord() {
    auto fota = FotaDataMap::getInstance().getFotaData(kH);
    FotaDataMap::getInstance().clearDataLists(kH);
    fota->mCmdRecipient = 0;
    fota->mPartitionAddress = kAgentPartition;
    fota->mPartnerPartitionAddress = kPartnerPartition;
    fota->mPartitionLength = 0x400000;
    fota->mPartnerPartitionLength = 0x400000;
    fota->mAgentStorageType = 1;
    fota->mPartnerStorageType = 1;
    // 0x80000 bytes are 128 blocks of 4096, the most that one erased-status query covers in the
    // tests below.
    fota->mEraseQuerySpan = 0x80000;
    // Two pages of 256 bytes go into one program command, so a full block of 16 pages takes eight
    // commands.
    fota->mPagesPerProgram = 2;
    fota->mFotaMode = 1;
    // The missing-image tests expect 7 afterwards, so the starting value has to be something else
    // for the change to show.
    fota->mFotaStatus = 32;
    return fota;
}

// ---- start information and the image walk ----

TEST(DualPlanning, StartInformationNamesBothEarbuds) {
    pairRecord();
    DualQueryFotaStartInfoTask task(kH);
    EXPECT_EQ(task.mName, "DualQueryFotaStartInfoTask(0x0100)");
    EXPECT_EQ(task.mPriority, 2);
    task.genTaskCmdList();
    const auto packets = task.getTaskCmdList();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]->mName, "START_FOTA(0x0100)");
    // After the leading route byte and 0x15 0x5A comes a little-endian length that counts the
    // command id and payload: 4 here, for the id 0x1C08 (sent as 08 1C) and two payload bytes.
    EXPECT_EQ(packets[0]->mRawPacket, (Bytes{0x00, 0x15, 0x5A, 0x04, 0x00, 0x08, 0x1C, 0x03, 0x01}));
    EXPECT_EQ(packets[1]->mName, "INQUIRY_FOTA(0x0100)");
    EXPECT_EQ(packets[1]->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0x14, 0x1C, 0x00}));
}

// The agent's 1048576 bytes make 256 blocks and the partner's 614400 make 150. At eight commands a
// block that gives the expected program counts, 256 * 8 = 2048 and 150 * 8 = 1200.
TEST(DualPlanning, BothImagesAreReadAndQueriedAgentFirst) {
    auto fota = pairRecord();
    const TempImage agent(TempImage::pattern(1048576, 1));
    const TempImage partner(TempImage::pattern(614400, 2));
    fota->mFilePath = agent.path();
    fota->mPartnerFilePath = partner.path();
    DualGetPartitionErasedStatusTask task(kH);
    EXPECT_EQ(task.mName, "DUAL_GET_PARTITION_ERASE_STATUS(0x0100)");
    EXPECT_EQ(task.mPriority, 2);
    task.genTaskCmdList();
    EXPECT_EQ(fota->mPartitionDataList.size(), 256u);
    EXPECT_EQ(fota->mPartnerPartitionDataList.size(), 150u);
    EXPECT_EQ(fota->mPartnerPartitionDataList.front().second.mAddress, kPartnerPartition);
    EXPECT_EQ(fota->mProgramCmdCount, 2048u);
    EXPECT_EQ(fota->mPartnerProgramCmdCount, 1200u);
    struct Q {
        const char* name;
        uint8_t role;
        uint32_t length;
    };
    // The names print an address in its byte order on the wire, so 0x00280000 appears as
    // 0x00002800. The agent's 256 blocks split into two full spans; the partner's 150 split into
    // 128 and 22, and 22 * 4096 = 90112.
    const std::vector<Q> expected = {
        {"AGENT_GET_PARTITION_ERASE_STATUS_0x00002000(0x0100)", 0, 524288},
        {"AGENT_GET_PARTITION_ERASE_STATUS_0x00002800(0x0100)", 0, 524288},
        {"CLIENT_GET_PARTITION_ERASE_STATUS_0x00006000(0x0100)", 1, 524288},
        {"CLIENT_GET_PARTITION_ERASE_STATUS_0x00006800(0x0100)", 1, 90112},
    };
    const auto packets = task.getTaskCmdList();
    ASSERT_EQ(packets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The role and length are not members of the base command, so each packet is cast; a null
        // result means the task queued some other kind of command.
        auto* q = dynamic_cast<VoveStorageGetPartitionErasedStatus*>(packets[i].get());
        ASSERT_TRUE(q);
        EXPECT_EQ(q->mName, expected[i].name);
        EXPECT_EQ(q->mRole, expected[i].role);
        EXPECT_EQ(q->mLength, expected[i].length);
    }
}

// One missing image voids the plan for both earbuds. With the agent's file present and the
// partner's absent, the agent's list must still end up empty, or later tasks would act on half a
// pair.
TEST(DualPlanning, AMissingImageOfEitherEarbudAsksNothing) {
    for (bool agentMissing : {true, false}) {
        SCOPED_TRACE(agentMissing ? "agent's" : "partner's");
        auto fota = pairRecord();
        const TempImage present(TempImage::pattern(8192));
        fota->mFilePath = agentMissing ? TempImage::missingPath() : present.path();
        fota->mPartnerFilePath = agentMissing ? present.path() : TempImage::missingPath();
        LogCapture log(1);
        int told = 0;
        DualGetPartitionErasedStatusTask task(kH);
        // The hook has to be set before the command list is generated, because that is the step
        // that opens the images and calls it.
        task.mOnImageMissing = [&] { ++told; };
        task.genTaskCmdList();
        EXPECT_TRUE(task.getTaskCmdList().empty());
        EXPECT_TRUE(fota->mPartitionDataList.empty());
        EXPECT_TRUE(fota->mPartnerPartitionDataList.empty());
        EXPECT_EQ(fota->mFotaStatus, 7u);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(log.count(" open fail."), 1u);
    }
}

// Answers the task's queries with bitmaps: role 0 from agentBits, role 1 from partnerBits (a
// function of the query's index within its role and its block count).
void answerErased(DualGetPartitionErasedStatusTask& task,
                  const std::function<Bytes(uint8_t role, size_t index, uint32_t blocks)>& bits) {
    // Each role has its own running index, so a bitmap function sees query 0, 1 and so on per
    // earbud even though both earbuds' queries share one list.
    size_t index[2] = {0, 0};
    for (const auto& p : task.getTaskCmdList()) {
        auto* q = dynamic_cast<VoveStorageGetPartitionErasedStatus*>(p.get());
        const Bytes b = bits(q->mRole, index[q->mRole]++, q->mLength / 4096);
        // A failed assertion here leaves only this helper, not the calling test, so the checks
        // after the call still run.
        ASSERT_TRUE(deliver(task, *q, answer(0x0433, 0x5D, 0, erasedBody(q->mRole, q->mAddress, q->mLength, b))));
    }
    // The bitmaps are combined into the skip stage only now, once each query has its answer.
    task.getResult();
}

// One bit stands for one block, rounded up to whole bytes: 20 blocks need 3 bytes, which leaves 4
// set bits past the last block.
Bytes ones(uint32_t blocks) { return Bytes((blocks + 7) / 8, 0xFF); }
Bytes firstOnly(uint32_t blocks) {
    Bytes b((blocks + 7) / 8, 0x00);
    // The highest bit of a byte belongs to the lowest block, so 0x80 marks block 0 alone.
    b[0] = 0x80;
    return b;
}
Bytes none(uint32_t blocks) { return Bytes((blocks + 7) / 8, 0x00); }

TEST(DualPlanning, TheJointSkipNeedsBothEarbuds) {
    struct Case {
        const char* what;
        std::function<Bytes(uint8_t, size_t, uint32_t)> bits;
        int32_t skip;
    };
    // The skip is 5 when both earbuds are erased throughout, 1 when both have at least their first
    // block erased, and 12 when one of them lacks even that. The weaker earbud decides: an agent
    // erased throughout with a partner erased only at block 0 gives 1, not 5.
    const std::vector<Case> cases = {
        {"both fully erased", [](uint8_t, size_t, uint32_t n) { return ones(n); }, 5},
        {"agent fully erased, partner's first block only",
         [](uint8_t role, size_t, uint32_t n) { return role == 0 ? ones(n) : firstOnly(n); }, 1},
        {"agent's first block erased, the partner's not",
         [](uint8_t role, size_t, uint32_t n) { return role == 0 ? firstOnly(n) : none(n); }, 12},
        {"bits beyond the list are not applied",
         [](uint8_t, size_t, uint32_t n) {
             Bytes b = ones(n);
             // Eight surplus bytes add 64 set bits after the bitmap. Applied to the list they
             // would push the counts past 20 and 12 blocks, which the bounds below would show.
             b.resize(b.size() + 8, 0xFF);
             return b;
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fota = pairRecord();
        const TempImage agent(TempImage::pattern(20 * 4096, 1));
        const TempImage partner(TempImage::pattern(12 * 4096, 2));
        fota->mFilePath = agent.path();
        fota->mPartnerFilePath = partner.path();
        DualGetPartitionErasedStatusTask task(kH);
        task.genTaskCmdList();
        answerErased(task, c.bits);
        EXPECT_EQ(task.mSkipStage, c.skip);
        EXPECT_LE(task.mAgentErasedCount, 20u);
        EXPECT_LE(task.mPartnerErasedCount, 12u);
    }
}

// Answers may come back in another order than the queries went out. The role in the answer has to
// pick the list; filing by position would give the partner's two erased blocks to the agent.
TEST(DualPlanning, AnAnswerForThePartnerFeedsThePartnersBitmapWhereverItStands) {
    auto fota = pairRecord();
    const TempImage agent(TempImage::pattern(8 * 4096, 1));
    const TempImage partner(TempImage::pattern(8 * 4096, 2));
    fota->mFilePath = agent.path();
    fota->mPartnerFilePath = partner.path();
    DualGetPartitionErasedStatusTask task(kH);
    task.genTaskCmdList();
    const auto packets = task.getTaskCmdList();
    ASSERT_EQ(packets.size(), 2u);
    // The partner's answer first, then the agent's.
    auto* p = dynamic_cast<VoveStorageGetPartitionErasedStatus*>(packets[1].get());
    auto* a = dynamic_cast<VoveStorageGetPartitionErasedStatus*>(packets[0].get());
    // 0xC0 has its top two bits set, so blocks 0 and 1 of the partner's eight count as erased,
    // while the agent's 0x00 counts none.
    ASSERT_TRUE(deliver(task, *p, answer(0x0433, 0x5D, 0, erasedBody(1, p->mAddress, p->mLength, {0xC0}))));
    ASSERT_TRUE(deliver(task, *a, answer(0x0433, 0x5D, 0, erasedBody(0, a->mAddress, a->mLength, {0x00}))));
    task.getResult();
    EXPECT_EQ(task.mAgentErasedCount, 0u);
    EXPECT_EQ(task.mPartnerErasedCount, 2u);
    EXPECT_TRUE(fota->mPartnerPartitionDataList.front().second.mIsErased);
    EXPECT_FALSE(fota->mPartitionDataList.front().second.mIsErased);
}

// ---- comparison ----

struct Earbuds {
    Bytes agentImage, partnerImage;   // what the lists hold
    Bytes agentFlash, partnerFlash;   // what the earbuds hold, from their partitions' start
    // A null predicate means that no block of that earbud is marked erased.
    std::function<bool(size_t)> agentErased = nullptr, partnerErased = nullptr;
};

// Fills the lists from the images and marks the erased blocks, as the erased-status task does.
void plan(FotaData& fota, const Earbuds& e) {
    auto fill = [](BlockList& list, const Bytes& image, uint32_t partition, const std::function<bool(size_t)>& erased) {
        const TempImage file(image);
        readImageBlocks(file.path(), partition, list);
        size_t i = 0;
        // The predicate runs once per block in list order, so i equals the block's index. With a
        // null predicate the && stops first and each flag becomes false.
        for (auto& b : list) b.second.mIsErased = erased && erased(i++);
    };
    fill(fota.mPartitionDataList, e.agentImage, kAgentPartition, e.agentErased);
    fill(fota.mPartnerPartitionDataList, e.partnerImage, kPartnerPartition, e.partnerErased);
}

// Answers every digest query with the digest of the range in the earbud's flash.
void compareAgainst(DualComparePartitionStorageTask& task, const Earbuds& e) {
    // The queries have to exist before they can be answered; generating them also computes the
    // target digests the answers are compared with.
    task.genTaskCmdList();
    for (const auto& p : task.getTaskCmdList()) {
        auto* q = dynamic_cast<VoveGetStoragePartitionSHA256*>(p.get());
        const Bytes& flash = q->mRole == 0 ? e.agentFlash : e.partnerFlash;
        // The flash buffers start at their partition's first byte, so the partition base comes off
        // the queried address. This holds only for lists planned at kAgentPartition and
        // kPartnerPartition, and the flash must reach to the end of each queried range, since
        // nothing checks it here.
        const uint32_t from = q->mAddress - (q->mRole == 0 ? kAgentPartition : kPartnerPartition);
        const auto digest = sim::sha256(flash.data() + from, q->mLength);
        ASSERT_TRUE(deliver(task, *q, answer(0x0431, 0x5D, 0,
                                             digestBody(q->mRole, q->mAddress, q->mLength, Bytes(digest.begin(), digest.end())))));
    }
    // Without any query there is no answer to evaluate, so the result is asked for only when the
    // task had something to send.
    if (!task.getTaskCmdList().empty()) task.getResult();
}

// An earbud of n blocks that holds its whole image (0), lacks the erase (2: its rest erased)
// or holds another image (12).
void earbud(int kind, size_t n, uint8_t seed, Bytes& image, Bytes& flash, std::function<bool(size_t)>& erased) {
    image = TempImage::pattern(n * 4096, seed);
    flash = image;
    if (kind == 2) {
        // From block n / 2 on the flash reads 0xFF, so for 70 blocks 0 to 34 match the image and
        // 35 to 69 are erased.
        std::fill(flash.begin() + 4096 * (n / 2), flash.end(), 0xFF);
        // The predicate outlives this call, so it captures n by value. The other two kinds leave
        // erased as the caller passed it, which is null for a fresh Earbuds.
        erased = [n](size_t i) { return i >= n / 2; };
    } else if (kind == 12) {
        // Another seed changes the content while no block is marked erased, so the comparison can
        // rest on neither matching digests nor erased blocks.
        flash = TempImage::pattern(n * 4096, static_cast<uint8_t>(seed + 50));
    }
}

TEST(DualPlanning, ThePairsSkipCombinesBothComparisons) {
    struct Case {
        int agent, partner, pair;
    };
    // The agent is weighed first. An agent at 12 makes the pair 12 whatever the partner holds. An
    // agent at 2 keeps 2 unless the partner is at 12, which gives 7. A complete agent leaves the
    // partner's state to decide: 0 gives 0, 2 gives 6 and 12 gives 4.
    const std::vector<Case> cases = {{0, 0, 0},   {0, 2, 6},   {0, 12, 4}, {2, 0, 2},   {2, 2, 2},
                                     {2, 12, 7},  {12, 0, 12}, {12, 2, 12}, {12, 12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "agent " << c.agent << ", partner " << c.partner);
        auto fota = pairRecord();
        Earbuds e;
        earbud(c.agent, 70, 1, e.agentImage, e.agentFlash, e.agentErased);
        earbud(c.partner, 70, 2, e.partnerImage, e.partnerFlash, e.partnerErased);
        plan(*fota, e);
        LogCapture log(1);
        DualComparePartitionStorageTask task(kH);
        compareAgainst(task, e);
        EXPECT_EQ(task.mSkipStage, c.pair);
        if (c.agent == 0 && c.partner == 0) {
            // Positions are stored as index plus one, so 0 means the line was never logged. The
            // partner's own skip line has to come before the one for the pair.
            size_t client = 0, skip = 0;
            const auto lines = log.lines();
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].second.find("client SKIP All_stages, mProgressRoleIndex =  CLIENT") != std::string::npos)
                    client = i + 1;
                if (lines[i].second.find("SKIP_TYPE: All_stages") != std::string::npos) skip = i + 1;
            }
            EXPECT_NE(client, 0u);
            EXPECT_GT(skip, client);
        }
    }
}

TEST(DualPlanning, QueriesGoAgentFirstEachLastBlockBeforeItsGroups) {
    auto fota = pairRecord();
    // The partner's partition lies below the agent's 0x00200000 here, so a plan sorted by address
    // would put the partner first and fail.
    fota->mPartnerPartitionAddress = 0x00080000;
    {
        const TempImage a(TempImage::pattern(300 * 4096, 1)), p(TempImage::pattern(300 * 4096, 2));
        readImageBlocks(a.path(), kAgentPartition, fota->mPartitionDataList);
        readImageBlocks(p.path(), 0x00080000, fota->mPartnerPartitionDataList);
    }
    DualComparePartitionStorageTask task(kH);
    task.genTaskCmdList();
    const auto packets = task.getTaskCmdList();
    // Six queries for each earbud: its last block and then five groups over the 300 blocks.
    ASSERT_EQ(packets.size(), 12u);
    // Block 299 starts at 0x00200000 + 299 * 4096 = 0x0032B000, printed in wire order as
    // 0x00B03200. The partner's last block, from the base 0x00080000, is at 0x001AB000 and prints
    // as 0x00B01A00.
    EXPECT_EQ(packets[0]->mName, "AGENT_VoveGetStoragePartitionSHA256_2_0x00B03200(0x0100)");
    EXPECT_EQ(packets[1]->mName, "AGENT_VoveGetStoragePartitionSHA256_1_0x00002000(0x0100)");
    EXPECT_EQ(packets[6]->mName, "CLIENT_VoveGetStoragePartitionSHA256_2_0x00B01A00(0x0100)");
    EXPECT_EQ(packets[7]->mName, "CLIENT_VoveGetStoragePartitionSHA256_1_0x00000800(0x0100)");
}

TEST(DualPlanning, AnswersForOneAddressAreFiledByRole) {
    // Both partitions at one address: only the role tells the earbuds' entries apart.
    auto fota = pairRecord();
    fota->mPartnerPartitionAddress = kAgentPartition;
    const Bytes agentImage = TempImage::pattern(4 * 4096, 1), partnerImage = TempImage::pattern(4 * 4096, 2);
    {
        const TempImage a(agentImage), p(partnerImage);
        readImageBlocks(a.path(), kAgentPartition, fota->mPartitionDataList);
        readImageBlocks(p.path(), kAgentPartition, fota->mPartnerPartitionDataList);
    }
    DualComparePartitionStorageTask task(kH);
    task.genTaskCmdList();
    // The key is the address together with the role. Keyed by address alone, the second earbud's
    // digest would collide with the first's.
    const PartitionKey agentKey{kAgentPartition, 0}, partnerKey{kAgentPartition, 1};
    // The counts are asserted before the entries are read with [], because that access would
    // quietly create an empty entry for a missing key.
    ASSERT_EQ(task.mTargetSHA256_1.count(agentKey), 1u);
    ASSERT_EQ(task.mTargetSHA256_1.count(partnerKey), 1u);
    EXPECT_NE(task.mTargetSHA256_1[agentKey], task.mTargetSHA256_1[partnerKey]);
    for (const auto& p : task.getTaskCmdList()) {
        auto* q = dynamic_cast<VoveGetStoragePartitionSHA256*>(p.get());
        const Bytes& flash = q->mRole == 0 ? agentImage : partnerImage;
        const auto digest = sim::sha256(flash.data() + (q->mAddress - kAgentPartition), q->mLength);
        ASSERT_TRUE(deliver(task, *q, answer(0x0431, 0x5D, 0,
                                             digestBody(q->mRole, q->mAddress, q->mLength, Bytes(digest.begin(), digest.end())))));
    }
    task.getResult();
    EXPECT_EQ(task.mDeviceSHA256_1[agentKey], task.mTargetSHA256_1[agentKey]);
    EXPECT_EQ(task.mDeviceSHA256_1[partnerKey], task.mTargetSHA256_1[partnerKey]);
    EXPECT_EQ(task.mSkipStage, 0);
}

// An erased first block already tells that the partner holds none of its image, so digest queries
// to it are left out. Its state still counts as 2 in the pair's skip.
TEST(DualPlanning, APartnerWhoseFirstBlockIsErasedIsNotAsked) {
    auto fota = pairRecord();
    Earbuds e;
    earbud(0, 10, 1, e.agentImage, e.agentFlash, e.agentErased);
    e.partnerImage = TempImage::pattern(10 * 4096, 2);
    e.partnerFlash = Bytes(e.partnerImage.size(), 0xFF);
    e.partnerErased = [](size_t) { return true; };
    plan(*fota, e);
    DualComparePartitionStorageTask task(kH);
    compareAgainst(task, e);
    // rfind with position 0 matches only at the start of the name, so this is a prefix test: each
    // query must be the agent's.
    for (const auto& p : task.getTaskCmdList()) EXPECT_EQ(p->mName.rfind("AGENT_", 0), 0u) << p->mName;
    EXPECT_EQ(task.mSkipStage, 6);  // agent 0, partner 2
}

// ---- erase ----

TEST(DualPlanning, ThePairEraseWalksBothListsByPosition) {
    struct Case {
        const char* what;
        std::vector<bool> agent;    // per block: to erase
        std::vector<bool> partner;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"agent at 0 and 1, partner at 1", {true, true}, {false, true},
         {"PARTITION_ERASE_STORAGE_0x00002000_0x00000000(0x0100)", "PARTITION_ERASE_STORAGE_0x00102000_0x00106000(0x0100)"}},
        {"agent 3, partner 5", {true, true, true}, {true, true, true, true, true},
         {"PARTITION_ERASE_STORAGE_0x00002000_0x00006000(0x0100)", "PARTITION_ERASE_STORAGE_0x00102000_0x00106000(0x0100)",
          "PARTITION_ERASE_STORAGE_0x00202000_0x00206000(0x0100)", "PARTITION_ERASE_STORAGE_0x00000000_0x00306000(0x0100)",
          "PARTITION_ERASE_STORAGE_0x00000000_0x00406000(0x0100)"}},
        {"nothing to erase", {false, false}, {false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fota = pairRecord();
        const Bytes data(4096, 0x11);
        for (size_t i = 0; i < c.agent.size(); ++i) {
            const uint32_t a = kAgentPartition + static_cast<uint32_t>(i * 4096);
            fota->mPartitionDataList.emplace_back(blockKey(a), PartitionData(a, data.data(), 4096));
            // The agent's blocks are ruled out by not differing and the partner's by being erased
            // already, so both reasons for leaving a block out are exercised.
            fota->mPartitionDataList.back().second.mIsDiff = c.agent[i];
        }
        for (size_t i = 0; i < c.partner.size(); ++i) {
            const uint32_t a = kPartnerPartition + static_cast<uint32_t>(i * 4096);
            fota->mPartnerPartitionDataList.emplace_back(blockKey(a), PartitionData(a, data.data(), 4096));
            fota->mPartnerPartitionDataList.back().second.mIsErased = !c.partner[i];
        }
        DualDiffFlashPartitionEraseStorageTask task(kH);
        task.genTaskCmdList();
        std::vector<std::string> names;
        for (const auto& p : task.getTaskCmdList()) names.push_back(p->mName);
        EXPECT_EQ(names, c.names);
    }
    auto fota = pairRecord();
    const Bytes data(4096, 0x11);
    // A newly built block counts as one to erase without any flag being set. The key "a" is no
    // address, so the address in the command has to come from the block itself: 0x00084000,
    // printed as 0x00400800.
    fota->mPartitionDataList.emplace_back("a", PartitionData(0x00084000, data.data(), 4096));
    DualDiffFlashPartitionEraseStorageTask alone(kH);
    alone.genTaskCmdList();
    ASSERT_EQ(alone.getTaskCmdList().size(), 1u);
    EXPECT_EQ(alone.getTaskCmdList()[0]->mName, "PARTITION_ERASE_STORAGE_0x00400800_0x00000000(0x0100)");
}

// ---- programming ----

PartitionData blockWithPages(uint32_t address, const std::vector<size_t>& pages, size_t length = 4096) {
    Bytes b(4096, 0xFF);
    // One byte that is not 0xFF is enough for a page to need programming. Page numbers stay below
    // 16, so the stored value never equals 0xFF, and page 0 is marked by 0x00.
    for (size_t i : pages) b[i * 256 + 17] = static_cast<uint8_t>(i);
    return PartitionData(address, b.data(), static_cast<int32_t>(length));
}

std::vector<size_t> sizesOf(const DazaruBaseTask& t) {
    std::vector<size_t> v;
    for (const auto& p : t.mTaskCmdList) {
        // Returns the page count of each command. In a direct frame the count is at offset 8,
        // after the route byte, sync byte, type, length, id and one payload byte; the relay
        // wrapper shifts it by 8, to offset 16.
        const Bytes& f = p->mRawPacket;
        // Route 2 frames carry the relay wrapper first.
        const size_t at = f.size() > 9 && f[5] == 0x01 && f[6] == 0x0D ? 8 : 0;
        v.push_back(f.at(at + 8));
    }
    return v;
}

TEST(DualPlanning, AgentAndPartnerProgrammingCutTheirPages) {
    auto fota = pairRecord();
    // Five pages at two per command give 2, 2 and 1.
    fota->mPartitionDataList.emplace_back("a", blockWithPages(0x00012300, {0, 1, 2, 3, 4}));
    fota->mPartnerPartitionDataList.emplace_back("p", blockWithPages(0x00012300, {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}));
    // Only the first 300 bytes of this block count, which is two pages, and the second of them is
    // blank, so one page is left to program.
    fota->mPartnerPartitionDataList.emplace_back("q", blockWithPages(0x00013300, {0}, 300));
    // The directory is shared by the whole program, so this destination is undone at the end of
    // the test. Its two values appear as the bytes 00 01 in the relay wrapper below.
    deviceDirectory().setRelayDestination(0x00, 0x01);

    AgentProgramDiffFotaStorageTask agent(kH);
    EXPECT_EQ(agent.mName, "AgentProgramDiffFotaStorageTask(0x0100)");
    agent.genTaskCmdList();
    EXPECT_EQ(sizesOf(agent), (std::vector<size_t>{2, 2, 1}));
    // The agent's command name ends in a space and the partner's does not; both are compared
    // exactly.
    EXPECT_EQ(agent.mTaskCmdList[0]->mName, "AGENT_STORAGE_PAGE_PROGRAM_0x00230100(0x0100) ");

    PartnerProgramDiffFotaStorageTask partner(kH);
    EXPECT_EQ(partner.mName, "PartnerProgramDiffFotaStorageTask(0x0100)");
    partner.genTaskCmdList();
    // 14 pages of the full block (its 4th and 8th are all 0xFF), then the short block's one.
    EXPECT_EQ(sizesOf(partner), (std::vector<size_t>{2, 2, 2, 2, 2, 2, 2, 1}));
    EXPECT_EQ(partner.mTaskCmdList[0]->mName, "CLIENT_STORAGE_PAGE_PROGRAM_0x00230100(0x0100)");
    const Bytes& f = partner.mTaskCmdList[0]->mRawPacket;
    // The inner length is the id (2), two bytes before the pages and two pages of 261: one crc
    // byte, four address bytes and 256 data bytes. That makes 526. The outer length adds its own
    // id, the destination and the inner frame's four leading bytes, 8 in all, which gives 534.
    const uint16_t inner = static_cast<uint16_t>(2 + 2 + 2 * 261);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 15),
              (Bytes{0x00, 0x15, 0x5A, static_cast<uint8_t>(inner + 8), static_cast<uint8_t>((inner + 8) >> 8), 0x01, 0x0D,
                     0x00, 0x01, 0x15, 0x5A, static_cast<uint8_t>(inner), static_cast<uint8_t>(inner >> 8), 0x02, 0x04}));

    // Three pages of one block and one of the next: the second command holds pages of both.
    fota->mPartnerPartitionDataList.clear();
    fota->mPartnerPartitionDataList.emplace_back("p", blockWithPages(0x00012000, {0, 1, 2}));
    fota->mPartnerPartitionDataList.emplace_back("q", blockWithPages(0x00013000, {0}));
    PartnerProgramDiffFotaStorageTask across(kH);
    across.genTaskCmdList();
    // Pages are packed across block boundaries, so four pages fill two commands; packing per block
    // would give 2, 1 and 1.
    EXPECT_EQ(sizesOf(across), (std::vector<size_t>{2, 2}));
    const Bytes& second = across.mTaskCmdList.at(1)->mRawPacket;
    // Relay wrapper (8) and inner header (9), then crc and address of each page.
    EXPECT_EQ(Bytes(second.begin() + 18, second.begin() + 22), (Bytes{0x00, 0x22, 0x01, 0x00}));
    // The second page's address follows one whole page entry later and is 0x00013000, while the
    // first page is the third one of the block at 0x00012000, at 0x00012200.
    EXPECT_EQ(Bytes(second.begin() + 18 + 261, second.begin() + 22 + 261), (Bytes{0x00, 0x30, 0x01, 0x00}));

    // A partner-only difference gives the agent nothing.
    fota->mPartitionDataList.front().second.mIsDiff = false;
    AgentProgramDiffFotaStorageTask none(kH);
    none.genTaskCmdList();
    EXPECT_TRUE(none.mTaskCmdList.empty());

    // Behind the dongle the partner's frame starts with its routing byte.
    fota->mCmdRecipient = 1;
    PartnerProgramDiffFotaStorageTask remote(kH);
    remote.genTaskCmdList();
    EXPECT_EQ(remote.mTaskCmdList[0]->mCmdRecipient, 3u);
    EXPECT_EQ(remote.mTaskCmdList[0]->mRawPacket[0], 0x80);
    fota->mCmdRecipient = 0;
    deviceDirectory().setRelayDestination(0x00, 0x00);
}

// 300 bytes fill page 0 and 44 bytes of page 1. Pages are always sent whole, so the other 212
// bytes of page 1 go out as 0xFF, the value of erased flash.
TEST(DualPlanning, AShortPartnerBlockIsPaddedWith0xFF) {
    auto fota = pairRecord();
    Bytes data = TempImage::pattern(300, 3);
    Bytes block(4096, 0xFF);
    std::copy(data.begin(), data.end(), block.begin());
    fota->mPartnerPartitionDataList.emplace_back("p", PartitionData(0x00600000, block.data(), 300));
    PartnerProgramDiffFotaStorageTask partner(kH);
    partner.genTaskCmdList();
    ASSERT_EQ(partner.mTaskCmdList.size(), 1u);
    const Bytes& f = partner.mTaskCmdList[0]->mRawPacket;
    ASSERT_EQ(f[16], 2);  // two pages
    // The first page entry starts at 17, behind the wrapper and inner header, and the second 261
    // bytes later at 278. Its data begins after 5 bytes of crc and address, at 283.
    const size_t second = 17 + 261;
    const Bytes page(f.begin() + static_cast<std::ptrdiff_t>(second + 5), f.begin() + static_cast<std::ptrdiff_t>(second + 261));
    Bytes expected(data.begin() + 256, data.end());
    expected.resize(256, 0xFF);
    EXPECT_EQ(page, expected);
}

// ---- against the simulated pair ----

class DualChainTest : public TaskSimFixture {
protected:
    // The record is prepared after the base fixture has been set up, and both flashes are laid out
    // from the same partition bases that it names. Each partition gets 0x100000 bytes, or 256
    // blocks, so an image used here must fit in that.
    void SetUp() override {
        TaskSimFixture::SetUp();
        fota = pairRecord();
        control->SLINDING_WINDOW_COUNT = 4;
        // The partner is reached with the destination of type 0x00 on route 0.
        pair->update([](sim::EarbudPairSim& p) { p.partnerType = 0x00; });
        deviceDirectory().setRelayDestination(0x00, 0x01);
        service->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(kAgentPartition, 0x100000); });
        service->update(sim::Earbud::Partner, [](sim::SimFlash& f) { f.reset(kPartnerPartition, 0x100000); });
    }
    void TearDown() override {
        deviceDirectory().setRelayDestination(0x00, 0x00);
        TaskSimFixture::TearDown();
    }
    void runChain() {
        // The whole chain is queued under one hold of the task mutex. The mutex is recursive, so
        // code called from this thread can lock it again.
        std::lock_guard<std::recursive_mutex> hold(control->taskMutex());
        run(std::make_shared<DualQueryFotaStartInfoTask>(kH));
        // The order matters because the tasks share the record: this one fills the block lists and
        // their erased flags, the comparison then decides which blocks differ, and the erase and
        // program tasks work from those flags.
        run(std::make_shared<DualGetPartitionErasedStatusTask>(kH));
        run(std::make_shared<DualComparePartitionStorageTask>(kH));
        run(std::make_shared<DualStartTransactionTask>(kH));
        auto w200 = std::make_shared<DualWriteStateTask>(kH);
        // The state is set before the task is queued, since its frame is built from this field and
        // an unset one goes out as 0xFFFF.
        w200->mState = 0x200;
        run(w200);
        run(std::make_shared<DualDiffFlashPartitionEraseStorageTask>(kH));
        auto w201 = std::make_shared<DualWriteStateTask>(kH);
        w201->mState = 0x201;
        run(w201);
        auto w210 = std::make_shared<DualWriteStateTask>(kH);
        w210->mState = 0x210;
        run(w210);
        run(std::make_shared<AgentProgramDiffFotaStorageTask>(kH));
        run(std::make_shared<PartnerProgramDiffFotaStorageTask>(kH));
    }
};

TEST_F(DualChainTest, AFreshPairEndsHoldingBothImagesAndASecondRunWritesNothing) {
    // The extra 100 bytes make a 41st agent block that is only partly filled, so the short-block
    // path is covered too, and the two lists differ in length.
    const Bytes agentImage = TempImage::pattern(40 * 4096 + 100, 1);
    const Bytes partnerImage = TempImage::pattern(25 * 4096, 2);
    const TempImage agent(agentImage), partner(partnerImage);
    fota->mFilePath = agent.path();
    fota->mPartnerFilePath = partner.path();
    runChain();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(apiRecords().empty());
    EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(agentImage));
    EXPECT_TRUE(service->flash(sim::Earbud::Partner).holds(partnerImage));

    // The recorded calls are dropped so that the counts below cover the second run alone. With
    // both images in place, no erase (0x0432) and no page program (0x0402) may be sent.
    service->clearCalls();
    runChain();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(apiRecords().empty());
    EXPECT_EQ(service->count(0x0432), 0u);
    EXPECT_EQ(service->count(0x0402), 0u);
}

TEST_F(DualChainTest, AMissingImageStopsAfterTheInquiry) {
    const TempImage agent(TempImage::pattern(8192, 1));
    fota->mFilePath = agent.path();
    fota->mPartnerFilePath = TempImage::missingPath();
    int told = 0;
    auto erased = std::make_shared<DualGetPartitionErasedStatusTask>(kH);
    erased->mOnImageMissing = [&] {
        ++told;
        // Clearing the control's queue keeps the comparison behind this task from running. The
        // lambda holds local variables by reference, so the test must wait for idle before it
        // returns.
        control->clearResource();
    };
    {
        std::lock_guard<std::recursive_mutex> hold(control->taskMutex());
        run(std::make_shared<DualQueryFotaStartInfoTask>(kH));
        run(erased);
        run(std::make_shared<DualComparePartitionStorageTask>(kH));
    }
    ASSERT_TRUE(waitIdle());
    std::vector<uint16_t> ids;
    for (const auto& c : service->calls()) ids.push_back(c.cmdId);
    // Only the start and inquiry commands reached the pair: no erased-status query, and no digest
    // query from the comparison queued third.
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x1C08, 0x1C14}));
    EXPECT_EQ(fota->mFotaStatus, 7u);
    EXPECT_EQ(told, 1);
}

}  // namespace
