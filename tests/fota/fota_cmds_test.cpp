// The firmware-update commands: the frames they send and the answers they accept, each in
// one table, route 0 (routing byte 0x00).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/fota_data.h"
#include "fota/fota_cmds.h"
#include "fota/storage_cmds.h"
#include "tests/fota/fota_frames.h"
#include "tests/support/temp_image.h"

namespace {

using namespace fotatest;

// Each test has handles of its own: the record store lives for the whole process.
std::shared_ptr<FotaData> freshRecord(uint16_t handle) {
    auto fota = FotaDataMap::getInstance().getFotaData(handle);
    fota->mFotaMode = 1;
    fota->mIsActiveMode = 1;
    fota->mAgentStorageType = 1;
    fota->mPartnerStorageType = 2;
    fota->mBatteryLevelThrd = 50;
    fota->mAgentErasedSum = 0;
    fota->mPartnerErasedSum = 0;
    fota->mFilePath.clear();
    return fota;
}

Bytes framed(BaseVovePacket& p) { return p.mRawPacket; }

template <class Cmd>
std::shared_ptr<Cmd> made(uint16_t handle, const std::function<void(Cmd&)>& set, uint8_t flags) {
    auto cmd = std::make_shared<Cmd>(handle);
    cmd->mFlags = flags;
    set(*cmd);
    Bytes out;
    cmd->genPacket(out);
    EXPECT_EQ(out, cmd->mRawPacket);
    return cmd;
}

struct FrameCase {
    const char* what;
    std::function<Bytes(uint16_t)> frame;
    Bytes expected;
};

PageData page(uint32_t address, uint8_t fill) {
    PageData p;
    p.mAddress = address;
    std::fill(std::begin(p.mData), std::end(p.mData), fill);
    p.mCrc = 0x5A;
    return p;
}

TEST(FotaCommandFrames, EachCommandSendsItsPayload) {
    constexpr uint16_t h = 0x0A01;
    freshRecord(h);
    const std::vector<FrameCase> cases = {
        {"erase 4096 at 0x12000, storage 1",
         [](uint16_t h) {
             return framed(*made<VoveDiffFlashPartitionEraseStorage>(h, [](auto& c) {
                 c.mAddress = 0x12000;
                 c.mLength = 4096;
             }, 0x10));
         },
         {0x00, 0x15, 0x5A, 0x0B, 0x00, 0x04, 0x04, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x01, 0x00}},
        {"state 0x0211",
         [](uint16_t h) { return framed(*made<VoveWriteState>(h, [](auto& c) { c.mState = 0x0211; }, 0x10)); },
         {0x00, 0x15, 0x5A, 0x04, 0x00, 0x06, 0x1C, 0x11, 0x02}},
        {"state 0x10200 sends its low 16 bits",
         [](uint16_t h) { return framed(*made<VoveWriteState>(h, [](auto& c) { c.mState = 0x10200; }, 0x10)); },
         {0x00, 0x15, 0x5A, 0x04, 0x00, 0x06, 0x1C, 0x00, 0x02}},
        {"cancel, agent", [](uint16_t h) { return framed(*made<VoveCancel>(h, [](auto&) {}, 0x10)); },
         {0x00, 0x15, 0x5A, 0x05, 0x00, 0x03, 0x1C, 0x80, 0x01, 0x00}},
        {"cancel, both", [](uint16_t h) { return framed(*made<VoveCancel>(h, [](auto& c) { c.mRole = 7; }, 0x10)); },
         {0x00, 0x15, 0x5A, 0x05, 0x00, 0x03, 0x1C, 0x80, 0x03, 0x00}},
        {"start, role 0, mode 1", [](uint16_t h) { return framed(*made<VoveFotaStart>(h, [](auto&) {}, 0x10)); },
         {0x00, 0x15, 0x5A, 0x04, 0x00, 0x08, 0x1C, 0x01, 0x01}},
        {"start, role 1",
         [](uint16_t h) { return framed(*made<VoveFotaStart>(h, [](auto& c) { c.mRole = 1; }, 0x10)); },
         {0x00, 0x15, 0x5A, 0x04, 0x00, 0x08, 0x1C, 0x03, 0x01}},
        {"inquiry", [](uint16_t h) { return framed(*made<VoveFotaInquiry>(h, [](auto&) {}, 0)); },
         {0x00, 0x05, 0x5A, 0x03, 0x00, 0x00, 0x1C, 0x00}},
        {"stop", [](uint16_t h) { return framed(*made<VoveStop>(h, [](auto&) {}, 0x10)); },
         {0x00, 0x15, 0x5B, 0x03, 0x00, 0x03, 0x1C, 0x00}},
        {"stop indication",
         [](uint16_t h) {
             return framed(*made<VoveStopInd>(h, [](auto& c) { c.mStopPayload = {0x00, 0x00, 0x03}; }, 0x10));
         },
         {0x00, 0x15, 0x5D, 0x05, 0x00, 0x03, 0x1C, 0x00, 0x00, 0x03}},
        {"commit", [](uint16_t h) { return framed(*made<VoveCommit>(h, [](auto&) {}, 0x10)); },
         {0x00, 0x15, 0x5A, 0x03, 0x00, 0x02, 0x1C, 0x00}},
        {"query state", [](uint16_t h) { return framed(*made<VoveFotaQueryState>(h, [](auto&) {}, 0x10)); },
         {0x00, 0x15, 0x5A, 0x02, 0x00, 0x04, 0x1C}},
        {"transaction", [](uint16_t h) { return framed(*made<VoveStartTransaction>(h, [](auto&) {}, 0)); },
         {0x00, 0x05, 0x5A, 0x02, 0x00, 0x0A, 0x1C}},
        {"ping, partner", [](uint16_t h) { return framed(*made<VoveFotaPing>(h, [](auto& c) { c.mRole = 1; }, 0x10)); },
         {0x00, 0x15, 0x5A, 0x04, 0x00, 0x1B, 0x1C, 0x01, 0x01}},
        {"integrity, partner's storage type",
         [](uint16_t h) { return framed(*made<VoveCheckIntegrity>(h, [](auto& c) { c.mRole = 1; }, 0x10)); },
         {0x00, 0x15, 0x5A, 0x05, 0x00, 0x01, 0x1C, 0x01, 0x01, 0x02}},
        {"integrity, agent's storage type",
         [](uint16_t h) { return framed(*made<VoveCheckIntegrity>(h, [](auto&) {}, 0x10)); },
         {0x00, 0x15, 0x5A, 0x05, 0x00, 0x01, 0x1C, 0x01, 0x00, 0x01}},
        {"version, partner",
         [](uint16_t h) { return framed(*made<VoveGetAgentClientVersion>(h, [](auto& c) { c.mRole = 1; }, 0)); },
         {0x00, 0x05, 0x5A, 0x03, 0x00, 0x07, 0x1C, 0x01}},
        {"battery, agent", [](uint16_t h) { return framed(*made<VoveGetBattery>(h, [](auto&) {}, 0)); },
         {0x00, 0x05, 0x5A, 0x03, 0x00, 0xD6, 0x0C, 0x00}},
        {"digest",
         [](uint16_t h) {
             return framed(*made<VoveGetStoragePartitionSHA256>(h, [](auto& c) {
                 c.mAddress = 0x001AB000;
                 c.mLength = 0x1000;
             }, 0x10));
         },
         {0x00, 0x15, 0x5A, 0x0C, 0x00, 0x31, 0x04, 0x01, 0x00, 0x00, 0xB0, 0x1A, 0x00, 0x00, 0x10, 0x00, 0x00}},
        {"erased status, partner",
         [](uint16_t h) {
             return framed(*made<VoveStorageGetPartitionErasedStatus>(h, [](auto& c) {
                 c.mRole = 1;
                 c.mStorageType = 2;
                 c.mAddress = 0x00080000;
                 c.mLength = 0x80000;
             }, 0x10));
         },
         {0x00, 0x15, 0x5A, 0x0C, 0x00, 0x33, 0x04, 0x02, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00}},
    };
    for (const FrameCase& c : cases) EXPECT_EQ(c.frame(h), c.expected) << c.what;
}

TEST(FotaCommandFrames, PageProgramCarriesEachPageOnceInItsFrame) {
    constexpr uint16_t h = 0x0A02;
    freshRecord(h);
    auto program = std::make_shared<VoveStoragePageProgram>(h);
    program->mFlags = 0x10;
    program->mPageList = {page(0x00080000, 0x11), page(0x00080100, 0x22)};
    program->mPageCount = 2;
    Bytes out;
    program->genPacket(out);
    const Bytes& f = program->mRawPacket;
    ASSERT_EQ(f.size(), 1u + 6u + 524u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 9), (Bytes{0x00, 0x15, 0x5A, 0x0E, 0x02, 0x02, 0x04, 0x01, 0x02}));
    EXPECT_EQ(Bytes(f.begin() + 9, f.begin() + 14), (Bytes{0x5A, 0x00, 0x00, 0x08, 0x00}));
    EXPECT_EQ(f[14], 0x11);
    EXPECT_EQ(Bytes(f.begin() + 270, f.begin() + 275), (Bytes{0x5A, 0x00, 0x01, 0x08, 0x00}));
    EXPECT_EQ(f.back(), 0x22);
    EXPECT_EQ(program->mFirstPageAddress, 0x00080000u);
    EXPECT_TRUE(program->mPageList.empty());
    EXPECT_TRUE(program->mPayload.empty());

