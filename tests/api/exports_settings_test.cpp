// The information and settings request exports: the records they queue, and the module
// settings run end to end through them against the simulated earbud.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/local_device.h"
#include "engine/api_scheduler.h"
#include "tests/api/device_test_support.h"
#include "engine/common_control.h"
#include "mmi/mmi_control.h"
#include "tests/api/settings_sim_fixture.h"

namespace {

using namespace settingstest;

// ---- the records the exports queue ----


class ExportRecordsTest : public ::testing::Test {
protected:
    // The manager is shared by the whole process, so it is emptied first. The last line checks
    // that the recording device really got kHandle, the handle the tests pass to the exports.
    void SetUp() override {
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        sdk.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0x0000, nullptr));
        device = std::make_shared<devtest::RecordingDevice>(kHandle);
        ASSERT_EQ(sdk.addEntry(nullptr, device), kHandle);
    }
    // Leaves no device of this test registered for the next one.
    void TearDown() override { DazaruSdkManager::getInstance().removeAll(); }
    // Its listener keeps each record the device was given in runs, so the tests can look at a
    // record without any task having to run.
    std::shared_ptr<devtest::RecordingDevice> device;
};

// The call takes the handle as an argument so that one row serves for the valid handle and for the
// unknown ones. The parameters are doubles because the record stores them so, and a double holds
// each 32-bit integer, signed or unsigned, exactly.
struct RecordCase {
    const char* name;
    std::function<void(uint16_t)> call;
    int apiId;
    const char* key;
    double param1;
    double param2;
    // Size in bytes of the data attached to the record, 0 when the export has nothing but its two
    // numbers to pass.
    size_t blockSize;
};

