// The keyboard/mouse setting writes and reads: every member through its API record against the
// simulated chip, the handlers' parameter checks, and answers the chip gets wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keyboard_mouse/kbm_settings.h"
#include "tests/keyboard_mouse/kbm_fixture.h"

namespace {

using namespace kbmtest;

Bytes powerSavingBlock(uint32_t a, uint32_t b, uint32_t c) {
    Bytes block(12);
    const uint32_t v[3] = {a, b, c};
    std::memcpy(block.data(), v, sizeof v);
    return block;
}

const Bytes kPowerSavingBytes = {0x3C, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0x84, 0x03, 0x00, 0x00};

// A member's request, what the chip gets and answers, and the record the host gets.
struct MemberCase {
    const char* name;
    ApiId id;
    double p1;
    double p2;
    Bytes block;
    uint16_t readId;  // the read whose answer data the chip is given (0: none)
    Bytes chipData;
    Bytes frame;  // after the routing byte 0x90
    int type;
    double value1;
    double value2;
    Bytes message;  // the first bytes of the message field; the rest is zero
};

// clang-format off
const std::vector<MemberCase> kMembers = {
    {"power saving write", ApiId::RU9275_SET_POWERSAVING, 0, 0, powerSavingBlock(60, 300, 900), 0, {},
     {0x05, 0x5A, 0x0E, 0x00, 0x12, 0x30, 0x3C, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0x84, 0x03, 0x00, 0x00},
     30005, 0, 0, {}},
    {"DPI write", ApiId::RU9275_SET_DPI, 2, 1600, {}, 0, {},
     {0x05, 0x5A, 0x05, 0x00, 0xC4, 0x30, 0x02, 0x40, 0x06}, 30011, 0, 0, {}},
    {"DPI loop range", ApiId::MOUSE_SET_DPILOOPRANGE, 5, 0, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xC6, 0x30, 0x05}, 30013, 0, 0, {}},
    {"DPI current stage", ApiId::MOUSE_SET_DPICURRENT, 4, 0, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xC7, 0x30, 0x04}, 30014, 0, 0, {}},
    {"profile, mouse", ApiId::MOUSE_CHANGE_PROFILE, 2, 3, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xC8, 0x30, 0x02}, 30015, 0, 0, {}},
    {"profile, keyboard", ApiId::MOUSE_CHANGE_PROFILE, 2, 4, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xC8, 0x30, 0x02}, 30035, 0, 0, {}},
    {"profile, other kind", ApiId::MOUSE_CHANGE_PROFILE, 9, 5, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xC8, 0x30, 0x09}, 30015, 0, 0, {}},
    {"debounce, flag 1", ApiId::MOUSE_SET_DEBOUNCE, 8, 1, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xCA, 0x30, 0x88}, 30017, 0, 0, {}},
    {"debounce, flag 2", ApiId::MOUSE_SET_DEBOUNCE, 8, 2, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xCA, 0x30, 0x08}, 30017, 0, 0, {}},
    {"debounce 30, flag 1", ApiId::MOUSE_SET_DEBOUNCE, 30, 1, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xCA, 0x30, 0x9E}, 30017, 0, 0, {}},
    {"lift-off distance", ApiId::MOUSE_SET_SENSORLOD, 5, 0, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xCC, 0x30, 0x05}, 30019, 0, 0, {}},
    {"motion sync", ApiId::UNNAMED_127, 1, 0, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xD2, 0x30, 0x01}, 30027, 0, 0, {}},
    {"angle snapping", ApiId::UNNAMED_129, 257, 0, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xD4, 0x30, 0x01}, 30029, 0, 0, {}},
    {"ripple control", ApiId::UNNAMED_131, 0, 0, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xD6, 0x30, 0x00}, 30031, 0, 0, {}},
    {"restore, mouse", ApiId::MOUSE_RESTROE_SETTING, 3, 0, {}, 0, {},
     {0x05, 0x5A, 0x02, 0x00, 0xCE, 0x30}, 30021, 0, 0, {}},
    {"restore, keyboard", ApiId::MOUSE_RESTROE_SETTING, 4, 0, {}, 0, {},
     {0x05, 0x5A, 0x02, 0x00, 0xCE, 0x30}, 30033, 0, 0, {}},
    {"gaming mode write", ApiId::UNNAMED_140, 2, 0, {}, 0, {},
     {0x05, 0x5A, 0x03, 0x00, 0xE0, 0x30, 0x02}, 30037, 0, 0, {}},

    {"power saving read", ApiId::RU9275_GET_POWERSAVING, 0, 0, {}, 0x3013, kPowerSavingBytes,
     {0x05, 0x5A, 0x02, 0x00, 0x13, 0x30}, 30006, 0, 0, kPowerSavingBytes},
    {"DPI read, bit 7 set", ApiId::RU9275_GET_DPI, 0, 0, {}, 0x30C5, {0x03, 0x82, 0x20, 0x03},
     {0x05, 0x5A, 0x02, 0x00, 0xC5, 0x30}, 30012, 1, 0, {0x03, 0x02, 0x20, 0x03}},
    {"DPI read, bit 7 clear", ApiId::RU9275_GET_DPI, 0, 0, {}, 0x30C5, {0x03, 0x02, 0x20, 0x03},
     {0x05, 0x5A, 0x02, 0x00, 0xC5, 0x30}, 30012, 0, 0, {0x03, 0x02, 0x20, 0x03}},
    {"profile read, mouse", ApiId::MOUSE_GET_PROFILE, 3, 0, {}, 0x30C9, {0x02},
     {0x05, 0x5A, 0x02, 0x00, 0xC9, 0x30}, 30016, 2, 0, {}},
    {"profile read, keyboard", ApiId::MOUSE_GET_PROFILE, 4, 0, {}, 0x30C9, {0x02},
     {0x05, 0x5A, 0x02, 0x00, 0xC9, 0x30}, 30036, 2, 0, {}},
    {"debounce read", ApiId::MOUSE_GET_DEBOUNCE, 1, 0, {}, 0x30CB, {0x88},
     {0x05, 0x5A, 0x03, 0x00, 0xCB, 0x30, 0x01}, 30018, 8, 1, {}},
    {"lift-off distance read", ApiId::MOUSE_GET_SENSORLOD, 0, 0, {}, 0x30CD, {0xC8},
     {0x05, 0x5A, 0x02, 0x00, 0xCD, 0x30}, 30020, 200, 0, {}},
    {"battery, keyboard", ApiId::MOUSE_GET_BATTERY, 4, 0, {}, 0x30CF, {0x01, 0x5A},
     {0x05, 0x5A, 0x02, 0x00, 0xCF, 0x30}, 30034, 1, 90, {}},
    {"battery, mouse", ApiId::MOUSE_GET_BATTERY, 3, 0, {}, 0x30CF, {0x01, 0x5A},
     {0x05, 0x5A, 0x02, 0x00, 0xCF, 0x30}, 30022, 1, 90, {}},
    {"motion sync read", ApiId::UNNAMED_128, 0, 0, {}, 0x30D3, {0x01},
     {0x05, 0x5A, 0x02, 0x00, 0xD3, 0x30}, 30028, 1, 0, {}},
    {"angle snapping read", ApiId::UNNAMED_130, 0, 0, {}, 0x30D5, {0x00},
     {0x05, 0x5A, 0x02, 0x00, 0xD5, 0x30}, 30030, 0, 0, {}},
    {"ripple control read", ApiId::UNNAMED_132, 0, 0, {}, 0x30D7, {0xFF},
     {0x05, 0x5A, 0x02, 0x00, 0xD7, 0x30}, 30032, 255, 0, {}},
    {"gaming mode read, no data", ApiId::UNNAMED_141, 0, 0, {}, 0x30E1, {},
     {0x05, 0x5A, 0x02, 0x00, 0xE1, 0x30}, 30038, 0, 0, {}},
};
// clang-format on