    // A count beyond the list sends only the pages there are.
    auto shortList = std::make_shared<VoveStoragePageProgram>(h);
    shortList->mPageList = {page(0x1000, 0x33)};
    shortList->mPageCount = 5;
    shortList->genPacket(out);
    EXPECT_EQ(shortList->mRawPacket.size(), 1u + 6u + 2u + 261u);
    EXPECT_EQ(shortList->mRawPacket[8], 1);
}

// ---- answers ----

struct AnswerCase {
    const char* what;
    std::function<std::shared_ptr<BaseVovePacket>(uint16_t)> make;
    Bytes frame;
    bool accepted;
    bool statusOk;
    int32_t code;  // after the check; -1: not looked at
    std::function<void(BaseVovePacket&)> more = nullptr;
};

Bytes record(const BaseVovePacket& p) { return p.mResults.empty() ? Bytes{0xEE} : p.mResults[0]->mData; }

std::shared_ptr<BaseVovePacket> erase(uint16_t h) {
    auto c = std::make_shared<VoveDiffFlashPartitionEraseStorage>(h);
    c->mAddress = 0x00084000;
    c->mLength = 4096;
    return c;
}
std::shared_ptr<BaseVovePacket> program(uint16_t h) {
    auto c = std::make_shared<VoveStoragePageProgram>(h);
    c->mPageList = {page(0x00084000, 1), page(0x00084100, 2)};
    c->mPageCount = 2;
    Bytes out;
    c->genPacket(out);
    return c;
}
template <class Query>
std::shared_ptr<Query> query(uint16_t h, uint8_t role = 0) {
    auto c = std::make_shared<Query>(h);
    c->mRole = role;
    c->mAddress = 0x00080000;
    c->mLength = 0x80000;
    return c;
}