TEST_F(ExportRecordsTest, EachExportQueuesItsRecordWithWidenedParameters) {
    // The extreme arguments pin the widening. 0xFFFFFFFF must arrive as 4294967295 from an
    // unsigned parameter and as -1 from a signed one, and INT32_MIN keeps its sign. An 8-bit
    // argument of 255 stays 255. Values that a later stage would refuse, such as 200 for an on/off
    // setting, are queued unchanged, so the exports themselves check no ranges.
    const std::vector<RecordCase> cases = {
        {"GetDeviceTypeEx", [](uint16_t h) { GetDeviceTypeEx(h); }, 1, "CommonControlKey", 0, 0, 0},
        {"GetTwsConnectStatusEx", [](uint16_t h) { GetTwsConnectStatusEx(h); }, 2, "CommonControlKey", 0, 0, 0},
        {"GetAgentChannelEx", [](uint16_t h) { GetAgentChannelEx(h); }, 3, "CommonControlKey", 0, 0, 0},
        {"CheckRemoteStatusEx", [](uint16_t h) { CheckRemoteStatusEx(h); }, 49, "CommonControlKey", 0, 0, 0},
        {"GetDeviceInfoEx", [](uint16_t h) { GetDeviceInfoEx(h); }, 7, "MmiControlKey", 0, 0, 0},
        {"SetDeviceNameEx", [](uint16_t h) { SetDeviceNameEx(h, "Buds"); }, 8, "MmiControlKey", 0, 0, 1024},
        {"GetBatteryInfoEx", [](uint16_t h) { GetBatteryInfoEx(h); }, 9, "MmiControlKey", 0, 0, 0},
        {"GetAncSettingsEx", [](uint16_t h) { GetAncSettingsEx(h); }, 10, "MmiControlKey", 0, 0, 0},
        {"SetAncSettingsEx", [](uint16_t h) { SetAncSettingsEx(h, DzAncSettings{}, 255); }, 11, "MmiControlKey", 255, 0,
         24},
        {"GetAutoPlayPauseStatusEx", [](uint16_t h) { GetAutoPlayPauseStatusEx(h); }, 12, "MmiControlKey", 0, 0, 0},
        {"SetAutoPlayPauseStatusEx", [](uint16_t h) { SetAutoPlayPauseStatusEx(h, 200); }, 13, "MmiControlKey", 200, 0,
         0},
        {"GetAutoPowerOffStatusEx", [](uint16_t h) { GetAutoPowerOffStatusEx(h); }, 14, "MmiControlKey", 0, 0, 0},
        {"SetAutoPowerOffStatusEx", [](uint16_t h) { SetAutoPowerOffStatusEx(h, -5); }, 15, "MmiControlKey", -5.0, 0,
         0},
        {"GetMultiAIStatusEx", [](uint16_t h) { GetMultiAIStatusEx(h); }, 16, "MmiControlKey", 0, 0, 0},
        {"SetMultiAIStatusEx", [](uint16_t h) { SetMultiAIStatusEx(h, static_cast<int32_t>(0xFFFFFFFFu)); }, 17,
         "MmiControlKey", -1.0, 0, 0},
        {"SetFindMyBudsEx", [](uint16_t h) { SetFindMyBudsEx(h, 2, 1); }, 19, "MmiControlKey", 2, 1, 0},
        {"GetGestureStatusEx", [](uint16_t h) { GetGestureStatusEx(h); }, 20, "MmiControlKey", 0, 0, 0},
        {"SetGestureStatusEx", [](uint16_t h) { SetGestureStatusEx(h, DzGestureSettings{}); }, 21, "MmiControlKey", 0,
         0, 44},
        {"GetSealingStatusEx", [](uint16_t h) { GetSealingStatusEx(h); }, 22, "MmiControlKey", 0, 0, 0},
        {"GetSmartSwitchStatusEx", [](uint16_t h) { GetSmartSwitchStatusEx(h); }, 23, "MmiControlKey", 0, 0, 0},
        {"SetSmartSwitchStatusEx", [](uint16_t h) { SetSmartSwitchStatusEx(h, INT32_MIN); }, 24, "MmiControlKey",
         -2147483648.0, 0, 0},
        {"GetTouchStatusEx", [](uint16_t h) { GetTouchStatusEx(h); }, 25, "MmiControlKey", 0, 0, 0},
        {"SetTouchStatusEx", [](uint16_t h) { SetTouchStatusEx(h, 255); }, 26, "MmiControlKey", 255, 0, 0},
        {"GetSidetoneStateEx", [](uint16_t h) { GetSidetoneStateEx(h); }, 27, "MmiControlKey", 0, 0, 0},
        {"SetSidetoneStateEx", [](uint16_t h) { SetSidetoneStateEx(h, 1, 7); }, 28, "MmiControlKey", 1, 7, 0},
        {"SetSidetoneStateEx signed", [](uint16_t h) { SetSidetoneStateEx(h, 0, -7); }, 28, "MmiControlKey", 0, -7, 0},
        {"GetMmiStateEx", [](uint16_t h) { GetMmiStateEx(h); }, 29, "MmiControlKey", 0, 0, 0},
        {"HandlePhoneEx", [](uint16_t h) { HandlePhoneEx(h, 0xFFFFFFFFu); }, 30, "MmiControlKey", 4294967295.0, 0, 0},
        {"SetFactoryResetEx", [](uint16_t h) { SetFactoryResetEx(h); }, 31, "MmiControlKey", 0, 0, 0},
        {"GetVoicePromptsStatusEx", [](uint16_t h) { GetVoicePromptsStatusEx(h); }, 32, "MmiControlKey", 0, 0, 0},
        {"SetVoicePromptsStatusEx", [](uint16_t h) { SetVoicePromptsStatusEx(h, 9); }, 33, "MmiControlKey", 9, 0, 0},
        {"GetAdvancedPassthroughStatusEx", [](uint16_t h) { GetAdvancedPassthroughStatusEx(h); }, 36, "MmiControlKey",
         0, 0, 0},
        {"SetAdvancedPassthroughStatusEx", [](uint16_t h) { SetAdvancedPassthroughStatusEx(h, 1); }, 37,
         "MmiControlKey", 1, 0, 0},
        {"GetEnvironmentDetectionInfoEx", [](uint16_t h) { GetEnvironmentDetectionInfoEx(h); }, 38, "MmiControlKey", 0,
         0, 0},
        {"GetEnvironmentDetectionStatusEx", [](uint16_t h) { GetEnvironmentDetectionStatusEx(h); }, 39,
         "MmiControlKey", 0, 0, 0},
        {"SetEnvironmentDetectionStatusEx", [](uint16_t h) { SetEnvironmentDetectionStatusEx(h, 1); }, 40,
         "MmiControlKey", 1, 0, 0},
        {"GetAudioFeatureCapability", [](uint16_t h) { GetAudioFeatureCapability(h); }, 52, "MmiControlKey", 0, 0, 0},
        {"GetGameChatMixRatioEx", [](uint16_t h) { GetGameChatMixRatioEx(h); }, 55, "DspControlKey", 0, 0, 0},
        {"SetGameChatMixRatioEx", [](uint16_t h) { SetGameChatMixRatioEx(h, 0xFFFFFFFFu); }, 56, "DspControlKey",
         4294967295.0, 0, 0},
        {"GetGameMicVolumeEx", [](uint16_t h) { GetGameMicVolumeEx(h); }, 57, "DspControlKey", 0, 0, 0},
        {"SetGameMicVolumeEx", [](uint16_t h) { SetGameMicVolumeEx(h, 255); }, 58, "DspControlKey", 255, 0, 0},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs pile up over the table, and the count below has to be that of this row.
        device->listener.runs.clear();
        c.call(kHandle);
        // The record is there as soon as the export returns, so no waiting is needed. The test
        // stops here if it is not, since the next line reads the first element.
        ASSERT_EQ(device->listener.runs.size(), 1u);
        const ApiInfo& info = device->listener.runs[0];
        EXPECT_EQ(info.apiId, c.apiId);
        EXPECT_EQ(info.handle, kHandle);
        EXPECT_EQ(info.lockerKey, c.key);
        EXPECT_EQ(info.param1, c.param1);
        EXPECT_EQ(info.param2, c.param2);
        EXPECT_EQ(info.data.size(), c.blockSize);

        // A handle that names no device queues nothing.
        device->listener.runs.clear();
        c.call(0x0200);
        // This handle differs from the device's just in its low byte, so finding a device takes
        // more than a match of the high byte.
        c.call(0x0105);
        EXPECT_TRUE(device->listener.runs.empty());
    }
}

