#include "api/api_info.h"

#include <cmath>
#include <cstring>
#include <limits>

bool ApiInfo::copyData(void* out, size_t size) const {
    if (out == nullptr || data.size() != size) return false;
    if (size != 0) std::memcpy(out, data.data(), size);
    return true;
}

std::string ApiInfo::dataText() const {
    size_t n = 0;
    while (n < data.size() && data[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(data.data()), n);
}

namespace {

constexpr int kApiNameCount = 151;  // ids 0 to 150

// nullptr where an id has no name.
const char* const kApiNames[kApiNameCount] = {
    /*   0 */ "GET_PRODUCT_CATEGORY",
    /*   1 */ "GET_DEVICE_TYPE",
    /*   2 */ "GET_TWS_CONNECT_STATUS",
    /*   3 */ "GET_AGENT_CHANNEL",
    /*   4 */ "GET_ALL_EQ_SETTINGS",
    /*   5 */ "GET_RUNNING_EQ_SETTINGS",
    /*   6 */ "SET_EQ_SETTINGS",
    /*   7 */ "GET_DEVICE_INFO",
    /*   8 */ nullptr,
    /*   9 */ "GET_BATTERY_INFO",
    /*  10 */ "GET_ANC_SETTINGS",
    /*  11 */ "SET_ANC_SETTINGS",
    /*  12 */ "GET_AUTO_PLAY_PAUSE_STATUS",
    /*  13 */ "SET_AUTO_PLAY_PAUSE_STATUS",
    /*  14 */ "GET_AUTO_POWER_OFF_STATUS",
    /*  15 */ "SET_AUTO_POWER_OFF_STATUS",
    /*  16 */ "GET_MULTI_AI_STATUS",
    /*  17 */ "SET_MULTI_AI_STATUS",
    /*  18 */ "GET_FIND_MY_BUDS",
    /*  19 */ "SET_FIND_MY_BUDS",
    /*  20 */ "GET_GESTURE_STATUS",
    /*  21 */ "SET_GESTURE_STATUS",
    /*  22 */ "GET_SEALING_STATUS",
    /*  23 */ "GET_SMART_SWITCH_STATUS",
    /*  24 */ "SET_SMART_SWITCH_STATUS",
    /*  25 */ "GET_TOUCH_STATUS",
    /*  26 */ "SET_TOUCH_STATUS",
    /*  27 */ "GET_SIDETONE_STATE",
    /*  28 */ "SET_SIDETONE_STATE",
    /*  29 */ "GET_MMI_STATE",
    /*  30 */ "HANDLE_PHONE",
    /*  31 */ "SET_FACTORY_RESET",
    /*  32 */ "GET_VOICE_PROMPTS_STATUS",
    /*  33 */ "SET_VOICE_PROMPTS_STATUS",
    /*  34 */ "GET_SOUND_MAX_VOLUME",
    /*  35 */ "SET_SOUND_MAX_VOLUME",
    /*  36 */ "GET_ADVANCED_PASSTHROUGH_STATUS",
    /*  37 */ "SET_ADVANCED_PASSTHROUGH_STATUS",
    /*  38 */ "GET_ENVIRONMENT_DETECTION_INFO",
    /*  39 */ "GET_ENVIRONMENT_DETECTION_STATUS",
    /*  40 */ "SET_ENVIRONMENT_DETECTION_STATUS",
    /*  41 */ "GET_ADAPTIVE_ANC_STATUS",
    /*  42 */ "SET_ADAPTIVE_ANC_STATUS",
    /*  43 */ "GET_ADAPTIVE_EQ_STATUS",
    /*  44 */ "SET_ADAPTIVE_EQ_STATUS",
    /*  45 */ "GET_VOICE_NOISE_CANCELING_STATUS",
    /*  46 */ "SET_VOICE_NOISE_CANCELING_STATUS",
    /*  47 */ "SEND_CUSTOM_COMMAND",
    /*  48 */ "GET_ANTENNA_INFO",
    /*  49 */ "CHECK_REMOTE_STATUS",
    /*  50 */ "GET_SIDETONE_LEVEL",
    /*  51 */ "SET_SIDETONE_LEVEL",
    /*  52 */ "GET_AUDIO_FEATURE_CAPABILITY",
    /*  53 */ "GET_GAME_CHAT_BALANCE_SETTINGS",
    /*  54 */ "SET_GAME_CHAT_BALANCE_SETTINGS",
    /*  55 */ nullptr,
    /*  56 */ nullptr,
    /*  57 */ nullptr,
    /*  58 */ nullptr,
    /*  59 */ "GET_LEA_DONGLE_STREAM_MODE",
    /*  60 */ "SET_LEA_DONGLE_STREAM_MODE",
    /*  61 */ "LEA_SCAN_START",
    /*  62 */ "LEA_SCAN_STOP",
    /*  63 */ "LEA_CONNECT",
    /*  64 */ "LEA_DISCONNECT",
    /*  65 */ "LEA_GET_DEVICE_STATUS",
    /*  66 */ "LEA_GET_DEVICE_LIST",
    /*  67 */ "GET_LEA_AUDIO_ACTIVE_DEV",
    /*  68 */ "SET_LEA_AUDIO_ACTIVE_DEV",
    /*  69 */ "SET_DEV_LINK_TYPE",
    /*  70 */ "GET_LEA_BROADCAST_DEV",
    /*  71 */ "SET_LEA_BROADCAST_DEV",
    /*  72 */ "LEA_GET_ALL_DEVICE_INFO_LIST",
    /*  73 */ "LEA_REMOVE_PAIRED_RECORD",
    /*  74 */ "GET_DEV_LINK_TYPE",
    /*  75 */ "GET_DONGLE_MODE",
    /*  76 */ "SET_DONGLE_MODE",
    /*  77 */ "GET_BONDED_DEV_INFO_LIST_BY_LINK_TYPE",
    /*  78 */ "GET_BONDED_DEV_INFO_LIST_BY_DONGLE_LINK_MODE",
    /*  79 */ nullptr,
    /*  80 */ nullptr,
    /*  81 */ nullptr,
    /*  82 */ "SET_WEAR_DETECTION_MIC_ONOFF",
    /*  83 */ "GET_WEAR_DETECTION_MIC_ONOFF",
    /*  84 */ "SET_BUSY_LIGHT_STATUS",
    /*  85 */ "GET_BUSY_LIGHT_STATUS",
    /*  86 */ "SET_UC_PROFILE",
    /*  87 */ "GET_UC_PROFILE",
    /*  88 */ "GET_UC_APP_STATUS",
    /*  89 */ "SET_NOTIFICATION_ACTIVATION",
    /*  90 */ "GET_NOTIFICATION_ACTIVATION",
    /*  91 */ "GET_NOTIFICATION_MAP",
    /*  92 */ "GET_TELEMETRY_DATA",
    /*  93 */ "SET_LOOPBACK_DATA",
    /*  94 */ "SET_VOICE_GUIDANCE",
    /*  95 */ "GET_VOICE_GUIDANCE",
    /*  96 */ "SET_AINR_STATUS",
    /*  97 */ "GET_DIS_INFORMATION",
    /*  98 */ nullptr,
    /*  99 */ "GET_DONGLE_BIS_NAME",
    /* 100 */ "SET_DONGLE_BIS_NAME",
    /* 101 */ "GET_DONGLE_BIS_QOS",
    /* 102 */ "SET_DONGLE_BIS_QOS",
    /* 103 */ "GET_DONGLE_BIS_CODE",
    /* 104 */ "SET_DONGLE_BIS_CODE",
    /* 105 */ "START_LOG_DUMP",
    /* 106 */ "TRIGGER_LOG_DUMP",
    /* 107 */ nullptr,
    /* 108 */ "RU9275_GET_FW_VERSION",
    /* 109 */ "RU9275_GET_STATUS",
    /* 110 */ "RU9275_SET_REPORTRATE",
    /* 111 */ "RU9275_GET_REPORTRATE",
    /* 112 */ "RU9275_SET_POWERSAVING",
    /* 113 */ "RU9275_GET_POWERSAVING",
    /* 114 */ "RU9275_GET_KEYCOUNT",
    /* 115 */ "RU9275_SET_KEYREMAP",
    /* 116 */ "RU9275_GET_KEYREMAP",
    /* 117 */ "RU9275_SET_DPI",
    /* 118 */ "RU9275_GET_DPI",
    /* 119 */ "MOUSE_SET_DPILOOPRANGE",
    /* 120 */ "MOUSE_SET_DPICURRENT",
    /* 121 */ "MOUSE_CHANGE_PROFILE",
    /* 122 */ "MOUSE_GET_PROFILE",
    /* 123 */ "MOUSE_SET_DEBOUNCE",
    /* 124 */ "MOUSE_GET_DEBOUNCE",
    /* 125 */ "MOUSE_SET_SENSORLOD",
    /* 126 */ "MOUSE_GET_SENSORLOD",
    /* 127 */ nullptr,
    /* 128 */ nullptr,
    /* 129 */ nullptr,
    /* 130 */ nullptr,
    /* 131 */ nullptr,
    /* 132 */ nullptr,
    /* 133 */ "MOUSE_RESTROE_SETTING",
    /* 134 */ "MOUSE_GET_BATTERY",
    /* 135 */ "MOUSE_DELETE_MARCO",
    /* 136 */ nullptr,
    /* 137 */ nullptr,
    /* 138 */ nullptr,
    /* 139 */ nullptr,
    /* 140 */ nullptr,
    /* 141 */ nullptr,
    /* 142 */ nullptr,
    /* 143 */ nullptr,
    /* 144 */ nullptr,
    /* 145 */ "RU9275_GET_DEV_LIST_LINK_TYPE_3IN1",
    /* 146 */ "RU9275_GET_DEV_LIST_LINK_TYPE",
    /* 147 */ "RU9275_GET_USB_MCU_VERSION",
    /* 148 */ "RU9275_SET_USB_MCU_IAP_MODE",
    /* 149 */ "RU9275_ENTER_DTM",
    /* 150 */ "RE_CONNECT_REMOTE_DEVICE",
};

}  // namespace

std::string apiName(int apiId) {
    if (apiId < 0 || apiId >= kApiNameCount || kApiNames[apiId] == nullptr) return "NONE";
    return kApiNames[apiId];
}

std::vector<uint8_t> makeApiTextBlock(const std::string& text) {
    std::vector<uint8_t> block(kApiTextBlockSize, 0);
    for (size_t i = 0; i < text.size() && i < kApiTextMaxChars && text[i] != '\0'; ++i)
        block[i] = static_cast<uint8_t>(text[i]);
    return block;
}

uint32_t apiParamToU32(double value) {
    if (!std::isfinite(value)) return 0;
    // 2^63 is exact as a double; every double below it and at or above -2^63 truncates
    // into the 64-bit range.
    constexpr double kTwo63 = 9223372036854775808.0;
    int64_t wide;
    if (value >= kTwo63)
        wide = std::numeric_limits<int64_t>::max();
    else if (value < -kTwo63)
        wide = std::numeric_limits<int64_t>::min();
    else
        wide = static_cast<int64_t>(value);
    return static_cast<uint32_t>(static_cast<uint64_t>(wide));
}

int32_t apiParamToI32(double value) {
    return static_cast<int32_t>(apiParamToU32(value));
}

uint16_t apiParamToU16(double value) {
    return static_cast<uint16_t>(apiParamToU32(value));
}

uint8_t apiParamToU8(double value) {
    return static_cast<uint8_t>(apiParamToU32(value));
}

namespace {
constexpr const char* kCommon = "CommonControlKey";
constexpr const char* kMmi = "MmiControlKey";
constexpr const char* kPeq = "PeqControlKey";
constexpr const char* kDsp = "DspControlKey";
constexpr const char* kLea = "LEAControlKey";
constexpr const char* kRu9275 = "YO8922UepqmekIkj";
}  // namespace

const ApiRequestEntry kApiRequestTable[] = {
    {"getDeviceType", 1, kCommon},
    {"getTwsConnectStatus", 2, kCommon},
    {"getAgentChannel", 3, kCommon},
    {"getBatteryInfo", 9, kMmi},
    {"checkRemoteStatus", 49, kCommon},
    {"getDeviceInfo", 7, kMmi},
    {"setDeviceName", 8, kMmi},
    {"getAllEQSettings", 4, kPeq},
    {"getRunningEQSetting", 5, kPeq},
    {"setEQSetting", 6, kPeq},
    {"getAncSettings", 10, kMmi},
    {"setAncSettings", 11, kMmi},
    {"getGameChatMixRatio", 55, kDsp},
    {"setGameChatMixRatio", 56, kDsp},
    {"getGameMicVolume", 57, kDsp},
    {"setGameMicVolume", 58, kDsp},
    {"getGestureStatus", 20, kMmi},
    {"setGestureStatus", 21, kMmi},
    {"getMmiState", 29, kMmi},
    {"handlePhone", 30, kMmi},
    {"stopScanRemoteDevice", 62, kLea},
    {"getLEADeviceList", 66, kLea},
    {"setDevLinkType", 69, kLea},
    {"setDongleBisName", 100, kLea},
    {"setDongleBisQos", 102, kLea},
    {"setDongleBisCode", 104, kLea},
    {"setReportRate", 110, kRu9275},
    {"getReportRate", 111, kRu9275},
    {"setPowerSaving", 112, kRu9275},
    {"getPowerSaving", 113, kRu9275},
    {"setKeyReMap", 115, kRu9275},
    {"mouseChangeProfile", 121, kRu9275},
    {"mouseGetProfile", 122, kRu9275},
    {"mouseRestoreSetting", 133, kRu9275},
    {"mouseGetBattery", 134, kRu9275},
};

const size_t kApiRequestTableSize = sizeof(kApiRequestTable) / sizeof(kApiRequestTable[0]);
