/*
 * Exercises the process-wide store of per-handle update records and the block objects kept in
 * those records. The store creates a record on the first request for a handle and returns the same
 * shared object afterwards, also when several threads ask at once. Clearing works on that object
 * in place, so a pointer obtained earlier sees the emptied lists and reset counters, while
 * settings stay. The block tests compare the stored SHA-256 with one computed directly through the
 * digest code.
 */
#include "engine/fota_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/digest.h"

namespace {

// The store lives for the whole process, so every test uses handles of its own.

TEST(FotaDataMap, NewRecordHasTheDefaults) {
    // The defaults can be seen only on a handle that nothing has requested or changed before,
    // hence a number used nowhere else here.
    auto d = FotaDataMap::getInstance().getFotaData(0x0301);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mBlockSize, 4096u);
    EXPECT_EQ(d->mCompareSpan, 0x40000u);
    EXPECT_EQ(d->mPagesPerProgram, 2u);
    EXPECT_EQ(d->mPartitionAddress, 0xFFFFu);
    EXPECT_EQ(d->mPartitionLength, 0u);
    EXPECT_EQ(d->mPartnerPartitionAddress, 0xFFFFu);
    EXPECT_EQ(d->mPartnerPartitionLength, 0u);
    EXPECT_EQ(d->mBatteryLevelThrd, 50u);
    EXPECT_EQ(d->mEraseQuerySpan, 0x80000u);
    // Atomics cannot be copied into a braced list, so each value is loaded first. The list also
    // needs one common type, so these fields must all load as the same type.
    for (uint32_t v : {d->mAgentQueryCount.load(), d->mAgentDiffCount.load(), d->mPartnerQueryCount.load(),
                       d->mPartnerDiffCount.load(), d->mProgressCount.load(), d->mPingNoRespCount.load(),
                       d->mCounterOfReconnect.load(), d->mAgentErasedSum.load(), d->mPartnerErasedSum.load(),
                       d->mCmdRecipient.load(), d->mTargetDevice.load()})
        EXPECT_EQ(v, 0u);
    EXPECT_EQ(d->mAgentStorageType, 0xFF);
    EXPECT_EQ(d->mPartnerStorageType, 0xFF);
    EXPECT_EQ(d->historyState, 0xFFFFu);
    EXPECT_EQ(d->agentHistoryState, 0xFFFFu);
    EXPECT_EQ(d->partnerHistoryState, 0xFFFFu);
    EXPECT_EQ(d->mActingSingleAciton, 7u);
    EXPECT_EQ(d->mIsActiveMode, 1u);
    EXPECT_EQ(d->mFotaStatus, 32u);
    EXPECT_EQ(d->mFotaMode, 1u);
    EXPECT_TRUE(d->mFilePath.empty());
    EXPECT_TRUE(d->mPartnerFilePath.empty());
    EXPECT_FALSE(d->mIsDfuModeSet);
    EXPECT_EQ(d->mSkipType, 12);
    EXPECT_TRUE(d->mPartitionDataList.empty());
    EXPECT_TRUE(d->mPartnerPartitionDataList.empty());
}

TEST(FotaDataMap, OneRecordPerHandleAndNoneForFFFF) {
    FotaDataMap& map = FotaDataMap::getInstance();
    auto a = map.getFotaData(0x0302);
    a->mFotaMode = 2;
    // Compares the shared pointers themselves: a second request must return the same object, not
    // an equal copy, or changes made by one user would be lost to another.
    EXPECT_EQ(map.getFotaData(0x0302), a);
    EXPECT_EQ(map.getFotaData(0x0302)->mFotaMode, 2u);
    auto b = map.getFotaData(0x0303);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->mFotaMode, 1u);
    EXPECT_EQ(map.getFotaData(0xFFFF), nullptr);
    // Asked twice, because a first refusal that still left an entry behind would show up only on
    // the second request.
    EXPECT_EQ(map.getFotaData(0xFFFF), nullptr);
}

TEST(FotaDataMap, ConcurrentFirstRequestsForOneHandleYieldOneRecord) {
    constexpr int kThreads = 8;
    // A record is created once per handle, so each handle offers a single chance to hit the race;
    // 32 handles give 32 attempts.
    for (uint16_t handle = 0x0400; handle < 0x0420; ++handle) {
        // Holds the threads at a spin until all have been started, so that their first requests
        // fall as close together as possible.
        std::atomic<bool> go{false};
        std::array<std::shared_ptr<FotaData>, kThreads> got;
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                while (!go) std::this_thread::yield();
                // Each thread writes only its own slot, and the slots are read after the joins, so
                // the array needs no lock. The index is captured by value because the loop
                // variable moves on.
                got[i] = FotaDataMap::getInstance().getFotaData(handle);
            });
        go = true;
        for (auto& t : threads) t.join();
        // Without this check, eight null pointers would be equal to each other and pass the
        // comparison below.
        ASSERT_TRUE(got[0]);
        for (const auto& p : got) EXPECT_EQ(p, got[0]) << "handle " << handle;
        EXPECT_EQ(FotaDataMap::getInstance().getFotaData(handle), got[0]);
    }
}