using KbmSettingsTest = KbmFixture;

TEST_F(KbmSettingsTest, EveryMemberSendsItsFrameAndReportsTheChipsAnswer) {
    for (const MemberCase& c : kMembers) {
        SCOPED_TRACE(c.name);
        if (c.readId != 0) chip->setData(c.readId, c.chipData);
        dev->clearRecords();
        const Event r = run([&] { queue(c.id, c.p1, c.p2, c.block); });
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{onChip(c.frame)});
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, c.value2);
        Bytes message(r.rawMessage.size(), 0);
        std::copy(c.message.begin(), c.message.end(), message.begin());
        EXPECT_EQ(r.rawMessage, message);
    }
}

// A write's payload lands in the chip's store; a write answered with extra bytes is still taken.
TEST_F(KbmSettingsTest, WritesReachTheChipAndAcceptLongerAnswers) {
    chip->handle(0x30CC, [](const sim::NodeCall&) {
        sim::ChipAnswer a;
        a.data = {0xAA, 0xBB};
        return a;
    });
    const Event r = run([&] { queue(ApiId::MOUSE_SET_SENSORLOD, 2); });
    EXPECT_EQ(r.type, 30019);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value1, 0);
    EXPECT_TRUE(log->contains("VoveMouseSetSensorLOD respParser=055B05" "00CC3000AABB"));
    run([&] { queue(ApiId::MOUSE_SET_DEBOUNCE, 12, 1); });
    EXPECT_EQ(chip->written(0x30CA), Bytes{0x8C});
}