TEST_F(ExportRecordsTest, RecordsAreCopiedAndTextsCut) {
    // The four values differ in kind and sign, so swapped fields or a wrong offset would be
    // noticed.
    DzAncSettings anc{7, 0xFFFFFFFFu, 1.5, -2.25};
    SetAncSettingsEx(kHandle, anc, 1);
    anc.word1 = 99;  // the caller may reuse its record at once
    DzGestureSettings gestures{};
    // Numbers the eleven words from 0xFF00 to 0xFF0A, which makes each position recognisable in
    // the copied block.
    for (uint32_t i = 0; i < 11; ++i) gestures.words[i] = 0xFF00u + i;
    SetGestureStatusEx(kHandle, gestures);
    std::string longName(600, 'n');
    // Index 510 is the last character that survives a cut to 511, so the marker shows both where
    // the cut falls and that no character is lost before it.
    longName[510] = 'z';
    SetDeviceNameEx(kHandle, longName.c_str());
    SetDeviceNameEx(kHandle, nullptr);  // nothing to send: ignored

    // Four calls, three records: the null name left none.
    ASSERT_EQ(device->listener.runs.size(), 3u);
    const std::vector<uint8_t>& a = device->listener.runs[0].data;
    // Two 32-bit words and two doubles, 2 * 4 + 2 * 8 = 24 bytes. The words take bytes 0 to 7 and
    // the doubles 8 to 23.
    ASSERT_EQ(a.size(), 24u);
    uint32_t w[2];
    double g[2];
    // The block is a plain byte vector, so the values are copied out instead of being read through
    // a cast pointer.
    std::memcpy(w, a.data(), 8);
    std::memcpy(g, a.data() + 8, 16);
    // Still 7 although the caller's record changed afterwards, so the field assigned there plays
    // no part in the queued data.
    EXPECT_EQ(w[0], 7u);
    EXPECT_EQ(w[1], 0xFFFFFFFFu);
    EXPECT_EQ(g[0], 1.5);
    EXPECT_EQ(g[1], -2.25);
    EXPECT_EQ(device->listener.runs[0].param1, 1.0);

    const std::vector<uint8_t>& b = device->listener.runs[1].data;
    // Eleven words of four bytes.
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(0, std::memcmp(b.data(), gestures.words, 44));

    const std::string name = device->listener.runs[2].dataText();
    // The block is 1024 bytes long whatever the name, while the text inside it ends after 511
    // characters.
    EXPECT_EQ(name.size(), 511u);
    EXPECT_EQ(name.back(), 'z');
}

