#include "api/api_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

namespace {

const std::pair<int, const char*> kNamedApis[] = {
    {0, "GET_PRODUCT_CATEGORY"},
    {1, "GET_DEVICE_TYPE"},
    {2, "GET_TWS_CONNECT_STATUS"},
    {3, "GET_AGENT_CHANNEL"},
    {4, "GET_ALL_EQ_SETTINGS"},
    {5, "GET_RUNNING_EQ_SETTINGS"},
    {6, "SET_EQ_SETTINGS"},
    {7, "GET_DEVICE_INFO"},
    {9, "GET_BATTERY_INFO"},
    {10, "GET_ANC_SETTINGS"},
    {11, "SET_ANC_SETTINGS"},
    {12, "GET_AUTO_PLAY_PAUSE_STATUS"},
    {13, "SET_AUTO_PLAY_PAUSE_STATUS"},
    {14, "GET_AUTO_POWER_OFF_STATUS"},
    {15, "SET_AUTO_POWER_OFF_STATUS"},
    {16, "GET_MULTI_AI_STATUS"},
    {17, "SET_MULTI_AI_STATUS"},
    {18, "GET_FIND_MY_BUDS"},
    {19, "SET_FIND_MY_BUDS"},
    {20, "GET_GESTURE_STATUS"},
    {21, "SET_GESTURE_STATUS"},
    {22, "GET_SEALING_STATUS"},
    {23, "GET_SMART_SWITCH_STATUS"},
    {24, "SET_SMART_SWITCH_STATUS"},
    {25, "GET_TOUCH_STATUS"},
    {26, "SET_TOUCH_STATUS"},
    {27, "GET_SIDETONE_STATE"},
    {28, "SET_SIDETONE_STATE"},
    {29, "GET_MMI_STATE"},
    {30, "HANDLE_PHONE"},
    {31, "SET_FACTORY_RESET"},
    {32, "GET_VOICE_PROMPTS_STATUS"},
    {33, "SET_VOICE_PROMPTS_STATUS"},
    {34, "GET_SOUND_MAX_VOLUME"},
    {35, "SET_SOUND_MAX_VOLUME"},
    {36, "GET_ADVANCED_PASSTHROUGH_STATUS"},
    {37, "SET_ADVANCED_PASSTHROUGH_STATUS"},
    {38, "GET_ENVIRONMENT_DETECTION_INFO"},
    {39, "GET_ENVIRONMENT_DETECTION_STATUS"},
    {40, "SET_ENVIRONMENT_DETECTION_STATUS"},
    {41, "GET_ADAPTIVE_ANC_STATUS"},
    {42, "SET_ADAPTIVE_ANC_STATUS"},
    {43, "GET_ADAPTIVE_EQ_STATUS"},
    {44, "SET_ADAPTIVE_EQ_STATUS"},
    {45, "GET_VOICE_NOISE_CANCELING_STATUS"},
    {46, "SET_VOICE_NOISE_CANCELING_STATUS"},
    {47, "SEND_CUSTOM_COMMAND"},
    {48, "GET_ANTENNA_INFO"},
    {49, "CHECK_REMOTE_STATUS"},
    {50, "GET_SIDETONE_LEVEL"},
    {51, "SET_SIDETONE_LEVEL"},
    {52, "GET_AUDIO_FEATURE_CAPABILITY"},
    {53, "GET_GAME_CHAT_BALANCE_SETTINGS"},
    {54, "SET_GAME_CHAT_BALANCE_SETTINGS"},
    {59, "GET_LEA_DONGLE_STREAM_MODE"},
    {60, "SET_LEA_DONGLE_STREAM_MODE"},
    {61, "LEA_SCAN_START"},
    {62, "LEA_SCAN_STOP"},
    {63, "LEA_CONNECT"},
    {64, "LEA_DISCONNECT"},
    {65, "LEA_GET_DEVICE_STATUS"},
    {66, "LEA_GET_DEVICE_LIST"},
    {67, "GET_LEA_AUDIO_ACTIVE_DEV"},
    {68, "SET_LEA_AUDIO_ACTIVE_DEV"},
    {69, "SET_DEV_LINK_TYPE"},
    {70, "GET_LEA_BROADCAST_DEV"},
    {71, "SET_LEA_BROADCAST_DEV"},
    {72, "LEA_GET_ALL_DEVICE_INFO_LIST"},
    {73, "LEA_REMOVE_PAIRED_RECORD"},
    {74, "GET_DEV_LINK_TYPE"},
    {75, "GET_DONGLE_MODE"},
    {76, "SET_DONGLE_MODE"},
    {77, "GET_BONDED_DEV_INFO_LIST_BY_LINK_TYPE"},
    {78, "GET_BONDED_DEV_INFO_LIST_BY_DONGLE_LINK_MODE"},
    {82, "SET_WEAR_DETECTION_MIC_ONOFF"},
    {83, "GET_WEAR_DETECTION_MIC_ONOFF"},
    {84, "SET_BUSY_LIGHT_STATUS"},
    {85, "GET_BUSY_LIGHT_STATUS"},
    {86, "SET_UC_PROFILE"},
    {87, "GET_UC_PROFILE"},
    {88, "GET_UC_APP_STATUS"},
    {89, "SET_NOTIFICATION_ACTIVATION"},
    {90, "GET_NOTIFICATION_ACTIVATION"},
    {91, "GET_NOTIFICATION_MAP"},
    {92, "GET_TELEMETRY_DATA"},
    {93, "SET_LOOPBACK_DATA"},
    {94, "SET_VOICE_GUIDANCE"},
    {95, "GET_VOICE_GUIDANCE"},
    {96, "SET_AINR_STATUS"},
    {97, "GET_DIS_INFORMATION"},
    {99, "GET_DONGLE_BIS_NAME"},
    {100, "SET_DONGLE_BIS_NAME"},
    {101, "GET_DONGLE_BIS_QOS"},
    {102, "SET_DONGLE_BIS_QOS"},
    {103, "GET_DONGLE_BIS_CODE"},
    {104, "SET_DONGLE_BIS_CODE"},
    {105, "START_LOG_DUMP"},
    {106, "TRIGGER_LOG_DUMP"},
    {108, "RU9275_GET_FW_VERSION"},
    {109, "RU9275_GET_STATUS"},
    {110, "RU9275_SET_REPORTRATE"},
    {111, "RU9275_GET_REPORTRATE"},
    {112, "RU9275_SET_POWERSAVING"},
    {113, "RU9275_GET_POWERSAVING"},
    {114, "RU9275_GET_KEYCOUNT"},
    {115, "RU9275_SET_KEYREMAP"},
    {116, "RU9275_GET_KEYREMAP"},
    {117, "RU9275_SET_DPI"},
    {118, "RU9275_GET_DPI"},
    {119, "MOUSE_SET_DPILOOPRANGE"},
    {120, "MOUSE_SET_DPICURRENT"},
    {121, "MOUSE_CHANGE_PROFILE"},
    {122, "MOUSE_GET_PROFILE"},
    {123, "MOUSE_SET_DEBOUNCE"},
    {124, "MOUSE_GET_DEBOUNCE"},
    {125, "MOUSE_SET_SENSORLOD"},
    {126, "MOUSE_GET_SENSORLOD"},
    {133, "MOUSE_RESTROE_SETTING"},
    {134, "MOUSE_GET_BATTERY"},
    {135, "MOUSE_DELETE_MARCO"},
    {145, "RU9275_GET_DEV_LIST_LINK_TYPE_3IN1"},
    {146, "RU9275_GET_DEV_LIST_LINK_TYPE"},
    {147, "RU9275_GET_USB_MCU_VERSION"},
    {148, "RU9275_SET_USB_MCU_IAP_MODE"},
    {149, "RU9275_ENTER_DTM"},
    {150, "RE_CONNECT_REMOTE_DEVICE"},
};

}  // namespace