TEST_F(KbmSettingsTest, MembersLogTheirValuesAndKinds) {
    run([&] { queue(ApiId::RU9275_SET_DPI, 2, 1600); });
    run([&] { queue(ApiId::MOUSE_SET_DEBOUNCE, 8, 1); });
    run([&] { queue(ApiId::RU9275_SET_POWERSAVING, 0, 0, powerSavingBlock(60, 300, 900)); });
    run([&] { queue(ApiId::RU9275_GET_POWERSAVING); });
    chip->setData(0x30CF, {0x01, 0x5A});
    run([&] { queue(ApiId::MOUSE_GET_BATTERY, 4); });
    run([&] { queue(ApiId::MOUSE_RESTROE_SETTING, 3); });
    run([&] { queue(ApiId::MOUSE_GET_BATTERY, 9); });  // another kind: the mouse's
    for (const char* line : {
             "Vove9275SetDPI() val:1600", "Vove9275SetDPI() genVovePacket:", "RU9275SetDPITask()",
             "RU9275SetDPITask genTaskCmdList()", "RU9275SetDPITask getResult_hex_str=055B0300C43000",
             "tag = DazaruRU9275Control(0x0100), input = DPIstage: 2",
             "tag = DazaruRU9275Control(0x0100), input = DPI: 1600", "VoveMouseSetDebounce() rate:136",
             "tag = DazaruRU9275Control(0x0100), input = debouncetime: 8",
             "Vove9275SetPowerSavingTime() val:60,300,900", "RU9275SetPowerSavingTask genTaskCmdList()14",
             "tag = DazaruRU9275Control(0x0100), input = idle1timeout: 60",
             "tag = DazaruRU9275Control(0x0100), input = standbytimeout: 900",
             "RU9275GetPowerSavingTask genTaskCmdList()2", "RU9275GetPowerSavingTask getResults(keyboard)",
             "MouseGetBatteryTask getResults(keyboard)", "MouseGetBatteryTask is chargering (extra1)=1",
             "MouseGetBatteryTask battery (extra2)=90", "MouseRestoreSettingTask getResults(mouse)",
             "MouseGetBatteryTask getResults(mouse)", "VoveMouseGetBattery respParser=055B0500CF30" "00015A"}) {
        EXPECT_TRUE(log->contains(line)) << line;
    }
    EXPECT_FALSE(log->contains("MouseGetBatteryTask getResult_hex_str="));
}

// ---- rejections ----

struct RejectCase {
    const char* name;
    ApiId id;
    double p1;
    double p2;
    Bytes block;
    int type;
    const char* message;
    const char* warning;  // after "tag = DazaruRU9275Control(0x0100)"
};