TEST(FotaCommandAnswers, EachAnswerIsCheckedAgainstItsLayout) {
    constexpr uint16_t h = 0x0A03;
    auto fota = freshRecord(h);
    const TempImage fits = TempImage::ofSize(0xFF000);
    const TempImage tooLarge = TempImage::ofSize(0xFF001);
    auto inquiry = [&](const std::string& path) {
        return [&fota, path](uint16_t h) {
            fota->mFilePath = path;
            return std::make_shared<VoveFotaInquiry>(h);
        };
    };
    auto battery = [](uint8_t role) {
        return [role](uint16_t h) {
            auto c = std::make_shared<VoveGetBattery>(h);
            c->mRole = role;
            return c;
        };
    };
    const uint16_t kInquiry = 0x1C00, kBattery = 0x0CD6, kVersion = 0x1C07, kState = 0x1C04, kIntegrity = 0x1C01;
    const std::vector<AnswerCase> cases = {
        {"inquiry, image of partition - 4096", inquiry(fits.path()),
         answer(kInquiry, 0x5B, 0, inquiryBody(1, 0x00080000, 0x100000)), true, true, -1,
         [&](BaseVovePacket&) {
             EXPECT_EQ(fota->mPartitionAddress, 0x00080000u);
             EXPECT_EQ(fota->mPartitionLength, 0x100000u);
             EXPECT_EQ(fota->mAgentStorageType, 1);
         }},
        {"inquiry, one byte more", inquiry(tooLarge.path()),
         answer(kInquiry, 0x5B, 0, inquiryBody(1, 0x00080000, 0x100000)), false, false,
         ResultCode::FotaBinFileSizeTooLarge},
        {"inquiry, partition of 4096: no check", inquiry(tooLarge.path()),
         answer(kInquiry, 0x5B, 0, inquiryBody(1, 0x00080000, 4096)), true, true, -1},
        {"inquiry, missing image counts as 0 bytes", inquiry(TempImage::missingPath()),
         answer(kInquiry, 0x5B, 0, inquiryBody(1, 0x00080000, 8192)), true, true, -1},
        {"battery at the threshold", battery(0), answer(kBattery, 0x5D, 0, {0x00, 50}), true, true, -1,
         [](BaseVovePacket& p) {
             EXPECT_EQ(record(p), Bytes{50});
             EXPECT_EQ(p.mResultType, -1);
         }},
        {"battery below, agent", battery(0), answer(kBattery, 0x5D, 0, {0x00, 49}), true, false,
         ResultCode::BatteryLevelLow, [](BaseVovePacket& p) {
             EXPECT_TRUE(p.mResults.empty());
             EXPECT_EQ(p.mResultType, FotaResultType::BatteryLow);
         }},
        {"battery below, partner", battery(1), answer(kBattery, 0x5D, 0, {0x01, 49}), true, false,
         ResultCode::PartnerBatteryLevelLow},
        {"version text", [](uint16_t h) { return std::make_shared<VoveGetAgentClientVersion>(h); },
         answer(kVersion, 0x5D, 0, {0x00, 5, '1', '.', '2', '.', '3'}), true, true, -1,
         [](BaseVovePacket& p) { EXPECT_EQ(record(p), (Bytes{'1', '.', '2', '.', '3'})); }},
        {"version length 0", [](uint16_t h) { return std::make_shared<VoveGetAgentClientVersion>(h); },
         answer(kVersion, 0x5D, 0, {0x00, 0}), false, true, -1},
        {"version text shorter than its length",
         [](uint16_t h) { return std::make_shared<VoveGetAgentClientVersion>(h); },
         answer(kVersion, 0x5D, 0, {0x00, 5, '1', '.', '2', '.'}), false, true,
         ResultCode::UnexpectedResponseVoveLength},
        {"state word", [](uint16_t h) { return std::make_shared<VoveFotaQueryState>(h); },
         answer(kState, 0x5B, 0, {0x11, 0x02}), true, true, -1,
         [](BaseVovePacket& p) { EXPECT_EQ(record(p), (Bytes{0x11, 0x02})); }},
        {"state query refused", [](uint16_t h) { return std::make_shared<VoveFotaQueryState>(h); },
         answer(kState, 0x5B, 1, {0x11, 0x02}), false, false, ResultCode::ErrorStatus},
        {"integrity", [](uint16_t h) { return std::make_shared<VoveCheckIntegrity>(h); },
         answer(kIntegrity, 0x5D, 0, {0x01, 0x00, 0x01}), true, true, -1,
         [](BaseVovePacket& p) { EXPECT_EQ(record(p), Bytes{0x00}); }},
        {"commit refused", [](uint16_t h) { return std::make_shared<VoveCommit>(h); },
         answer(0x1C02, 0x5B, 1, {}), false, false, ResultCode::CommitFail},
        {"cancel refused", [](uint16_t h) { return std::make_shared<VoveCancel>(h); },
         answer(0x1C03, 0x5B, 1, {}), false, false, ResultCode::DeviceCancelled},
        {"erase, address right", erase, answer(0x0404, 0x5D, 0, cat({{0x01}, le32(4096), le32(0x00084000)})), true,
         true, -1},
        {"erase, address wrong", erase, answer(0x0404, 0x5D, 0, cat({{0x01}, le32(4096), le32(0x00085000)})), false,
         true, -1},
        {"program, first address right", program,
         answer(0x0402, 0x5B, 0, cat({{0x01, 0x02}, le32(0x00084000), le32(0x00084100)})), true, true, -1},
        {"program, only the first address wrong", program,
         answer(0x0402, 0x5B, 0, cat({{0x01, 0x02}, le32(0x00084100), le32(0x00084100)})), false, true, -1},
        {"digest, address right, any role byte", [](uint16_t h) { return query<VoveGetStoragePartitionSHA256>(h); },
         answer(0x0431, 0x5D, 0, digestBody(5, 0x00080000, 0x80000, Bytes(32, 0xAB))), true, true, -1,
         [](BaseVovePacket& p) {
             ASSERT_EQ(p.mResults.size(), 1u);
             auto* r = dynamic_cast<GetStoragePartitionSHA256Result*>(p.mResults[0].get());
             ASSERT_TRUE(r);
             EXPECT_EQ(r->mAddress, 0x00080000u);
             EXPECT_EQ(r->mRole, 0);
             EXPECT_EQ(Bytes(r->mSha256, r->mSha256 + 32), Bytes(32, 0xAB));
         }},
        {"digest, address wrong", [](uint16_t h) { return query<VoveGetStoragePartitionSHA256>(h); },
         answer(0x0431, 0x5D, 0, digestBody(0, 0x00081000, 0x80000, Bytes(32, 0xAB))), false, true, -1},
        {"erased status, address wrong",
         [](uint16_t h) { return query<VoveStorageGetPartitionErasedStatus>(h); },
         answer(0x0433, 0x5D, 0, erasedBody(0, 0x00081000, 0x80000, {0x80})), false, true, -1},
        {"erased status, the other earbud's role",
         [](uint16_t h) { return query<VoveStorageGetPartitionErasedStatus>(h); },
         answer(0x0433, 0x5D, 0, erasedBody(1, 0x00080000, 0x80000, {0x80})), false, true, -1},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<BaseVovePacket> p = c.make(h);
        EXPECT_EQ(p->respParser(c.frame), c.accepted);
        EXPECT_EQ(p->mCmdStatus, c.statusOk);
        if (c.code != -1) EXPECT_EQ(p->mResultCode, c.code);
        if (c.more) c.more(*p);
    }
}