TEST_F(ExportRecordsTest, EmptyExportsDoNothingWhateverTheHandle) {
    // The captures for levels 0, 1 and 2 must exist before the calls, since the test also requires
    // that no line is logged.
    LogCapture log0(0), log1(1), log2(2);
    // Three different values, so that the result export could not write to the record unnoticed.
    DzGameChatBalanceSettings balance{1, 2, 3};
    // The registered device comes first. With it, silence cannot be put down to a handle that
    // names nothing; the others show that an unknown handle draws no log line either.
    for (uint16_t h : {kHandle, uint16_t{0x0000}, uint16_t{0x0200}, uint16_t{0xFFFF}}) {
        GetFindMyBudsEx(h);
        GetAdaptiveAncStatusEx(h);
        SetAdaptiveAncStatusEx(h, 1);
        GetAdaptiveEqStatusEx(h);
        SetAdaptiveEqStatusEx(h, 1);
        GetSoundMaxVolumeEx(h);
        SetSoundMaxVolumeEx(h, 1);
        GetVoiceNoiseCancelingStatusEx(h);
        SetVoiceNoiseCancelingStatusEx(h, 1);
        GetGameChatBalanceSettingsEx(h);
        SetGameChatBalanceSettingsEx(h, balance);
        GetGameChatBalanceSettingsResultEx(h, &balance);
        GetGameChatBalanceSettingsResultEx(h, nullptr);
    }
    SendCustomCommand();
    EXPECT_TRUE(device->listener.runs.empty());
    EXPECT_EQ(balance.word, 1);
    EXPECT_EQ(balance.effective_threshold, 2);
    EXPECT_EQ(balance.failure_threshold, 3);
    EXPECT_TRUE(log0.lines().empty());
    EXPECT_TRUE(log1.lines().empty());
    EXPECT_TRUE(log2.lines().empty());
}

// ---- end to end against the simulated earbud ----

using ExportsSimTest = SettingsSimFixture;

// One request with what must leave the device, what must come back and, where given, what the
// simulated earbud must hold afterwards. A null checkStore means that the store is not looked at.
struct TaskCase {
    const char* name;
    std::function<void()> call;
    std::vector<Bytes> frames;  // channel, then the frame
    int type;
    double value1;
    double value2;
    std::function<void(sim::MmiSettingStore&)> checkStore;
};

// The channel byte is followed by 05 5A and a 16-bit length, low byte first, that counts what
// comes after it: 83 2C, the module and 00 make 4.
Bytes get(uint8_t module) { return {0x80, 0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, module, 0x00}; }
// Same layout with 82 in place of 83 and the value at the end, so the length is 5.
Bytes setByte(uint8_t module, uint8_t value) {
    return {0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, module, 0x00, value};
}