// clang-format off
const std::vector<RejectCase> kRejections = {
    {"stage 5 with a good DPI", ApiId::RU9275_SET_DPI, 5, 1000, {}, 30011, "DoSetDPI: DPIstage index range 0~4",
     ", step = DoSetDPI, warning = DPIstage index range 0~4 (5)"},
    {"stage 5 with a bad DPI", ApiId::RU9275_SET_DPI, 5, 25, {}, 30011, "DoSetDPI: DPIstage index range 0~4",
     ", step = DoSetDPI, warning = DPIstage index range 0~4 (5)"},
    {"DPI 26050", ApiId::RU9275_SET_DPI, 0, 26050, {}, 30011, "DoSetDPI: DPI 3395 range 50~26000",
     ", step = DoSetDPI, warning = DPI 3395 range 50~26000 (26050)"},
    {"DPI 25", ApiId::RU9275_SET_DPI, 0, 25, {}, 30011, "DoSetDPI: DPI 3395 range 50~26000",
     ", step = DoSetDPI, warning = DPI 3395 range 50~26000 (25)"},
    {"DPI 0", ApiId::RU9275_SET_DPI, 0, 0, {}, 30011, "DoSetDPI: DPI 3395 range 50~26000",
     ", step = DoSetDPI, warning = DPI 3395 range 50~26000 (0)"},
    {"DPI 1234", ApiId::RU9275_SET_DPI, 0, 1234, {}, 30011, "DoSetDPI: DPI 3395 range 50~26000",
     ", step = DoSetDPI, warning = DPI 3395 range 50~26000 (1234)"},
    {"DPI negative", ApiId::RU9275_SET_DPI, 0, -50, {}, 30011, "DoSetDPI: DPI 3395 range 50~26000",
     ", step = DoSetDPI, warning = DPI 3395 range 50~26000 (4294967246)"},
    {"loop range 0", ApiId::MOUSE_SET_DPILOOPRANGE, 0, 0, {}, 30013, "DoSetDPILoopRange: DPIstage number range 1~5",
     ", step = DoSetDPILoopRange, warning = DPIstage number range 1~5 (0)"},
    {"loop range 6", ApiId::MOUSE_SET_DPILOOPRANGE, 6, 0, {}, 30013, "DoSetDPILoopRange: DPIstage number range 1~5",
     ", step = DoSetDPILoopRange, warning = DPIstage number range 1~5 (6)"},
    {"loop range 256 is 0", ApiId::MOUSE_SET_DPILOOPRANGE, 256, 0, {}, 30013,
     "DoSetDPILoopRange: DPIstage number range 1~5",
     ", step = DoSetDPILoopRange, warning = DPIstage number range 1~5 (0)"},
    {"current stage 5", ApiId::MOUSE_SET_DPICURRENT, 5, 0, {}, 30014, "DoSetDPICurrent: DPIstage index range 0~4",
     ", step = DoSetDPICurrent, warning = DPIstage index range 0~4 (5)"},
    {"mouse profile 4", ApiId::MOUSE_CHANGE_PROFILE, 4, 3, {}, 30015, "DoChangeProfile, warning = profile out of idx:4",
     ", step = DoChangeProfile, warning = profile out of idx"},
    {"keyboard profile 3", ApiId::MOUSE_CHANGE_PROFILE, 3, 4, {}, 30035,
     "DoChangeProfile, warning = profile out of idx:3", ", step = DoChangeProfile, warning = profile out of idx"},
    {"mouse profile 255", ApiId::MOUSE_CHANGE_PROFILE, 255, 3, {}, 30015,
     "DoChangeProfile, warning = profile out of idx:255", ", step = DoChangeProfile, warning = profile out of idx"},
    {"keyboard profile 255", ApiId::MOUSE_CHANGE_PROFILE, 255, 4, {}, 30035,
     "DoChangeProfile, warning = profile out of idx:255", ", step = DoChangeProfile, warning = profile out of idx"},
    {"debounce 31", ApiId::MOUSE_SET_DEBOUNCE, 31, 1, {}, 30017, "DoSetDebounce, warning = debouncetime range 0~30 ms",
     ", step = DoSetDebounce, warning = debouncetime range 0~30 ms"},
    {"debounce -1", ApiId::MOUSE_SET_DEBOUNCE, -1, 0, {}, 30017, "DoSetDebounce, warning = debouncetime range 0~30 ms",
     ", step = DoSetDebounce, warning = debouncetime range 0~30 ms"},
    {"lift-off distance 6", ApiId::MOUSE_SET_SENSORLOD, 6, 0, {}, 30019, "DoSetSensorLOD, warning = LOD 1mm ,2mm",
     ", step = DoSetSensorLOD, warning = LOD 1mm ,2mm"},
    {"power saving, no block", ApiId::RU9275_SET_POWERSAVING, 0, 0, {}, 30005,
     "DoSetPowerSavingTime: parameter block is missing.",
     ", step = DoSetPowerSavingTime, warning = parameter block is missing."},
    {"power saving, 11 bytes", ApiId::RU9275_SET_POWERSAVING, 0, 0, Bytes(11, 1), 30005,
     "DoSetPowerSavingTime: parameter block is missing.",
     ", step = DoSetPowerSavingTime, warning = parameter block is missing."},
};
// clang-format on