TEST(FotaDataMap, ClearDataListsEmptiesListsAndResetsOnlyTheCounters) {
    FotaDataMap& map = FotaDataMap::getInstance();
    auto d = map.getFotaData(0x0304);
    uint8_t block[4096] = {};
    d->mPartitionDataList.emplace_back("0", PartitionData(0, block, 4096));
    d->mPartnerPartitionDataList.emplace_back("0", PartitionData(0, block, 4096));
    // Any non-zero value would do: it makes a counter that the clear skips stand out from one that
    // was reset.
    for (auto* counter : {&d->mProgressCount, &d->mAgentQueryCount, &d->mAgentDiffCount, &d->mPartnerQueryCount,
                          &d->mPartnerDiffCount, &d->mPingNoRespCount, &d->mCounterOfReconnect, &d->mBlockCount,
                          &d->mProgramCmdCount, &d->mPartnerBlockCount, &d->mPartnerProgramCmdCount,
                          &d->mEraseCmdCount})
        *counter = 9;
    d->mIsDfuModeSet = true;
    d->mFotaMode = 2;
    d->mBatteryLevelThrd = 30;
    d->mAgentErasedSum = 5;
    d->mCmdRecipient = 1;
    d->mFilePath = "/tmp/image.bin";

    // The record is held in d across the call, so the checks below also show that the lists are
    // cleared inside the existing record rather than by putting a new one in the store.
    map.clearDataLists(0x0304);
    EXPECT_TRUE(d->mPartitionDataList.empty());
    EXPECT_TRUE(d->mPartnerPartitionDataList.empty());
    for (auto* counter : {&d->mProgressCount, &d->mAgentQueryCount, &d->mAgentDiffCount, &d->mPartnerQueryCount,
                          &d->mPartnerDiffCount, &d->mPingNoRespCount, &d->mCounterOfReconnect, &d->mBlockCount,
                          &d->mProgramCmdCount, &d->mPartnerBlockCount, &d->mPartnerProgramCmdCount,
                          &d->mEraseCmdCount})
        EXPECT_EQ(*counter, 0u);
    EXPECT_FALSE(d->mIsDfuModeSet);
    EXPECT_EQ(d->mFotaMode, 2u);
    EXPECT_EQ(d->mBatteryLevelThrd, 30u);
    // The erased sum and the recipient are plain numbers like the counters, yet they survive a
    // clear, and a caller that wants them reset must do it itself.
    EXPECT_EQ(d->mAgentErasedSum, 5u);
    EXPECT_EQ(d->mCmdRecipient, 1u);
    EXPECT_EQ(d->mFilePath, "/tmp/image.bin");

    map.clearDataLists(0x0304);  // already empty
    map.clearDataLists(0xFFFF);  // no record: nothing to clear
    // Clearing an unknown handle must not create a record for it either.
    EXPECT_EQ(map.getFotaData(0xFFFF), nullptr);
}

TEST(PartitionData, DigestsTheImageBytesOfTheBlock) {
    uint8_t block[4096];
    for (int i = 0; i < 4096; ++i) block[i] = static_cast<uint8_t>(i * 7);
    // Hashes the first n bytes of the block to get the expected digest, independently of
    // PartitionData.
    auto digestOf = [&](uint32_t n) {
        std::array<uint8_t, 32> d{};
        Sha256 ctx;
        Sha256::update(ctx, block, n);
        Sha256::final(ctx, d.data());
        return d;
    };
    const std::array<uint8_t, 32> zero{};

    // Lengths from 0 to 4096 are accepted. 4097 would run past the block, and -1 shows that the
    // length is checked as a signed number before it is stored as unsigned.
    struct Case {
        int32_t length;
        bool stored;
    } cases[] = {{4096, true}, {100, true}, {0, true}, {4097, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        PartitionData p(0x1000, block, c.length);
        // Both flags have the same starting values whether or not the block was accepted, so they
        // cannot tell a rejected block from a stored one.
        EXPECT_TRUE(p.mIsDiff);
        EXPECT_FALSE(p.mIsErased);
        // Copied into std::array so that the digests are compared by content with a single
        // EXPECT_EQ.
        std::array<uint8_t, 32> sha;
        std::copy(std::begin(p.mSha256), std::end(p.mSha256), sha.begin());
        if (c.stored) {
            EXPECT_EQ(p.mAddress, 0x1000u);
            EXPECT_EQ(p.mLength, static_cast<uint32_t>(c.length));
            EXPECT_TRUE(std::equal(block, block + 4096, p.mData));  // the whole block is kept
            // For length 100 the digest covers 100 bytes although all 4096 are kept. Length 0 is
            // still accepted and gets the digest of no input, unlike a rejected block, whose
            // digest stays zero.
            EXPECT_EQ(sha, digestOf(static_cast<uint32_t>(c.length)));
        } else {
            // A rejected length discards the address too: 0x1000 was passed in, but 0 is stored.
            EXPECT_EQ(p.mAddress, 0u);
            EXPECT_EQ(p.mLength, 0u);
            EXPECT_TRUE(std::all_of(std::begin(p.mData), std::end(p.mData), [](uint8_t b) { return b == 0; }));
            EXPECT_EQ(sha, zero);
        }
    }
    // The 100-byte digest really covers only the image bytes.
    EXPECT_NE(digestOf(100), digestOf(4096));
}

}  // namespace