TEST_F(ExportsSimTest, EachModuleSettingSendsItsFramesAndReportsItsResult) {
    using sim::Earbud;
    // The rows run in order against one store, so a get after a set expects the value just
    // written, and moving a row changes its result. Auto power-off is given in minutes and sent in
    // seconds, low byte first: 5 minutes are 300 s, 0x012C, sent as 2C 01; 1092 minutes are 65520
    // s, 0xFFF0, sent as F0 FF, the largest whole minute that fits 16 bits. Zero minutes clears
    // the enable bytes as well as the time.
    const std::vector<TaskCase> cases = {
        {"touch get", [] { GetTouchStatusEx(kHandle); }, {get(0)}, 1500, 1, 0, nullptr},
        {"touch set", [] { SetTouchStatusEx(kHandle, 0); }, {setByte(0, 0)}, 1501, 0, 0,
         [](sim::MmiSettingStore& s) { EXPECT_EQ(s.get(Earbud::Agent, 0), Bytes{0x00}); }},
        {"touch get after set", [] { GetTouchStatusEx(kHandle); }, {get(0)}, 1500, 0, 0, nullptr},
        {"auto play/pause get", [] { GetAutoPlayPauseStatusEx(kHandle); }, {get(2)}, 1502, 1, 0, nullptr},
        {"auto play/pause set", [] { SetAutoPlayPauseStatusEx(kHandle, 0); }, {setByte(2, 0)}, 1503, 0, 0,
         [](sim::MmiSettingStore& s) { EXPECT_EQ(s.get(Earbud::Agent, 2), Bytes{0x00}); }},
        {"auto power-off get, 300 s", [] { GetAutoPowerOffStatusEx(kHandle); }, {get(1)}, 1504, 5, 0, nullptr},
        {"auto power-off set 5 minutes",
         [] { SetAutoPowerOffStatusEx(kHandle, 5); },
         {{0x80, 0x05, 0x5A, 0x08, 0x00, 0x82, 0x2C, 0x01, 0x00, 0x01, 0x00, 0x2C, 0x01}},
         1505,
         0,
         0,
         nullptr},
        {"auto power-off set 1092 minutes",
         [] { SetAutoPowerOffStatusEx(kHandle, 1092); },
         {{0x80, 0x05, 0x5A, 0x08, 0x00, 0x82, 0x2C, 0x01, 0x00, 0x01, 0x00, 0xF0, 0xFF}},
         1505,
         0,
         0,
         nullptr},
        {"auto power-off get, 65520 s", [] { GetAutoPowerOffStatusEx(kHandle); }, {get(1)}, 1504, 1092, 0, nullptr},
        {"auto power-off off",
         [] { SetAutoPowerOffStatusEx(kHandle, 0); },
         {{0x80, 0x05, 0x5A, 0x08, 0x00, 0x82, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
         1505,
         0,
         0,
         nullptr},
        {"auto power-off get, disabled", [] { GetAutoPowerOffStatusEx(kHandle); }, {get(1)}, 1504, 0, 0, nullptr},
        {"sidetone state get", [] { GetSidetoneStateEx(kHandle); }, {get(7), get(6)}, 1508, 0, 10, nullptr},
        {"sidetone state set",
         [] { SetSidetoneStateEx(kHandle, 1, 300); },
         {setByte(7, 1), {0x80, 0x05, 0x5A, 0x06, 0x00, 0x82, 0x2C, 0x06, 0x00, 0x2C, 0x01}},
         1509,
         0,
         0,
         [](sim::MmiSettingStore& s) {
             // One sidetone request writes two modules, first the switch in 7 and then the level
             // in 6.
             EXPECT_EQ(s.get(Earbud::Agent, 7), Bytes{0x01});
             // The level is 300, 0x012C, stored low byte first. It needs two bytes, so a level cut
             // to 8 bits would show up here as 2C alone.
             EXPECT_EQ(s.get(Earbud::Agent, 6), (Bytes{0x2C, 0x01}));
         }},
        {"sidetone state get after set", [] { GetSidetoneStateEx(kHandle); }, {get(7), get(6)}, 1508, 1, 300, nullptr},
        {"passthrough get", [] { GetAdvancedPassthroughStatusEx(kHandle); }, {get(8)}, 7000, 0, 0, nullptr},
        {"passthrough set", [] { SetAdvancedPassthroughStatusEx(kHandle, 1); }, {setByte(8, 1)}, 7001, 0, 0, nullptr},
        {"passthrough get after set", [] { GetAdvancedPassthroughStatusEx(kHandle); }, {get(8)}, 7000, 1, 0, nullptr},
        {"voice prompts set", [] { SetVoicePromptsStatusEx(kHandle, 0xFE); }, {setByte(9, 0xFE)}, 1511, 0, 0, nullptr},
        {"voice prompts get", [] { GetVoicePromptsStatusEx(kHandle); }, {get(9)}, 1510, 0xFE, 0, nullptr},
    };
    for (const TaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the sent frames but not the results, which is why the results are counted from
        // the number already there.
        dev->clearRecords();
        const size_t before = results().size();
        c.call();
        // Stops the test when no new result arrives, because the last element would then be that
        // of the previous row, or there would be none.
        ASSERT_TRUE(waitResults(before + 1));
        const Event r = results().back();
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, 0);
        // For a set the values stay 0 in these rows; a get carries its reading here, and the
        // sidetone get also uses the second value for the level.
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, c.value2);
        EXPECT_EQ(r.message, "");
        // The whole list is compared, so an extra, missing or reordered frame fails the row.
        EXPECT_EQ(sentFrames(), c.frames);
        if (c.checkStore) c.checkStore(*store);
    }
}