TEST_F(KbmSettingsTest, RefusedParametersGiveOneRecordAndNothingOnTheWire) {
    for (const RejectCase& c : kRejections) {
        SCOPED_TRACE(c.name);
        rec.clear();
        log->clear();
        dev->clearRecords();
        queue(c.id, c.p1, c.p2, c.block);
        device->getReportRate();  // runs once the refusal ended its record
        ASSERT_TRUE(waitResults(2));
        const std::vector<Event> r = results();
        EXPECT_EQ(r[0].type, c.type);
        EXPECT_EQ(r[0].status, kStatusCancel);
        EXPECT_EQ(r[0].message, c.message);
        EXPECT_EQ(r[0].value1, 0);
        EXPECT_EQ(r[1].type, 30004);
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{onChip({0x05, 0x5A, 0x02, 0x00, 0x11, 0x30})});
        bool warned = false;
        for (const auto& [level, text] : log->lines())
            if (text == std::string("tag = DazaruRU9275Control(0x0100)") + c.warning) warned = level == 0;
        EXPECT_TRUE(warned);
        EXPECT_EQ(records().size(), 3u);  // the refusal, the read's start and its result
    }
}

TEST_F(KbmSettingsTest, BoundaryValuesPassTheChecks) {
    struct Pass {
        ApiId id;
        double p1;
        double p2;
        int type;
    };
    for (const Pass& c : std::vector<Pass>{{ApiId::RU9275_SET_DPI, 4, 26000, 30011},
                                           {ApiId::RU9275_SET_DPI, 0, 50, 30011},
                                           {ApiId::MOUSE_SET_DPILOOPRANGE, 1, 0, 30013},
                                           {ApiId::MOUSE_SET_DPICURRENT, 0, 0, 30014},
                                           {ApiId::MOUSE_CHANGE_PROFILE, 3, 3, 30015},
                                           {ApiId::MOUSE_CHANGE_PROFILE, 0, 4, 30035},
                                           {ApiId::MOUSE_SET_DEBOUNCE, 0, 0, 30017},
                                           {ApiId::MOUSE_SET_SENSORLOD, 0, 0, 30019}}) {
        SCOPED_TRACE(apiIdValue(c.id));
        const Event r = run([&] { queue(c.id, c.p1, c.p2); });
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, 0);
    }
}

// ---- answers the chip gets wrong ----