struct LayoutCase {
    const char* what;
    std::function<std::shared_ptr<BaseVovePacket>(uint16_t)> make;
    Bytes frame;  // the shortest answer the layout accepts
};

TEST(FotaCommandAnswers, AnAnswerOneByteShortOfItsLayoutFailsWithoutReadingPastIt) {
    constexpr uint16_t h = 0x0A04;
    freshRecord(h);
    const std::vector<LayoutCase> cases = {
        {"inquiry", [](uint16_t h) { return std::make_shared<VoveFotaInquiry>(h); },
         answer(0x1C00, 0x5B, 0, inquiryBody(1, 0x00080000, 4096))},
        {"integrity", [](uint16_t h) { return std::make_shared<VoveCheckIntegrity>(h); },
         answer(0x1C01, 0x5D, 0, {1, 0, 1})},
        {"state query", [](uint16_t h) { return std::make_shared<VoveFotaQueryState>(h); },
         answer(0x1C04, 0x5B, 0, {0x11, 0x02})},
        {"battery", [](uint16_t h) { return std::make_shared<VoveGetBattery>(h); }, answer(0x0CD6, 0x5D, 0, {0, 80})},
        {"version", [](uint16_t h) { return std::make_shared<VoveGetAgentClientVersion>(h); },
         answer(0x1C07, 0x5D, 0, {0, 3, 'a', 'b', 'c'})},
        {"version, one character", [](uint16_t h) { return std::make_shared<VoveGetAgentClientVersion>(h); },
         answer(0x1C07, 0x5D, 0, {0, 1, 'a'})},
        {"erase", erase, answer(0x0404, 0x5D, 0, cat({{0x01}, le32(4096), le32(0x00084000)}))},
        {"program", program, answer(0x0402, 0x5B, 0, cat({{0x01, 0x01}, le32(0x00084000)}))},
        {"digest", [](uint16_t h) { return query<VoveGetStoragePartitionSHA256>(h); },
         answer(0x0431, 0x5D, 0, digestBody(0, 0x00080000, 0x80000, Bytes(32, 0x01)))},
        {"erased status", [](uint16_t h) { return query<VoveStorageGetPartitionErasedStatus>(h); },
         answer(0x0433, 0x5D, 0, erasedBody(0, 0x00080000, 0x80000, {0xFF, 0x00}))},
        {"erased status, no bitmap", [](uint16_t h) { return query<VoveStorageGetPartitionErasedStatus>(h); },
         answer(0x0433, 0x5D, 0, erasedBody(0, 0x00080000, 0x80000, {}))},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.make(h)->respParser(c.frame));
        // An exact copy of the shorter bytes: a read past them is a read past the buffer.
        const Bytes cut(c.frame.begin(), c.frame.end() - 1);
        std::shared_ptr<BaseVovePacket> p = c.make(h);
        EXPECT_FALSE(p->respParser(cut));
        EXPECT_EQ(p->mResultCode, ResultCode::UnexpectedResponseVoveLength);
        EXPECT_TRUE(p->mResults.empty());
    }
}

