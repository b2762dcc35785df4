// The noise-cancellation record: the mode and filter numbering, the gain conversions, the NV
// image, the store; and the answers the noise-cancellation commands take.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "mmi/anc_cmd.h"
#include "mmi/anc_data.h"
#include "mmi/anc_task.h"
#include "tests/mmi/mmi_test_support.h"
#include "tests/support/log_capture.h"

using namespace mmitest;

namespace {

TEST(AncDataTest, ModesFiltersAndGains) {
    const struct {
        uint32_t mode;
        uint32_t filter;
        AncGain gain;
    } modes[] = {{0, 0, AncGain::None},       {1, 1, AncGain::Anc},       {3, 3, AncGain::Anc},
                 {4, 9, AncGain::PassThru},   {6, 11, AncGain::PassThru}, {7, 4, AncGain::Anc},
                 {8, 5, AncGain::PassThru},   {10, 7, AncGain::PassThru}, {13, 14, AncGain::PassThru},
                 {14, 0, AncGain::None},      {20, 0, AncGain::None},     {0xFFFFFFFF, 0, AncGain::None}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        EXPECT_EQ(ancFilterOfMode(m.mode), m.filter);
        EXPECT_EQ(ancGainOfMode(m.mode), m.gain);
    }
    const struct {
        uint32_t filter;
        uint32_t mode;
    } filters[] = {{0, 0}, {4, 7}, {9, 4}, {5, 8}, {14, 13}, {8, 0}, {15, 0}, {20, 0}};
    for (const auto& f : filters) EXPECT_EQ(ancModeOfFilter(f.filter), f.mode) << f.filter;

    const struct {
        double gain;
        uint16_t stored;
        uint16_t sent;
    } gains[] = {
        {2.7, 200, 270},
        {-1.5, static_cast<uint16_t>(-100), static_cast<uint16_t>(-150)},
        {12.0, 1200, 1200},
        {-3.9, static_cast<uint16_t>(-300), static_cast<uint16_t>(-390)},
        {400.0, static_cast<uint16_t>(40000), 40000},  // cut to 16 bits, as sent
        {70000.0, static_cast<uint16_t>(4464 * 100), static_cast<uint16_t>(7000000)},
        {std::nan(""), 0, 0},
        {std::numeric_limits<double>::infinity(), 0, 0},
        {1e20, 0, 0},
        {-2147483648.5, static_cast<uint16_t>(0), 0},
    };
    for (const auto& g : gains) {
        SCOPED_TRACE(g.gain);
        EXPECT_EQ(ancStoredGain(g.gain), g.stored);
        EXPECT_EQ(ancSentGain(g.gain), g.sent);
    }
    EXPECT_EQ(ancGainFromAnswer(1234), 12.0);
    EXPECT_EQ(ancGainFromAnswer(-150), -1.0);
    EXPECT_EQ(ancGainFromAnswer(99), 0.0);
    EXPECT_EQ(ancGainFromAnswer(-32768), -327.0);
}

TEST(AncDataTest, TheStoredImage) {
    AncData data;
    AncSettings s;
    s.mFilterId = 4;
    s.mAncGain = -3.9;
    s.mPassThruGain = 5.0;
    s.mAncParam = 2;
    s.mNvImage = {0x01, 0x04, 0xAA, 0xBB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    data.assignSettings(s);
    EXPECT_EQ(data.toNvImage(), (Bytes{0x01, 0x04, 0xAA, 0xBB, 0xD4, 0xFE, 0xF4, 0x01, 0x02, 0x00, 0x00, 0x00}));

    // Off, whatever the mode says; bytes 2-3 of a shorter image are 0 where missing.
    s.mFilterId = 0;
    s.mAncMode = 7;
    s.mNvImage = {0x01, 0x04, 0xCC};
    s.mAncParam = 0x01020304;
    data.assignSettings(s);
    EXPECT_EQ(data.toNvImage(), (Bytes{0x00, 0x00, 0xCC, 0x00, 0xD4, 0xFE, 0xF4, 0x01, 0x04, 0x03, 0x02, 0x01}));

    // A filter outside the table is stored as it is.
    s.mFilterId = 0x1F3;
    data.assignSettings(s);
    EXPECT_EQ(data.toNvImage()[1], 0xF3);
}

TEST(AncDataTest, StoreAndDefaults) {
    AncDataMap& store = AncDataMap::getInstance();
    const std::shared_ptr<AncData> first = store.getAncData(0x6200);
    ASSERT_TRUE(first);
    EXPECT_EQ(store.getAncData(0x6200), first);
    EXPECT_EQ(store.getAncData(0xFFFFFFFF), nullptr);
    const AncSettings s = first->settings();
    EXPECT_EQ(s.mAncMode, 0u);
    EXPECT_EQ(s.mAncParam, 0u);
    EXPECT_EQ(s.mAncGain, 0.0);
    EXPECT_EQ(s.mPassThruGain, 0.0);
    EXPECT_TRUE(s.mNvImage.empty());
    EXPECT_EQ(first->featureCapability(), (std::array<uint32_t, 8>{1, 1, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(first->passthroughLevel(), 1);
    // Never read, nothing set: an image of zeros.
    EXPECT_EQ(first->toNvImage(), Bytes(12, 0x00));

    first->setFeatureCapability({0x00, 0x04});
    EXPECT_EQ(first->featureCapability(), (std::array<uint32_t, 8>{0, 4, 0, 0, 0, 0, 1, 1}));
    first->setFeatureCapability({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    EXPECT_EQ(first->featureCapability(), (std::array<uint32_t, 8>{9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST(AncDataTest, SettingsFromTheAnswers) {
    auto record = [](Bytes data) {
        VoveBaseResult r;
        r.mData = std::move(data);
        return r;
    };
    const VoveBaseResult status = record({0x04, 0xD4, 0xFE, 0x02});
    const VoveBaseResult passThru = record({0x2C, 0x01});
    const VoveBaseResult image = record(Bytes(12, 0x5A));
    AncSettings s = ancSettingsFromAnswers(&status, &passThru, &image);
    EXPECT_EQ(s.mFilterId, 4u);
    EXPECT_EQ(s.mAncMode, 7u);
    EXPECT_EQ(s.mAncGain, -3.0);
    EXPECT_EQ(s.mPassThruGain, 3.0);
    EXPECT_EQ(s.mGain, -3.0);
    EXPECT_EQ(s.mAncParam, 2u);
    EXPECT_EQ(s.mNvImage, Bytes(12, 0x5A));

    const VoveBaseResult status2 = record({0x09, 0x64, 0x00});
    const VoveBaseResult passThru2 = record({0xF4, 0x01});
    s = ancSettingsFromAnswers(&status2, &passThru2, nullptr);
    EXPECT_EQ(s.mAncMode, 4u);
    EXPECT_EQ(s.mGain, 5.0);
    EXPECT_EQ(s.mAncGain, 1.0);
    EXPECT_EQ(s.mAncParam, 0u);
    EXPECT_TRUE(s.mNvImage.empty());

    // Filter 8 reads as off; a passthrough gain of one byte counts as 0.
    const VoveBaseResult status3 = record({0x08, 0x00, 0x00});
    const VoveBaseResult shortGain = record({0x2C});
    s = ancSettingsFromAnswers(&status3, &shortGain, nullptr);
    EXPECT_EQ(s.mAncMode, 0u);
    EXPECT_EQ(s.mGain, 0.0);
    EXPECT_EQ(s.mPassThruGain, 0.0);
}

// ---- the commands ----

class AncCmdTest : public ::testing::Test {
protected:
    TwoDevices devices_;
    LogCapture log_{kHandle >> 8};
};

TEST_F(AncCmdTest, Payloads) {
    auto payloadOf = [](BaseVovePacket& cmd, const std::function<void(Bytes&)>& build) {
        cmd.mCmdRecipient = 0;
        Bytes out;
        build(out);
        return cmd.mPayload;
    };
    GetAncStatusCmd status(kHandle);
    EXPECT_EQ(payloadOf(status, [&](Bytes& o) { status.genPacket(o); }), (Bytes{0x05, 0x00}));
    GetPassThruGainCmd passThru(kHandle);
    EXPECT_EQ(payloadOf(passThru, [&](Bytes& o) { passThru.genPacket(o); }), (Bytes{0x07, 0x00}));
    SetAncOffCmd off(kHandle);
    EXPECT_EQ(payloadOf(off, [&](Bytes& o) { off.genPacket(o); }), (Bytes{0x00, 0x0B}));
    SetAncOnCmd on(kHandle, 9, 1);
    EXPECT_EQ(payloadOf(on, [&](Bytes& o) { on.genPacket(o); }), (Bytes{0x00, 0x0A, 0x09, 0x01}));
    SetAncPassThruGainCmd gain(kHandle, ancSentGain(2.7));
    EXPECT_EQ(payloadOf(gain, [&](Bytes& o) { gain.genPacket(o); }), (Bytes{0x00, 0x0F, 0x0E, 0x01}));
    ReadAncNvCmd read(kHandle);
    EXPECT_EQ(payloadOf(read, [&](Bytes& o) { read.genPacket(o); }), (Bytes{0xE0, 0xE1, 0xE8, 0x03}));
    ReclaimMmiNvKeyCmd reclaim(kHandle, 6);
    EXPECT_EQ(payloadOf(reclaim, [&](Bytes& o) { reclaim.genPacket(o); }), (Bytes{0x06, 0x00}));
    ReclaimMmiNvKeyCmd wide(kHandle, 0x12345);
    EXPECT_EQ(payloadOf(wide, [&](Bytes& o) { wide.genPacket(o); }), (Bytes{0x45, 0x23}));
    EXPECT_EQ(SaveAncNvCmd(kHandle).mName, "SaveAncNvCmd(0x0100)");
    EXPECT_EQ(ReclaimMmiNvKeyCmd(kHandle, 6).mName, "ReclaimMmiNvKeyCmd(0x0100)");
}

struct AncAnswerCase {
    const char* name;
    std::function<std::shared_ptr<BaseVovePacket>()> make;
    Bytes answer;  // after the routing byte
    bool accepted;
    Bytes record;       // kept by an accepted answer; "none" when noRecord
    bool noRecord;
    const char* refusal;  // step text logged, or nullptr
    int resultCode;       // of a refused answer, -1: not looked at
};

TEST_F(AncCmdTest, AnswersTakenAndRefused) {
    auto status = [] { return std::make_shared<GetAncStatusCmd>(kHandle); };
    auto passThru = [] { return std::make_shared<GetPassThruGainCmd>(kHandle); };
    auto on = [] { return std::make_shared<SetAncOnCmd>(kHandle, 9, 1); };
    auto gain = [] { return std::make_shared<SetAncPassThruGainCmd>(kHandle, 270); };
    auto read = [] { return std::make_shared<ReadAncNvCmd>(kHandle); };
    auto save = [] {
        auto cmd = std::make_shared<SaveAncNvCmd>(kHandle);
        Bytes frame;
        cmd->genPacket(frame);
        return cmd;
    };
    auto reclaim = [] { return std::make_shared<ReclaimMmiNvKeyCmd>(kHandle, 6); };
    const int kNotLooked = -1;
    const std::vector<AncAnswerCase> cases = {
        {"status of 12 bytes", status, vove(0x5B, 0x0901, {0x05, 0x00, 0x00, 0x04, 0xD4, 0xFE}), true,
         {0x04, 0xD4, 0xFE}, false, nullptr, kNotLooked},
        {"status with the parameter", status, vove(0x5B, 0x0901, {0x05, 0x00, 0x00, 0x04, 0xD4, 0xFE, 0x02}), true,
         {0x04, 0xD4, 0xFE, 0x02}, false, nullptr, kNotLooked},
        {"status of 11 bytes", status, vove(0x5B, 0x0901, {0x05, 0x00, 0x00, 0x04, 0xD4}), false, {}, false, nullptr,
         ResultCode::UnexpectedResponseVoveLength},
        {"passthrough naming module 5", passThru, vove(0x5B, 0x0901, {0x05, 0x00, 0x00, 0x2C, 0x01}), false, {}, false,
         "GetPassThruGainCmd(0x0100)check module id fail!", kNotLooked},
        {"passthrough of 10 bytes", passThru, vove(0x5B, 0x0901, {0x07, 0x00, 0x00, 0x2C}), true, {0x2C}, false,
         nullptr, kNotLooked},
        {"passthrough of 9 bytes", passThru, vove(0x5B, 0x0901, {0x07, 0x00, 0x00}), true, {}, false, nullptr,
         kNotLooked},
        {"on answered as off", on, vove(0x5B, 0x0E06, {0x00, 0x0B}), false, {}, false,
         "SetAncOnCmd(0x0100)check ANC id fail!", kNotLooked},
        {"on", on, vove(0x5B, 0x0E06, {0x00, 0x0A}), true, {}, true, nullptr, kNotLooked},
        {"gain", gain, vove(0x5B, 0x0E06, {0x00, 0x0F, 0x00, 0x0E, 0x01}), true, {0x0E, 0x01}, false, nullptr,
         kNotLooked},
        {"gain of 10 bytes", gain, vove(0x5B, 0x0E06, {0x00, 0x0F, 0x00, 0x0E}), true, {0x0E}, false, nullptr,
         kNotLooked},
        {"read with key bytes E1 E0", read, vove(0x5B, 0x0A0C, {0x00, 0xE1, 0xE0, 0x00, 0x00}), false, {}, false,
         "ReadAncNvCmd(0x0100)check nv id fail!", kNotLooked},
        {"read with status 1", read, vove(0x5B, 0x0A0C, {0x01, 0xE0, 0xE1, 0x02, 0x00, 0xAA, 0xBB}), true,
         {0xAA, 0xBB}, false, nullptr, kNotLooked},
        {"read of length 0", read, vove(0x5B, 0x0A0C, {0x00, 0xE0, 0xE1, 0x00, 0x00}), true, {}, true, nullptr,
         kNotLooked},
        {"read stating 12 bytes with 4 present", read,
         vove(0x5B, 0x0A0C, {0x00, 0xE0, 0xE1, 0x0C, 0x00, 0x01, 0x02, 0x03, 0x04}), false, {}, false, nullptr,
         ResultCode::UnexpectedResponseVoveLength},
        {"save naming another key", save, vove(0x5B, 0x0A0D, {0x00, 0xEA, 0xF2}), false, {}, false,
         "SaveAncNvCmd(0x0100)check nv id fail!", kNotLooked},
        {"save", save, vove(0x5B, 0x0A0D, {0x00, 0xE0, 0xE1}), true, {}, true, nullptr, kNotLooked},
        {"reclaim, status not checked", reclaim, vove(0x5B, 0x0A03, {0x05}), true, {}, true, nullptr, kNotLooked},
    };
    for (const AncAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        std::shared_ptr<BaseVovePacket> packet = c.make();
        EXPECT_EQ(packet->respParser(direct(0x00, c.answer)), c.accepted);
        if (c.refusal) EXPECT_TRUE(log_.contains(c.refusal));
        if (c.resultCode != kNotLooked) EXPECT_EQ(packet->mResultCode, c.resultCode);
        if (!c.accepted) continue;
        if (c.noRecord) {
            EXPECT_TRUE(packet->mResults.empty());
        } else {
            ASSERT_EQ(packet->mResults.size(), 1u);
            EXPECT_EQ(packet->mResults[0]->mData, c.record);
        }
    }
}

}  // namespace