TEST_F(KbmSettingsTest, ShortAnswersCountMissingBytesAsZero) {
    struct Short {
        const char* name;
        ApiId id;
        double p1;
        uint16_t readId;
        Bytes data;
        double value1;
        double value2;
        Bytes message;
    };
    for (const Short& c : std::vector<Short>{
             {"DPI, one byte", ApiId::RU9275_GET_DPI, 0, 0x30C5, {0x83}, 0, 0, {0x83}},
             {"DPI, none", ApiId::RU9275_GET_DPI, 0, 0x30C5, {}, 0, 0, {}},
             {"battery, none", ApiId::MOUSE_GET_BATTERY, 3, 0x30CF, {}, 0, 0, {}},
             {"battery, flag only", ApiId::MOUSE_GET_BATTERY, 3, 0x30CF, {0x01}, 1, 0, {}},
             {"power saving, 5 bytes", ApiId::RU9275_GET_POWERSAVING, 0, 0x3013, {1, 2, 3, 4, 5}, 0, 0,
              {1, 2, 3, 4, 5}},
             {"power saving, 14 bytes", ApiId::RU9275_GET_POWERSAVING, 0, 0x3013,
              {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
             {"debounce, none", ApiId::MOUSE_GET_DEBOUNCE, 7, 0x30CB, {}, 0, 7, {}},
         }) {
        SCOPED_TRACE(c.name);
        chip->setData(c.readId, c.data);
        const Event r = run([&] { queue(c.id, c.p1); });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, c.value2);
        Bytes message(r.rawMessage.size(), 0);
        std::copy(c.message.begin(), c.message.end(), message.begin());
        EXPECT_EQ(r.rawMessage, message);
    }
}

TEST_F(KbmSettingsTest, ADpiAnswerLongerThanTheMessageIsCutToIt) {
    Bytes data(1500, 0x11);
    data[1] = 0x81;
    chip->setData(0x30C5, data);
    const Event r = run([&] { queue(ApiId::RU9275_GET_DPI); });
    EXPECT_EQ(r.value1, 1);
    ASSERT_EQ(r.rawMessage.size(), 1024u);
    EXPECT_EQ(r.rawMessage[1], 0x01);
    EXPECT_EQ(r.rawMessage[1022], 0x11);
}

class KbmSettingsTimeoutTest : public KbmFixture {
protected:
    KbmSettingsTimeoutTest() : KbmFixture(100.0) {}
};

struct FailCase {
    const char* name;
    ApiId id;
    double p1;
    double p2;
    Bytes block;
    uint16_t cmdId;
    int status;  // the status the chip answers with (-1: its own)
    int type;    // the answer type it answers with (-1: its own)
    const char* message;
};

TEST_F(KbmSettingsTimeoutTest, FailedAnswersAreNeverTakenAndEndInATimeOut) {
    // clang-format off
    const std::vector<FailCase> cases = {
        {"power saving write", ApiId::RU9275_SET_POWERSAVING, 0, 0, powerSavingBlock(1, 2, 3), 0x3012, 1, -1,
         "RU9275_SET_POWERSAVING->RU9275SetPowerSavingTask(0x0100):ERROR_STATUS timeout"},
        {"DPI write", ApiId::RU9275_SET_DPI, 1, 800, {}, 0x30C4, 1, -1,
         "RU9275_SET_DPI->RU9275SetDPITask(0x0100):ERROR_STATUS timeout"},
        {"loop range", ApiId::MOUSE_SET_DPILOOPRANGE, 3, 0, {}, 0x30C6, 1, -1,
         "MOUSE_SET_DPILOOPRANGE->MouseSetDPILoopRangeTask(0x0100):ERROR_STATUS timeout"},
        {"current stage", ApiId::MOUSE_SET_DPICURRENT, 3, 0, {}, 0x30C7, 1, -1,
         "MOUSE_SET_DPICURRENT->MouseSetDPICurrentTask(0x0100):ERROR_STATUS timeout"},
        {"profile", ApiId::MOUSE_CHANGE_PROFILE, 1, 4, {}, 0x30C8, 1, -1,
         "MOUSE_CHANGE_PROFILE->MouseChangeProfileTask(0x0100):ERROR_STATUS timeout"},
        {"debounce", ApiId::MOUSE_SET_DEBOUNCE, 3, 0, {}, 0x30CA, 1, -1,
         "MOUSE_SET_DEBOUNCE->MouseSetDebounceTask(0x0100):ERROR_STATUS timeout"},
        {"lift-off distance", ApiId::MOUSE_SET_SENSORLOD, 3, 0, {}, 0x30CC, 1, -1,
         "MOUSE_SET_SENSORLOD->MouseSetSensorLODTask(0x0100):ERROR_STATUS timeout"},
        {"restore", ApiId::MOUSE_RESTROE_SETTING, 3, 0, {}, 0x30CE, 1, -1,
         "MOUSE_RESTORE_SETTING->MouseRestoreSettingTask(0x0100):ERROR_STATUS timeout"},
        {"motion sync", ApiId::UNNAMED_127, 1, 0, {}, 0x30D2, 1, -1,
         "UNKNOWN->MouseSetMotionSyncTask(0x0100):ERROR_STATUS timeout"},
        {"angle snapping", ApiId::UNNAMED_129, 1, 0, {}, 0x30D4, 1, -1,
         "UNKNOWN->MouseSetAngleSnappingTask(0x0100):ERROR_STATUS timeout"},
        {"ripple control", ApiId::UNNAMED_131, 1, 0, {}, 0x30D6, 1, -1,
         "UNKNOWN->MouseSetRippleCtrlTask(0x0100):ERROR_STATUS timeout"},
        {"gaming mode", ApiId::UNNAMED_140, 1, 0, {}, 0x30E0, 1, -1,
         "UNKNOWN->KBSetGamingModeTask(0x0100):ERROR_STATUS timeout"},
        {"write answered by an indication", ApiId::MOUSE_SET_SENSORLOD, 3, 0, {}, 0x30CC, -1, 0x5D,
         "MOUSE_SET_SENSORLOD->MouseSetSensorLODTask(0x0100):ERROR_STATUS timeout"},
        {"power saving read", ApiId::RU9275_GET_POWERSAVING, 0, 0, {}, 0x3013, -1, 0x5D,
         "RU9275_GET_POWERSAVING->RU9275GetPowerSavingTask(0x0100):ERROR_STATUS timeout"},
        {"DPI read answered by a response", ApiId::RU9275_GET_DPI, 0, 0, {}, 0x30C5, -1, 0x5B,
         "RU9275_GET_DPI->RU9275GetDPITask(0x0100):ERROR_STATUS timeout"},
        {"DPI read, status 1", ApiId::RU9275_GET_DPI, 0, 0, {}, 0x30C5, 1, -1,
         "RU9275_GET_DPI->RU9275GetDPITask(0x0100):ERROR_STATUS timeout"},
        {"profile read", ApiId::MOUSE_GET_PROFILE, 3, 0, {}, 0x30C9, -1, 0x5D,
         "MOUSE_GET_PROFILE->MouseGetProfileTask(0x0100):ERROR_STATUS timeout"},
        {"debounce read", ApiId::MOUSE_GET_DEBOUNCE, 1, 0, {}, 0x30CB, -1, 0x5D,
         "MOUSE_GET_DEBOUNCE->MouseGetDebounceTask(0x0100):ERROR_STATUS timeout"},
        {"lift-off distance read", ApiId::MOUSE_GET_SENSORLOD, 0, 0, {}, 0x30CD, 1, -1,
         "MOUSE_GET_SENSORLOD->MouseGetSensorLODTask(0x0100):ERROR_STATUS timeout"},
        {"battery read", ApiId::MOUSE_GET_BATTERY, 4, 0, {}, 0x30CF, -1, 0x5D,
         "MOUSE_GET_BATTERY->MouseGetBatteryTask(0x0100):ERROR_STATUS timeout"},
        {"motion sync read", ApiId::UNNAMED_128, 0, 0, {}, 0x30D3, -1, 0x5D,
         "UNKNOWN->MouseGetMotionSyncTask(0x0100):ERROR_STATUS timeout"},
        {"angle snapping read", ApiId::UNNAMED_130, 0, 0, {}, 0x30D5, 1, -1,
         "UNKNOWN->MouseGetAngleSnappingTask(0x0100):ERROR_STATUS timeout"},
        {"ripple control read", ApiId::UNNAMED_132, 0, 0, {}, 0x30D7, -1, 0x5D,
         "UNKNOWN->MouseGetRippleCtrlTask(0x0100):ERROR_STATUS timeout"},
        {"gaming mode read", ApiId::UNNAMED_141, 0, 0, {}, 0x30E1, 1, -1,
         "UNKNOWN->KBGetGamingModeTask(0x0100):ERROR_STATUS timeout"},
    };
    // clang-format on
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::ChipFault fault;
        fault.status = c.status;
        fault.type = c.type;
        chip->setFault(c.cmdId, fault);
        dev->clearRecords();
        rec.clear();
        const Event r = run([&] { queue(c.id, c.p1, c.p2, c.block); });
        EXPECT_EQ(r.type, -1);
        EXPECT_EQ(r.status, kStatusTimeout);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(sentFrames().size(), 4u);
        EXPECT_EQ(results().size(), 1u);
        chip->clearFault(c.cmdId);
    }
}

