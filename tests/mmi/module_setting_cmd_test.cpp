#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "mmi/module_setting_cmd.h"
#include "tests/mmi/mmi_test_support.h"
#include "tests/support/log_capture.h"

using namespace mmitest;

namespace {

class ModuleSettingCmdTest : public ::testing::Test {
protected:
    template <class Cmd, class... Args>
    static Bytes frameOf(uint32_t route, Args... args) {
        Cmd cmd(kHandle, args...);
        cmd.mCmdRecipient = route;
        Bytes out;
        cmd.genPacket(out);
        EXPECT_EQ(out, cmd.mRawPacket);
        return out;
    }
    TwoDevices devices_;
    LogCapture log_{kHandle >> 8};
};

TEST_F(ModuleSettingCmdTest, GetFramesCarryTheModuleNumber) {
    struct Row {
        std::function<Bytes()> build;
        uint16_t module;
        const char* name;
    };
    const Row rows[] = {
        {[] { return frameOf<GetTouchStatusCmd>(0); }, 0, "GetTouchStatusCmd(0x0100)"},
        {[] { return frameOf<GetAutoPowerOffStatusCmd>(0); }, 1, "GetAutoPowerOffStatusCmd(0x0100)"},
        {[] { return frameOf<GetAutoPlayPauseStatusCmd>(0); }, 2, "GetAutoPlayPauseStatusCmd(0x0100)"},
        {[] { return frameOf<GetSidetoneLevelCmd>(0); }, 6, "GetSidetoneLevelCmd(0x0100)"},
        {[] { return frameOf<GetSidetoneStateCmd>(0); }, 7, "GetSidetoneStateCmd(0x0100)"},
        {[] { return frameOf<GetAdvancedPassthroughStatusCmd>(0); }, 8, "GetAdvancedPassthroughStatusCmd(0x0100)"},
        {[] { return frameOf<GetVoicePromptsStatusCmd>(0); }, 9, "GetVoicePromptsStatusCmd(0x0100)"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.build(), (Bytes{0x00, 0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, static_cast<uint8_t>(row.module), 0x00}))
            << row.name;
    }
    // Names and answer minimums.
    EXPECT_EQ(GetTouchStatusCmd(kHandle).mName, "GetTouchStatusCmd(0x0100)");
    EXPECT_EQ(GetVoicePromptsStatusCmd(kHandle).mName, "GetVoicePromptsStatusCmd(0x0100)");
    EXPECT_EQ(SetAdvancedPassthroughStatusCmd(kHandle, 1).mName, "SetAdvancedPassthroughStatusCmd(0x0100)");
    EXPECT_EQ(GetTouchStatusCmd(kHandle).mMinRespLength, 10u);
    EXPECT_EQ(GetSidetoneLevelCmd(kHandle).mMinRespLength, 11u);
    EXPECT_EQ(SetSidetoneLevelCmd(kHandle, 1).mMinRespLength, 9u);
    EXPECT_EQ(GetTouchStatusCmd(kHandle).mVoveCmdId, 0x2C83);
    EXPECT_EQ(SetTouchStatusCmd(kHandle, 1).mVoveCmdId, 0x2C82);
}

TEST_F(ModuleSettingCmdTest, SetPayloadsByForm) {
    const Bytes head{0x00, 0x05, 0x5A};
    EXPECT_EQ(frameOf<SetTouchStatusCmd>(0, uint8_t{1}), concat(head, {0x05, 0x00, 0x82, 0x2C, 0x00, 0x00, 0x01}));
    EXPECT_EQ(frameOf<SetAutoPlayPauseStatusCmd>(0, uint8_t{0}), concat(head, {0x05, 0x00, 0x82, 0x2C, 0x02, 0x00, 0x00}));
    EXPECT_EQ(frameOf<SetSidetoneStateCmd>(0, uint8_t{1}), concat(head, {0x05, 0x00, 0x82, 0x2C, 0x07, 0x00, 0x01}));
    EXPECT_EQ(frameOf<SetAdvancedPassthroughStatusCmd>(0, uint8_t{1}),
              concat(head, {0x05, 0x00, 0x82, 0x2C, 0x08, 0x00, 0x01}));
    EXPECT_EQ(frameOf<SetVoicePromptsStatusCmd>(0, uint8_t{0xFF}), concat(head, {0x05, 0x00, 0x82, 0x2C, 0x09, 0x00, 0xFF}));
    EXPECT_EQ(frameOf<SetSidetoneLevelCmd>(0, uint16_t{0x1234}),
              concat(head, {0x06, 0x00, 0x82, 0x2C, 0x06, 0x00, 0x34, 0x12}));

    struct PowerOff {
        int64_t time;
        Bytes payload;
    };
    const PowerOff rows[] = {
        {0, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {300, {0x01, 0x00, 0x01, 0x00, 0x2C, 0x01}},
        {65520, {0x01, 0x00, 0x01, 0x00, 0xF0, 0xFF}},
        // The device field is 16 bits: the time is cut, the enable word follows the whole value.
        {65536, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {65580, {0x01, 0x00, 0x01, 0x00, 0x2C, 0x00}},
        {int64_t{35791395} * 60, {0x01, 0x00, 0x01, 0x00, 0x34, 0x00}},
        {-60, {0x01, 0x00, 0x00, 0x00, 0xC4, 0xFF}},
    };
    for (const PowerOff& row : rows) {
        SetAutoPowerOffStatusCmd cmd(kHandle, row.time);
        Bytes out;
        cmd.genPacket(out);
        EXPECT_EQ(cmd.mPayload, row.payload) << row.time;
        EXPECT_EQ(out, concat(head, concat({0x08, 0x00, 0x82, 0x2C}, row.payload))) << row.time;
    }
}

TEST_F(ModuleSettingCmdTest, SharedPayloadBuildersFillAnyPacket) {
    BaseVovePacket reload(kHandle);
    reload.mVoveCmdId = 0x0A09;
    Bytes out;
    EXPECT_EQ(&genOneWordPacket(reload, 0xF2EA, out), &out);
    EXPECT_EQ(reload.mPayload, (Bytes{0xEA, 0xF2}));
    EXPECT_EQ(out, (Bytes{0x00, 0x05, 0x5A, 0x04, 0x00, 0x09, 0x0A, 0xEA, 0xF2}));

    BaseVovePacket mix(kHandle);
    mix.mVoveCmdId = 0x2C82;
    genWordAndBytePacket(mix, 11, 0x40, out);
    EXPECT_EQ(out, (Bytes{0x00, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x0B, 0x00, 0x40}));
}

TEST_F(ModuleSettingCmdTest, RoutesSetTheRoutingPrefixAndRelayWrapper) {
    // Route 1 takes the device's role byte (0x80 until set); route 3 wraps for the partner.
    EXPECT_EQ(frameOf<GetTouchStatusCmd>(1), (Bytes{0x80, 0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, 0x00, 0x00}));
    EXPECT_EQ(frameOf<GetTouchStatusCmd>(3), (Bytes{0x80, 0x05, 0x5A, 0x0C, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x05,
                                                    0x5A, 0x04, 0x00, 0x83, 0x2C, 0x00, 0x00}));
}

TEST_F(ModuleSettingCmdTest, GetAnswersKeepTheModulesData) {
    struct Row {
        const char* what;
        std::function<std::shared_ptr<BaseVovePacket>()> make;
        Bytes answer;  // without prefix
        bool accepted;
        Bytes record;  // empty: no record
        int32_t code;  // result code after a refusal
    };
    auto touch = [] { return std::make_shared<GetTouchStatusCmd>(kHandle); };
    auto level = [] { return std::make_shared<GetSidetoneLevelCmd>(kHandle); };
    auto power = [] { return std::make_shared<GetAutoPowerOffStatusCmd>(kHandle); };
    const Row rows[] = {
        {"touch on", touch, {0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x00, 0x00, 0x01}, true, {0x01}, 4},
        {"touch, other module", touch, {0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x07, 0x00, 0x01}, false, {}, 4},
        {"touch, failed status", touch, {0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x01, 0x07, 0x00, 0x01}, false, {}, 3},
        {"touch, too short", touch, {0x05, 0x5B, 0x05, 0x00, 0x83, 0x2C, 0x00, 0x00, 0x00}, false, {}, 34},
        {"touch, set answer", touch, {0x05, 0x5B, 0x06, 0x00, 0x82, 0x2C, 0x00, 0x00, 0x00, 0x01}, false, {}, 33},
        {"touch, indication", touch, {0x05, 0x5D, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x00, 0x00, 0x01}, false, {}, 32},
        {"level", level, {0x05, 0x5B, 0x07, 0x00, 0x83, 0x2C, 0x00, 0x06, 0x00, 0x34, 0x12}, true, {0x34, 0x12}, 4},
        {"level, 10 bytes", level, {0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x06, 0x00, 0x34}, false, {}, 34},
        {"power-off 300 s", power, {0x05, 0x5B, 0x09, 0x00, 0x83, 0x2C, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2C, 0x01},
         true, {0x2C, 0x01}, 4},
        {"power-off disabled, time follows",
         power, {0x05, 0x5B, 0x09, 0x00, 0x83, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2C, 0x01}, true, {0x00}, 4},
        {"power-off disabled, no time", power, {0x05, 0x5B, 0x07, 0x00, 0x83, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00},
         true, {0x00}, 4},
        {"power-off, no enable word", power, {0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x01, 0x00, 0x01}, false, {}, 34},
        {"power-off enabled, time cut", power,
         {0x05, 0x5B, 0x08, 0x00, 0x83, 0x2C, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2C}, false, {}, 34},
    };
    for (const Row& row : rows) {
        log_.clear();
        auto packet = row.make();
        EXPECT_EQ(packet->respParser(direct(0x00, row.answer)), row.accepted) << row.what;
        if (row.record.empty()) {
            EXPECT_TRUE(packet->mResults.empty()) << row.what;
        } else {
            ASSERT_EQ(packet->mResults.size(), 1u) << row.what;
            EXPECT_EQ(packet->mResults[0]->mData, row.record) << row.what;
        }
        EXPECT_EQ(packet->mResultCode, row.code) << row.what;
    }
}

TEST_F(ModuleSettingCmdTest, ModuleMismatchIsLoggedUnderTheCommandsName) {
    GetTouchStatusCmd cmd(kHandle);
    EXPECT_FALSE(cmd.respParser(direct(0x00, {0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x07, 0x00, 0x01})));
    EXPECT_TRUE(log_.contains("GetTouchStatusCmd(0x0100)check module id fail!"));

    // A refused status is decided before the module number is read.
    log_.clear();
    EXPECT_FALSE(cmd.respParser(direct(0x00, {0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x01, 0x07, 0x00, 0x01})));
    EXPECT_FALSE(log_.contains("check module id fail!"));
}

TEST_F(ModuleSettingCmdTest, SetAnswersAreModuleCheckedAndKeepNothing) {
    SetAdvancedPassthroughStatusCmd cmd(kHandle, 1);
    EXPECT_TRUE(cmd.respParser(direct(0x00, {0x05, 0x5B, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x08, 0x00})));
    EXPECT_TRUE(cmd.respParser(direct(0x00, {0x05, 0x5B, 0x07, 0x00, 0x82, 0x2C, 0x00, 0x08, 0x00, 0xAA, 0xBB})));
    EXPECT_TRUE(cmd.mResults.empty());

    SetTouchStatusCmd touch(kHandle, 1);
    EXPECT_FALSE(touch.respParser(direct(0x00, {0x05, 0x5B, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x08, 0x00})));
    EXPECT_TRUE(log_.contains("SetTouchStatusCmd(0x0100)check module id fail!"));
    EXPECT_FALSE(touch.respParser(direct(0x00, {0x05, 0x5B, 0x04, 0x00, 0x82, 0x2C, 0x00, 0x00})));
    EXPECT_EQ(touch.mResultCode, 34);
}

TEST_F(ModuleSettingCmdTest, RelayedAnswerOfThePartner) {
    GetVoicePromptsStatusCmd cmd(kHandle);
    cmd.mCmdRecipient = 3;
    const Bytes inner{0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x09, 0x00, 0x02};
    EXPECT_FALSE(cmd.respParser(direct(0x80, inner)));  // a direct answer is not the relayed one
    EXPECT_TRUE(cmd.respParser(relayed(0x80, inner)));
    ASSERT_EQ(cmd.mResults.size(), 1u);
    EXPECT_EQ(cmd.mResults[0]->mData, (Bytes{0x02}));
}

}  // namespace

namespace {
// A packet of another control built on the family may lower its minimum; the checks still
// never read past the answer.
TEST(ModuleSettingCmdBounds, LoweredMinimumStillRefusesShortAnswers) {
    TwoDevices devices;
    ModuleGetSettingCmd get(kHandle, 11, "VoveGetGameChatMixRatio", ModuleValueForm::Byte);
    get.mMinRespLength = 7;
    EXPECT_FALSE(get.respParser(direct(0x00, {0x05, 0x5B, 0x03, 0x00, 0x83, 0x2C, 0x00})));
    EXPECT_EQ(get.mResultCode, 34);
    EXPECT_FALSE(get.respParser(direct(0x00, {0x05, 0x5B, 0x05, 0x00, 0x83, 0x2C, 0x00, 0x0B, 0x00})));
    EXPECT_TRUE(get.mResults.empty());
    EXPECT_TRUE(get.respParser(direct(0x00, {0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x0B, 0x00, 0x32})));
    EXPECT_EQ(get.mName, "VoveGetGameChatMixRatio(0x0100)");

    ModuleSetSettingCmd set(kHandle, 11, "VoveSetGameChatMixRatio");
    set.mMinRespLength = 7;
    EXPECT_FALSE(set.respParser(direct(0x00, {0x05, 0x5B, 0x04, 0x00, 0x82, 0x2C, 0x00, 0x0B})));
    EXPECT_EQ(set.mResultCode, 34);
}
}  // namespace