TEST_F(ExportsSimTest, ConnectedDeviceTypeZeroSendsWithoutThePrefix) {
    // The type has to be set before the request, since it decides the channel byte the frame is
    // sent with.
    SetConnectedDeviceTypeEx(kHandle, 0);
    GetTouchStatusEx(kHandle);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].type, 1500);
    EXPECT_EQ(results()[0].value1, 1);
    // The frame is that of a normal touch get, except that the channel byte is 0x00 instead of
    // 0x80.
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{0x00, 0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, 0x00, 0x00}}));
}

// The same reason appears twice in different dress: the warning names the step with its Do prefix,
// while the message for the host starts with the bare request name and a colon.
struct RejectCase {
    const char* name;
    std::function<void()> call;
    int type;
    const char* warning;  // after the tag
    const char* message;
    // The default lets the rows that need no particular device state leave the field out.
    std::function<void(DazaruBaseDevice&)> setUp = nullptr;  // the device's fields, when they matter
};

// The factory reset is refused for this combination: a device of type 1 whose partner flag is 0.
void earbudsWithoutPartner(DazaruBaseDevice& d) {
    d.mDeviceType = 1;
    d.gIsPartnerExisting = 0;
}

TEST_F(ExportsSimTest, RefusedValuesEndAtOnceWithTheirMessageAndSendNothing) {
    // The values sit at the edges. 1093 minutes are 65580 s, just over the 65535 that 16 bits
    // hold. 35791395 minutes are 2147483700 s, just over INT32_MAX, so the limit has to hold even
    // where the product would overflow 32 bits. INT32_MIN must be seen as negative. A smart switch
    // value of 257, whose low byte is 1, is refused as well, so the check looks at more than that
    // byte.
    const std::vector<RejectCase> cases = {
        {"touch 2", [] { SetTouchStatusEx(kHandle, 2); }, 1501, ", step = DoSetTouchStatus, warning = onoff must be 0 or 1.",
         "SetTouchStatus: onoff must be 0 or 1."},
        {"touch 255", [] { SetTouchStatusEx(kHandle, 255); }, 1501,
         ", step = DoSetTouchStatus, warning = onoff must be 0 or 1.", "SetTouchStatus: onoff must be 0 or 1."},
        {"auto play/pause 2", [] { SetAutoPlayPauseStatusEx(kHandle, 2); }, 1503,
         ", step = DoSetAutoPlayPauseStatus, warning = onoff must be 0 or 1.",
         "SetAutoPlayPauseStatus: onoff must be 0 or 1."},
        {"passthrough 7", [] { SetAdvancedPassthroughStatusEx(kHandle, 7); }, 7001,
         ", step = DoSetAdvancedPassthroughStatus, warning = onoff must be 0 or 1.",
         "SetAdvancedPassthroughStatus: onoff must be 0 or 1."},
        {"auto power-off -1", [] { SetAutoPowerOffStatusEx(kHandle, -1); }, 1505,
         ", step = DoSetAutoPowerOffStatus, warning = interval must be positive.",
         "SetAutoPowerOffStatus: interval must be positive."},
        {"auto power-off INT32_MIN", [] { SetAutoPowerOffStatusEx(kHandle, INT32_MIN); }, 1505,
         ", step = DoSetAutoPowerOffStatus, warning = interval must be positive.",
         "SetAutoPowerOffStatus: interval must be positive."},
        {"auto power-off 1093", [] { SetAutoPowerOffStatusEx(kHandle, 1093); }, 1505,
         ", step = DoSetAutoPowerOffStatus, warning = interval too large.", "SetAutoPowerOffStatus: interval too large."},
        {"auto power-off 35791395", [] { SetAutoPowerOffStatusEx(kHandle, 35791395); }, 1505,
         ", step = DoSetAutoPowerOffStatus, warning = interval too large.", "SetAutoPowerOffStatus: interval too large."},
        {"auto power-off INT32_MAX", [] { SetAutoPowerOffStatusEx(kHandle, INT32_MAX); }, 1505,
         ", step = DoSetAutoPowerOffStatus, warning = interval too large.", "SetAutoPowerOffStatus: interval too large."},
        {"smart switch 0", [] { SetSmartSwitchStatusEx(kHandle, 0); }, 1017,
         ", step = DoSetSmartSwitchStatus, warning = invalid music setting.",
         "SetSmartSwitchStatus: invalid music setting."},
        {"smart switch 3", [] { SetSmartSwitchStatusEx(kHandle, 3); }, 1017,
         ", step = DoSetSmartSwitchStatus, warning = invalid music setting.",
         "SetSmartSwitchStatus: invalid music setting."},
        {"smart switch 257", [] { SetSmartSwitchStatusEx(kHandle, 257); }, 1017,
         ", step = DoSetSmartSwitchStatus, warning = invalid music setting.",
         "SetSmartSwitchStatus: invalid music setting."},
        {"environment detection 2", [] { SetEnvironmentDetectionStatusEx(kHandle, 2); }, 7004,
         ", step = DoSetEnvironmentDetectionStatus, warning = onoff must be 0 or 1.",
         "SetEnvironmentDetectionStatus: onoff must be 0 or 1."},
        {"factory reset of earbuds without partner", [] { SetFactoryResetEx(kHandle); }, 5004,
         ", step = DoFactoryReset, warning = Please check partner exists.", "FactoryReset: Please check partner exists.",
         earbudsWithoutPartner},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->clearRecords();
        // Frames, log and events are all emptied, since the checks below count what this one
        // request caused.
        log->clear();
        rec.clear();
        // Runs before the call, as the request is judged by the fields it finds. The change is not
        // undone, and the one row that has a set-up stands last.
        if (c.setUp) c.setUp(*device);
        // The refusal is delivered before the export returns.
        c.call();
        const std::vector<Event> r = results();
        // Read without waiting: the test would fail here if the refusal came later from another
        // thread.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].type, c.type);
        EXPECT_EQ(r[0].status, kStatusCancel);
        EXPECT_EQ(r[0].value1, 0);
        EXPECT_EQ(r[0].value2, 0);
        EXPECT_EQ(r[0].message, c.message);
        // Stays -1 unless the expected line is found, so one comparison checks both that the
        // warning was logged and that its level is 0.
        int level = -1;
        for (const auto& line : log->lines())
            if (line.second == std::string("tag = DazaruMmiControl(0x0100)") + c.warning) level = line.first;
        EXPECT_EQ(level, 0);
        // The unfiltered event list is counted, so a start notification next to the refusal would
        // be noticed too.
        EXPECT_EQ(rec.events().size(), 1u) << "no task started";
        EXPECT_TRUE(sentFrames().empty());
    }
    // The device takes the next record at once.
    GetTouchStatusEx(kHandle);
    // The refusal of the last row is still recorded, so the new result is the second one.
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(results()[1].type, 1500);
}