// ---- the members' commands, built by their tasks ----

struct CmdCase {
    const char* name;
    std::function<std::shared_ptr<KbmTask>()> make;
    uint16_t cmdId;
    uint8_t respType;
    uint32_t timeout;
    uint32_t maxRetry;
    bool noStatus;
};

TEST(KbmSettingsCommands, EachTaskBuildsItsOneCommandWithTheRowsConstants) {
    static constexpr uint16_t h = kHandle;
    // clang-format off
    const std::vector<CmdCase> cases = {
        {"RU9275SetPowerSavingTask", [] { return std::make_shared<RU9275SetPowerSavingTask>(h, KbmValues{1, 2, 3}); }, 0x3012, 0x5B, 9000, 3, false},
        {"RU9275SetDPITask", [] { return std::make_shared<RU9275SetDPITask>(h, KbmValues{1, 100, 0}); }, 0x30C4, 0x5B, 3000, 3, false},
        {"MouseSetDPILoopRangeTask", [] { return std::make_shared<MouseSetDPILoopRangeTask>(h); }, 0x30C6, 0x5B, 3000, 3, false},
        {"MouseSetDPICurrentTask", [] { return std::make_shared<MouseSetDPICurrentTask>(h); }, 0x30C7, 0x5B, 3000, 3, false},
        {"MouseChangeProfileTask", [] { return std::make_shared<MouseChangeProfileTask>(h); }, 0x30C8, 0x5B, 5000, 3, false},
        {"MouseSetDebounceTask", [] { return std::make_shared<MouseSetDebounceTask>(h); }, 0x30CA, 0x5B, 3000, 3, false},
        {"MouseSetSensorLODTask", [] { return std::make_shared<MouseSetSensorLODTask>(h); }, 0x30CC, 0x5B, 3000, 3, false},
        {"MouseRestoreSettingTask", [] { return std::make_shared<MouseRestoreSettingTask>(h); }, 0x30CE, 0x5B, 2000, 3, false},
        {"MouseSetMotionSyncTask", [] { return std::make_shared<MouseSetMotionSyncTask>(h); }, 0x30D2, 0x5B, 3000, 3, false},
        {"MouseSetAngleSnappingTask", [] { return std::make_shared<MouseSetAngleSnappingTask>(h); }, 0x30D4, 0x5B, 3000, 3, false},
        {"MouseSetRippleCtrlTask", [] { return std::make_shared<MouseSetRippleCtrlTask>(h); }, 0x30D6, 0x5B, 3000, 3, false},
        {"KBSetGamingModeTask", [] { return std::make_shared<KBSetGamingModeTask>(h); }, 0x30E0, 0x5B, 2000, 3, false},
        {"RU9275GetPowerSavingTask", [] { return std::make_shared<RU9275GetPowerSavingTask>(h); }, 0x3013, 0x5B, 2000, 3, false},
        {"RU9275GetDPITask", [] { return std::make_shared<RU9275GetDPITask>(h); }, 0x30C5, 0x5D, 3000, 3, false},
        {"MouseGetProfileTask", [] { return std::make_shared<MouseGetProfileTask>(h); }, 0x30C9, 0x5B, 3000, 3, false},
        {"MouseGetDebounceTask", [] { return std::make_shared<MouseGetDebounceTask>(h); }, 0x30CB, 0x5B, 3000, 3, false},
        {"MouseGetSensorLODTask", [] { return std::make_shared<MouseGetSensorLODTask>(h); }, 0x30CD, 0x5B, 3000, 3, false},
        {"MouseGetBatteryTask", [] { return std::make_shared<MouseGetBatteryTask>(h); }, 0x30CF, 0x5B, 2000, 3, false},
        {"MouseGetMotionSyncTask", [] { return std::make_shared<MouseGetMotionSyncTask>(h); }, 0x30D3, 0x5B, 3000, 3, false},
        {"MouseGetAngleSnappingTask", [] { return std::make_shared<MouseGetAngleSnappingTask>(h); }, 0x30D5, 0x5B, 3000, 3, false},
        {"MouseGetRippleCtrlTask", [] { return std::make_shared<MouseGetRippleCtrlTask>(h); }, 0x30D7, 0x5B, 3000, 3, false},
        {"KBGetGamingModeTask", [] { return std::make_shared<KBGetGamingModeTask>(h); }, 0x30E1, 0x5B, 2000, 3, false},
        {"RU9275GetReportRateTask", [] { return std::make_shared<RU9275GetReportRateTask>(h); }, 0x3011, 0x5B, 2000, 3, false},
        {"RU9275SetReportRateTask", [] { return std::make_shared<RU9275SetReportRateTask>(h, KbmValues{1000, 12, 0}); }, 0x3010, 0x5D, 3000, 3, true},
        {"RU9275SetReportRateTask, no target", [] { return std::make_shared<RU9275SetReportRateTask>(h, KbmValues{1000, 0, 0}); }, 0x3010, 0x5B, 1000, 5, true},
    };
    // clang-format on
    for (const CmdCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<KbmTask> task = c.make();
        EXPECT_EQ(task->mName.rfind(task->className(), 0), 0u);
        EXPECT_EQ(task->mName, std::string(task->className()) + "(0x0100)");
        EXPECT_EQ(task->mPriority, 0);
        task->genTaskCmdList();
        ASSERT_EQ(task->mTaskCmdList.size(), 1u);
        const BaseVovePacket& cmd = *task->mTaskCmdList[0];
        EXPECT_EQ(cmd.mName, task->mName);
        EXPECT_EQ(cmd.mVoveCmdId, c.cmdId);
        EXPECT_EQ(cmd.mRespType, c.respType);
        EXPECT_EQ(cmd.mTimeout, c.timeout);
        EXPECT_EQ(cmd.mMaxRetry, c.maxRetry);
        EXPECT_EQ(cmd.mNoStatusByte, c.noStatus);
        EXPECT_EQ(cmd.mResultType, -1);
    }
}

}  // namespace