TEST(ApiName, EveryListedIdHasItsName) {
    std::set<int> named;
    for (const auto& [id, name] : kNamedApis) {
        EXPECT_EQ(apiName(id), name) << "id " << id;
        named.insert(id);
    }
    EXPECT_EQ(named.size(), 126u);
    for (int id = 0; id <= 150; ++id) {
        if (named.count(id) == 0) {
            EXPECT_EQ(apiName(id), "NONE") << "id " << id;
        }
    }
}

TEST(ApiName, UnnamedServedAndOutOfRangeIdsAreNone) {
    for (int id : {8, 55, 56, 57, 58, 79, 80, 81, 98, 107, 127, 132, 136, 144, 151, 152, 1000, -1,
                   std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(apiName(id), "NONE") << "id " << id;
}

TEST(ApiInfo, DefaultsNameNoApiAndCarryNoBlock) {
    BaseApiScheduleData record;
    EXPECT_EQ(record.priority, 0u);
    EXPECT_TRUE(record.lockerKey.empty());
    EXPECT_EQ(record.apiInfo.apiId, 107);
    EXPECT_EQ(record.apiInfo.handle, 0);
    EXPECT_EQ(record.apiInfo.param1, 0.0);
    EXPECT_EQ(record.apiInfo.param2, 0.0);
    EXPECT_TRUE(record.apiInfo.data.empty());
    EXPECT_EQ(record.apiInfo.recordId, kNoApiRecord);
}

TEST(ApiInfo, CopiesTravelWithTheirOwnBlock) {
    ApiInfo a;
    a.data = {1, 2, 3};
    ApiInfo b = a;
    b.data[0] = 9;
    EXPECT_EQ(a.data[0], 1);
    EXPECT_EQ(b.data.size(), 3u);
}

TEST(ApiInfo, CopyDataReadsOnlyABlockOfTheExpectedSize) {
    ApiInfo info;
    info.data = {0x11, 0x22, 0x33, 0x44};
    uint32_t word = 0xDEADBEEF;
    uint8_t bigger[8];
    std::memset(bigger, 0xAA, sizeof bigger);
    EXPECT_FALSE(info.copyData(bigger, sizeof bigger));  // short block: nothing read
    EXPECT_EQ(bigger[0], 0xAA);
    uint8_t smaller[2] = {0, 0};
    EXPECT_FALSE(info.copyData(smaller, sizeof smaller));
    EXPECT_EQ(smaller[0], 0);
    EXPECT_FALSE(info.copyData(nullptr, 4));
    ASSERT_TRUE(info.copyData(&word, sizeof word));
    uint32_t expected;
    std::memcpy(&expected, info.data.data(), 4);
    EXPECT_EQ(word, expected);

    ApiInfo empty;
    EXPECT_FALSE(empty.copyData(&word, sizeof word));
}

TEST(ApiInfo, TextBlockKeeps511CharactersAndATerminator) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {std::string(600, 'n'), std::string(511, 'n')},
        {std::string(511, 'x'), std::string(511, 'x')},
        {"", ""},
        {"Vove Buds", "Vove Buds"},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) {
        ApiInfo info;
        info.data = makeApiTextBlock(c.text);
        ASSERT_EQ(info.data.size(), kApiTextBlockSize);
        EXPECT_EQ(info.data[c.expected.size()], 0) << c.expected.size();
        EXPECT_EQ(info.dataText(), c.expected);
    }
}