// Seven requests from one thread without waiting in between, mixing served, refused and unserved
// ones. The results must come back in the same order, one for each request.
TEST_F(ExportsSimTest, RecordsRunInCallOrder) {
    SetTouchStatusEx(kHandle, 0);
    GetTouchStatusEx(kHandle);
    SetTouchStatusEx(kHandle, 9);  // refused in its turn, not before
    SetAutoPowerOffStatusEx(kHandle, 10);
    GetAutoPowerOffStatusEx(kHandle);
    GetMultiAIStatusEx(kHandle);  // no handler yet: ends unserved and the next one runs
    GetSidetoneStateEx(kHandle);
    ASSERT_TRUE(waitResults(7));
    const std::vector<Event> r = results();
    // The refused set keeps its own type, 1501, whereas the request that no handler takes ends
    // with type -1 and the fail status.
    const std::vector<std::pair<int, int>> typeStatus = {{1501, 0}, {1500, 0}, {1501, kStatusCancel}, {1505, 0},
                                                         {1504, 0}, {-1, kStatusFail}, {1508, 0}};
    // The loop indexes both lists by the same number, so the sizes must agree first.
    ASSERT_EQ(r.size(), typeStatus.size());
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].type, typeStatus[i].first);
        EXPECT_EQ(r[i].status, typeStatus[i].second);
    }
    // The get sees the 0 of the set queued before it, not the 9 that was refused after it.
    EXPECT_EQ(r[1].value1, 0);
    // The 10 minutes set one request earlier, read back in minutes.
    EXPECT_EQ(r[4].value1, 10);
    EXPECT_EQ(r[5].message, "API (GET_MULTI_AI_STATUS) : ret == false");
}