TEST(FotaCommandAnswers, ErasedStatusAddsItsBlocksToTheRolesSum) {
    constexpr uint16_t h = 0x0A05;
    auto fota = freshRecord(h);
    auto ask = [&](uint8_t role, uint32_t length, const Bytes& bits) {
        auto q = query<VoveStorageGetPartitionErasedStatus>(h, role);
        q->mLength = length;
        EXPECT_TRUE(q->respParser(answer(0x0433, 0x5D, 0, erasedBody(role, 0x00080000, length, bits))));
        return std::dynamic_pointer_cast<EraseStatusResult>(q->mResults.at(0));
    };
    auto first = ask(0, 0x80000, {0xF0});
    EXPECT_EQ(fota->mAgentErasedSum, 128u);
    EXPECT_EQ(first->mData, Bytes{0xF0});
    EXPECT_EQ(first->mAgentEraseStatus, Bytes{0xF0});
    EXPECT_EQ(first->mRole, 0);
    ask(0, 0x80000, {0x00});
    EXPECT_EQ(fota->mAgentErasedSum, 256u);
    // No bitmap at all still counts the range's blocks.
    auto none = ask(0, 0x2000, {});
    EXPECT_TRUE(none->mAgentEraseStatus.empty());
    EXPECT_EQ(fota->mAgentErasedSum, 258u);
    auto partner = ask(1, 0x80000, {0x80});
    EXPECT_EQ(fota->mPartnerErasedSum, 128u);
    EXPECT_EQ(fota->mAgentErasedSum, 258u);
    EXPECT_EQ(partner->mPartnerEraseStatus, Bytes{0x80});
    EXPECT_TRUE(partner->mAgentEraseStatus.empty());
    EXPECT_EQ(partner->mRole, 1);
}

TEST(FotaCommandAnswers, BusyBitSwitchesTheModeInForceInAdaptiveMode) {
    constexpr uint16_t h = 0x0A06;
    auto fota = freshRecord(h);
    fota->mFotaMode = 2;
    VoveStartTransaction busy(h);
    EXPECT_TRUE(busy.respParser(answer(0x1C0A, 0x5B, 0x80, {})));
    EXPECT_EQ(fota->mIsActiveMode, 0u);
    VoveStartTransaction clear(h);
    EXPECT_TRUE(clear.respParser(answer(0x1C0A, 0x5B, 0x00, {})));
    EXPECT_EQ(fota->mIsActiveMode, 1u);
    // Outside adaptive mode the bit is a failed status.
    fota->mFotaMode = 1;
    VoveStartTransaction active(h);
    EXPECT_FALSE(active.respParser(answer(0x1C0A, 0x5B, 0x80, {})));
    EXPECT_EQ(active.mResultCode, ResultCode::ErrorStatus);
}

}  // namespace
