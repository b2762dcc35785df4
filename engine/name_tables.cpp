#include "engine/name_tables.h"

#include <ctime>
#include <limits>

#include "engine/codes.h"
#include "platform/time.h"

namespace {

#define DZ_CODE_TEXT(name, text) text,
const char* const kResultCodeNames[] = {DZ_RESULT_CODES(DZ_CODE_TEXT)};
const char* const kStatusNames[] = {DZ_ENGINE_STATUSES(DZ_CODE_TEXT)};
#undef DZ_CODE_TEXT
static_assert(sizeof(kResultCodeNames) / sizeof(kResultCodeNames[0]) == ResultCode::Count, "a name per result code");
static_assert(sizeof(kStatusNames) / sizeof(kStatusNames[0]) == EngineStatus::Count, "a name per engine status");

const char* const kSkipTypeNames[] = {
    "All_stages", "Compare_stages", "Erase_stages", "Program_stages", "Agent_Program_stages",
    "CompareErase_stages", "Client_Erase_stages", "Sinlge_StateUpdate_stages",
    "WritePartnerStateCheckIntegrity_stages", "PEQ_UI", "GET_KVFS_VERSION",
    "GET_REMOTE_PRODUCT_CATEGORY",
};

// Indexed by type number; gaps have no name.
const char* const kCommandNames[] = {
    "READ_NV",  // 0
    "READ_FW_VERSION",  // 1
    "QUERY_SINGLE_FOTA_INFO",  // 2
    "QUERY_DUAL_FOTA_INFO",  // 3
    "QUERY_FOTA_START_INFO",  // 4
    "GET_PARTITION_ERASE_STATUS",  // 5
    "COMPARE_PARTITION_STORAGE",  // 6
    "WRITE_STATE_TASK",  // 7
    "ERASE_DIFF_STORAGE_TASK",  // 8
    "PROGRAM_DIFF_STORAGE_TASK",  // 9
    "CHECK_INTEGRITY_TASK",  // 10
    "QUERY_STATE_TASK",  // 11
    "FOTA_PING_TASK",  // 12
    "START_TRANSACTION_TASK",  // 13
    "COMMIT_TASK",  // 14
    "RECONNECT_TASK",  // 15
    "CANCEL_TASK",  // 16
    "GET_PRODUCT_CATEGORY",  // 17
    "GET_KVFS_VERSION",  // 18
    "GET_DEVICE_TYPE",  // 19
    "GET_TWS_CONNECT_STATUS",  // 20
    "GET_AGENT_CHANNEL",  // 21
    "GET_PMX_ROLE",  // 22
    "GET_EQ_SETTINGS",  // 23
    "GET_EQ_UI_SETTINGS",  // 24
    "SET_EQ_SETTING",  // 25
    "REAL_TIME_UPDATE_EQ_SETTING",  // 26
    "GET_DEVICE_INFO",  // 27
    "SET_DEVICE_NAME",  // 28
    "GET_BATTERY_INFO",  // 29
    "GET_ANC_SETTINGS",  // 30
    "SET_ANC_SETTINGS",  // 31
    "GET_AUTO_PLAY_PAUSE_STATUS",  // 32
    "SET_AUTO_PLAY_PAUSE_STATUS",  // 33
    "GET_AUTO_POWER_OFF_STATUS",  // 34
    "SET_AUTO_POWER_OFF_STATUS",  // 35
    "GET_MULTI_AI_STATUS",  // 36
    "SET_MULTI_AI_STATUS",  // 37
    "GET_FIND_MY_BUDS",  // 38
    "SET_FIND_MY_BUDS",  // 39
    "GET_GESTURE_STATUS",  // 40
    "SET_GESTURE_STATUS",  // 41
    "GET_SEALING_STATUS",  // 42
    "GET_SMART_SWITCH_STATUS",  // 43
    "SET_SMART_SWITCH_STATUS",  // 44
    "GET_TOUCH_STATUS",  // 45
    "SET_TOUCH_STATUS",  // 46
    "GET_SIDETONE_STATE",  // 47
    "SET_SIDETONE_STATE",  // 48
    "GET_MMI_STATE",  // 49
    "HANDLE_PHONE",  // 50
    "SET_FACTORY_RESET",  // 51
    "GET_VOICE_PROMPTS_STATUS",  // 52
    "SET_VOICE_PROMPTS_STATUS",  // 53
    "GET_SOUND_MAX_VOLUME",  // 54
    "SET_SOUND_MAX_VOLUME",  // 55
    "GET_ADVANCED_PASSTHROUGH_STATUS",  // 56
    "SET_ADVANCED_PASSTHROUGH_STATUS",  // 57
    "GET_ENVIRONMENT_DETECTION_INFO",  // 58
    "GET_ENVIRONMENT_DETECTION_STATUS",  // 59
    "SET_ENVIRONMENT_DETECTION_STATUS",  // 60
    "GET_ADAPTIVE_ANC_STATUS",  // 61
    "SET_ADAPTIVE_ANC_STATUS",  // 62
    "GET_ADAPTIVE_EQ_STATUS",  // 63
    "SET_ADAPTIVE_EQ_STATUS",  // 64
    "GET_VOICE_NOISE_CANCELING_STATUS",  // 65
    "SET_VOICE_NOISE_CANCELING_STATUS",  // 66
    "SEND_CUSTOM_COMMAND",  // 67
    "GET_ANTENNA_INFO",  // 68
    "GET_SIDETONE_LEVEL",  // 69
    "SET_SIDETONE_LEVEL",  // 70
    "GET_GAME_CHAT_BALANCE_SETTINGS",  // 71
    "SET_GAME_CHAT_BALANCE_SETTINGS",  // 72
    "GET_GAME_CHAT_MIX_RATIO",  // 73
    "SET_GAME_CHAT_MIX_RATIO",  // 74
    "GET_GAME_MIC_VOLUME",  // 75
    "SET_GAME_MIC_VOLUME",  // 76
    "GET_AUDIO_FEATURE_CAPABILITY",  // 77
    "SET_LEA_DONGLE_STREAM_MODE",  // 78
    "GET_LEA_DONGLE_STREAM_MODE",  // 79
    "LEA_SCAN",  // 80
    "LEA_CONNECT",  // 81
    "LEA_DISCONNECT",  // 82
    "LEA_GET_DEVICE_STATUS",  // 83
    "LEA_GET_CONN_DEVICE_LIST",  // 84
    "LEA_GET_ACTIVE_DEV",  // 85
    "LEA_SET_ACTIVE_DEV",  // 86
    "LEA_SET_LINK_TYPE",  // 87
    "LEA_GET_BROADCAST_DEV",  // 88
    "LEA_SET_BROADCAST_DEV",  // 89
    "LEA_GET_ALL_DEVICE_INFO_LIST",  // 90
    "LEA_REMOVE_PAIRED_RECORD",  // 91
    "LEA_GET_LINK_TYPE",  // 92
    "LEA_GET_DONGLE_MODE",  // 93
    "LEA_SET_DONGLE_MODE",  // 94
    "LEA_GET_DEVICE_NAME",  // 95
    "LEA_GET_DONGLE_BIS_NAME",  // 96
    "LEA_SET_DONGLE_BIS_NAME",  // 97
    "LEA_GET_DONGLE_BIS_QOS",  // 98
    "LEA_SET_DONGLE_BIS_QOS",  // 99
    "LEA_GET_DONGLE_BIS_CODE",  // 100
    "LEA_SET_DONGLE_BIS_CODE",  // 101
    "CUSTOM_READ_NV_TASK",  // 102
    "CUSTOM_WRITE_NV_TASK",  // 103
    "CUSTOM_VOVE_TASK",  // 104
    "SET_WEAR_DETECTION_MIC_ONOFF_TASK",  // 105
    "GET_WEAR_DETECTION_MIC_ONOFF_TASK",  // 106
    "SET_BUSY_LIGHT_STATUS_TASK",  // 107
    "GET_BUSY_LIGHT_STATUS_TASK",  // 108
    "SET_UC_PROFILE_TASK",  // 109
    "GET_UC_PROFILE_TASK",  // 110
    "GET_UC_APP_STATUS_TASK",  // 111
    "SET_NOTIFICATION_ACTIVATION_TASK",  // 112
    "GET_NOTIFICATION_ACTIVATION_TASK",  // 113
    "GET_NOTIFICATION_MAP_TASK",  // 114
    "GET_TELEMETRY_DATA_TASK",  // 115
    "SET_LOOPBACK_DATA_TASK",  // 116
    "SET_VOICE_GUIDANCE_TASK",  // 117
    "GET_VOICE_GUIDANCE_TASK",  // 118
    "SET_AINR_STATUS_TASK",  // 119
    "GET_DIS_INFORMATION_TASK",  // 120
    "GET_MULTI_HOST_NAME_TASK",  // 121
    "GET_DUMP_REGION",  // 122
    "GET_DUMP_ADDRESS",  // 123
    "RU9275_GET_VERSION",  // 124
    "RU9275_READ_STATUS",  // 125
    "RU9275_SET_REPORTRATE",  // 126
    "RU9275_GET_REPORTRATE",  // 127
    "RU9275_SET_POWERSAVING",  // 128
    "RU9275_GET_POWERSAVING",  // 129
    "RU9275_QUERY_FOTA_INFO",  // 130
    "RU9275_ERASE",  // 131
    "RU9275_PORGRAM",  // 132
    "RU9275_WRITE_CHECKSUM",  // 133
    "RU9275_CHANGE_ACTIVE_AREA",  // 134
    "RU9275_SET_RGB",  // 135
    nullptr,  // 136
    "RU9275_GET_KEYCOUNT",  // 137
    "RU9275_SET_KEY_REMAP",  // 138
    "RU9275_GET_KEY_REMAP",  // 139
    "RU9275_SET_DPI",  // 140
    "RU9275_GET_DPI",  // 141
    "LEA_GET_CONN_DEVICE_LIST_3IN1",  // 142
    "MOUSE_SET_DPILOOPRANGE",  // 143
    "MOUSE_SET_DPICURRENT",  // 144
    "MOUSE_CHANGE_PROFILE",  // 145
    "MOUSE_GET_PROFILE",  // 146
    "MOUSE_SET_DEBOUNCE",  // 147
    "MOUSE_GET_DEBOUNCE",  // 148
    "MOUSE_SET_SENSORLOD",  // 149
    "MOUSE_GET_SENSORLOD",  // 150
    nullptr,  // 151
    nullptr,  // 152
    nullptr,  // 153
    nullptr,  // 154
    nullptr,  // 155
    nullptr,  // 156
    "MOUSE_RESTORE_SETTING",  // 157
    "MOUSE_GET_BATTERY",  // 158
    "MOUSE_DELETE_MARCO",  // 159
    "FOTA_QUERY_READY",  // 160
    "RU9275_SET_USB_MCU_IAP_MODE",  // 161
    "RU9275_GET_USB_MCU_VERSION",  // 162
    nullptr,  // 163
    nullptr,  // 164
    nullptr,  // 165
    nullptr,  // 166
    nullptr,  // 167
    "KBMOUSE_RGB_SAVE",  // 168
    "KBMOUSE_RGB_GET_PROFILE",  // 169
    "KBMOUSE_ENTER_DTM",  // 170
    "RECONNECT_REMOTE_DEVICE",  // 171
};
static_assert(sizeof(kCommandNames) / sizeof(kCommandNames[0]) == 172, "types 0 to 171");

template <size_t N>
std::string lookup(const char* const (&table)[N], int value, const char* fallback) {
    if (value < 0 || static_cast<size_t>(value) >= N || table[value] == nullptr) return fallback;
    return table[value];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

std::string resultCodeName(int code) {
    // Code 3 has its own entry with the fallback's text.
    return lookup(kResultCodeNames, code, "ERROR_STATUS");
}

std::string statusName(int status) { return lookup(kStatusNames, status, "STATUS_UNKNOWN"); }

std::string skipTypeName(int stage) { return lookup(kSkipTypeNames, stage, "SkipNone"); }

std::string deviceTypeName(int type) {
    switch (type) {
    case 0: return "HEADSET";
    case 1: return "EARBUDS";
    case 2: return "DONGLE";
    default: return "UNKNOWN";
    }
}

std::string commandName(int type) { return lookup(kCommandNames, type, "UNKNOWN"); }

std::string ticksToLocalTimeText(const int64_t& ticks) {
    const uint64_t seconds = static_cast<uint64_t>(ticks) / 10000000u;
    // Negative ticks turn into seconds beyond what the local-time conversion takes.
    if (seconds > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 10000000)) return "";
    const platform::LocalTime lt = platform::toLocalTime(static_cast<int64_t>(seconds) * 10000000);

    std::tm t{};
    t.tm_year = lt.year - 1900;
    t.tm_mon = lt.month - 1;
    t.tm_mday = lt.day;
    t.tm_hour = lt.hour;
    t.tm_min = lt.minute;
    t.tm_sec = lt.second;
    t.tm_isdst = -1;
    const int64_t days = daysFromCivil(lt.year, static_cast<unsigned>(lt.month), static_cast<unsigned>(lt.day));
    t.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.tm_yday = static_cast<int>(days - daysFromCivil(lt.year, 1, 1));

    char buf[128] = {};
    std::strftime(buf, sizeof buf, "%c", &t);
    return std::string(buf);
}