TEST_F(ExportsSimTest, SettingChangedOnTheDeviceReachesTheHostAsANotification) {
    // The start-up made the common control, whose indication check takes these frames.
    ASSERT_TRUE(device->existingControl(DazaruBaseDevice::ControlKind::Common));
    // Three modules change: 0 to 0, 6 to -3 and 8 to 1. The host sees each as a notification whose
    // first value is 200 plus the module and whose second is the new value.
    sim::notifyMmiSettingChange(*dev, *store, 0x80, sim::Earbud::Agent, 0, 0);
    sim::notifyMmiSettingChange(*dev, *store, 0x80, sim::Earbud::Agent, 6, -3);
    sim::notifyMmiSettingChange(*dev, *store, 0x80, sim::Earbud::Agent, 8, 1);
    // Every control that keeps the base's indication check reports the frame (the LE Audio
    // control as well as the common one), so each change may come more than once.
    ASSERT_TRUE(rec.waitFor([](const std::vector<Event>& ev) {
        // Waits for 208, the last change sent, so the notifications of the two earlier ones are
        // expected to be in by then.
        for (const Event& e : notificationsOf(ev))
            if (e.value1 == 208) return true;
        return false;
    }));
    const std::vector<Event> n = notifications();
    // Folds neighbouring notifications for the same setting into one: 200, 200, 206, 206, 208
    // becomes 200, 206, 208. The first of each run supplies the value.
    std::vector<std::pair<double, double>> changes;
    for (const Event& e : n)
        if (changes.empty() || changes.back().first != e.value1) changes.emplace_back(e.value1, e.value2);
    EXPECT_EQ(changes, (std::vector<std::pair<double, double>>{{200, 0}, {206, -3}, {208, 1}}));
    // Goes over the unfolded list, so a foreign notification is named in the failure output.
    for (const Event& e : n) EXPECT_TRUE(e.value1 == 200 || e.value1 == 206 || e.value1 == 208) << e.value1;
    for (const Event& e : n) EXPECT_EQ(e.message, "");
    // A change made on the device answers no request, so it must not show up among the results.
    EXPECT_TRUE(results().empty());

    // The device reads back what it reported.
    GetTouchStatusEx(kHandle);
    // The first result of the test, as the notifications do not count.
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].value1, 0);
}

class ExportsTimeoutTest : public SettingsSimFixture {
protected:
    // The larger clock factor is for the resends and the time-out that this test has to go
    // through.
    ExportsTimeoutTest() : SettingsSimFixture(50.0) {}
};

TEST_F(ExportsTimeoutTest, RefusedStatusEndsInATimeOutAndClearsTheQueuedRecords) {
    // Makes the agent answer requests for module 0 with status 1 until the refusal is lifted
    // further down.
    store->refuse(sim::Earbud::Agent, 0, 0x01);
    SetTouchStatusEx(kHandle, 1);
    GetTouchStatusEx(kHandle);  // queued behind it, dropped by the time-out
    ASSERT_TRUE(waitResults(1));
    const Event r = results()[0];
    // A time-out reports type -1 rather than the 1501 of the request; the message is what names
    // the request and the command.
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "SET_TOUCH_STATUS->SetTouchStatusCmd(0x0100):ERROR_STATUS timeout");
    // First send and three resends, all refused; the queued get never goes out.
    ASSERT_TRUE(ctltest::eventually([&] { return device->getMmiControl()->getCurrentTask() == nullptr; }));
    // Taken only after the control has no current task, so a further resend or the queued get
    // would already be in the list.
    const std::vector<Bytes> frames = sentFrames();
    EXPECT_EQ(frames.size(), 4u);
    // A resend repeats the first frame unchanged.
    for (const Bytes& f : frames) EXPECT_EQ(f, setByte(0, 1));
    // The dropped get produces no result of its own, so the host hears just of the request that
    // failed.
    EXPECT_EQ(results().size(), 1u);

    // A later request runs normally.
    store->refuse(sim::Earbud::Agent, 0, 0);
    // Needs the refusal lifted first. That it succeeds shows that the time-out left neither the
    // control nor its queue blocked.
    GetTouchStatusEx(kHandle);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(results()[1].type, 1500);
    EXPECT_EQ(results()[1].status, 0);
}

}  // namespace