TEST(ApiInfo, TextOfABlockWithoutTerminatorStopsAtItsEnd) {
    ApiInfo info;
    info.data = {'a', 'b', 'c'};
    EXPECT_EQ(info.dataText(), "abc");
    info.data.clear();
    EXPECT_EQ(info.dataText(), "");
}

TEST(ApiParam, DoublesTurnBackIntoIntegers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double two63 = 9223372036854775808.0;
    struct Case {
        double value;
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
        int32_t i32;
    };
    const Case cases[] = {
        {0.0, 0, 0, 0, 0},
        {-0.0, 0, 0, 0, 0},
        {1.9, 1, 1, 1, 1},
        {-1.0, 0xFF, 0xFFFF, 0xFFFFFFFFu, -1},
        {-1.9, 0xFF, 0xFFFF, 0xFFFFFFFFu, -1},
        {300.0, 44, 300, 300, 300},
        {65541.0, 5, 5, 65541, 65541},
        {4294967295.0, 0xFF, 0xFFFF, 0xFFFFFFFFu, -1},
        {4294967296.0, 0, 0, 0, 0},
        {-2147483648.0, 0, 0, 0x80000000u, std::numeric_limits<int32_t>::min()},
        {nan, 0, 0, 0, 0},
        {inf, 0, 0, 0, 0},
        {-inf, 0, 0, 0, 0},
        // Beyond the 64-bit range the value is clamped first.
        {two63, 0xFF, 0xFFFF, 0xFFFFFFFFu, -1},
        {1e30, 0xFF, 0xFFFF, 0xFFFFFFFFu, -1},
        {-two63, 0, 0, 0, 0},
        {-1e30, 0, 0, 0, 0},
        {std::nextafter(two63, 0.0), 0x00, 0xFC00, 0xFFFFFC00u, -1024},  // 2^63 - 1024, in range
    };
    for (const auto& c : cases) {
        EXPECT_EQ(apiParamToU8(c.value), c.u8) << c.value;
        EXPECT_EQ(apiParamToU16(c.value), c.u16) << c.value;
        EXPECT_EQ(apiParamToU32(c.value), c.u32) << c.value;
        EXPECT_EQ(apiParamToI32(c.value), c.i32) << c.value;
    }
}

namespace {

// The control that serves each API id, from the device's routing of ids.
std::string servingKey(int id) {
    auto in = [id](int lo, int hi) { return id >= lo && id <= hi; };
    if (in(0, 3) || id == 49 || in(79, 98)) return "CommonControlKey";
    if (in(4, 6)) return "PeqControlKey";
    if (in(7, 17) || in(19, 33) || in(36, 40) || id == 48 || in(50, 52)) return "MmiControlKey";
    if (in(53, 58)) return "DspControlKey";
    if (in(59, 78) || in(99, 104)) return "LEAControlKey";
    if (in(108, 135) || in(140, 150)) return "YO8922UepqmekIkj";
    return "";
}

}  // namespace

TEST(ApiRequestTable, EveryRequestCarriesTheKeyOfTheControlServingItsId) {
    ASSERT_EQ(kApiRequestTableSize, 37u);
    EXPECT_EQ(kApiRequestPriority, 0u);
    std::set<std::string> methods;
    std::set<int> ids;
    for (size_t i = 0; i < kApiRequestTableSize; ++i) {
        const ApiRequestEntry& e = kApiRequestTable[i];
        EXPECT_EQ(controlKey(e.control), servingKey(apiIdValue(e.apiId))) << e.method;
        methods.insert(e.method);
        ids.insert(apiIdValue(e.apiId));
    }
    EXPECT_EQ(methods.size(), kApiRequestTableSize);
    EXPECT_EQ(ids.size(), kApiRequestTableSize);
}
