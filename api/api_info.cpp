#include "api/api_info.h"

namespace {

// The names, indexed by id; nullptr where an id has no name.
const char* const kApiNames[] = {
#define DZ_API_NAME(name, id) #name,
#define DZ_API_NO_NAME(id) nullptr,
    DZ_API_IDS(DZ_API_NAME, DZ_API_NO_NAME)
#undef DZ_API_NAME
#undef DZ_API_NO_NAME
};
constexpr int kApiNameCount = static_cast<int>(sizeof kApiNames / sizeof kApiNames[0]);

// The list names the ids in order, so an id is its row's index.
constexpr int32_t kListedIds[] = {
#define DZ_API_ID_OF(name, id) id,
#define DZ_API_UNNAMED_ID_OF(id) id,
    DZ_API_IDS(DZ_API_ID_OF, DZ_API_UNNAMED_ID_OF)
#undef DZ_API_ID_OF
#undef DZ_API_UNNAMED_ID_OF
};
constexpr bool idsInOrder() {
    for (int i = 0; i < kApiNameCount; ++i)
        if (kListedIds[i] != i) return false;
    return true;
}
static_assert(kApiNameCount == 151 && idsInOrder(), "API ids 0 to 150, each once and in order");

}  // namespace

std::string apiName(int apiId) {
    if (apiId < 0 || apiId >= kApiNameCount || kApiNames[apiId] == nullptr) return "NONE";
    return kApiNames[apiId];
}


const ApiRequestEntry kApiRequestTable[] = {
    {ApiId::GET_DEVICE_TYPE, "getDeviceType", ControlKind::Common},
    {ApiId::GET_TWS_CONNECT_STATUS, "getTwsConnectStatus", ControlKind::Common},
    {ApiId::GET_AGENT_CHANNEL, "getAgentChannel", ControlKind::Common},
    {ApiId::GET_BATTERY_INFO, "getBatteryInfo", ControlKind::Mmi},
    {ApiId::CHECK_REMOTE_STATUS, "checkRemoteStatus", ControlKind::Common},
    {ApiId::GET_DEVICE_INFO, "getDeviceInfo", ControlKind::Mmi},
    {ApiId::UNNAMED_8, "setDeviceName", ControlKind::Mmi},
    {ApiId::GET_ALL_EQ_SETTINGS, "getAllEQSettings", ControlKind::Peq},
    {ApiId::GET_RUNNING_EQ_SETTINGS, "getRunningEQSetting", ControlKind::Peq},
    {ApiId::SET_EQ_SETTINGS, "setEQSetting", ControlKind::Peq},
    {ApiId::GET_ANC_SETTINGS, "getAncSettings", ControlKind::Mmi},
    {ApiId::SET_ANC_SETTINGS, "setAncSettings", ControlKind::Mmi},
    {ApiId::GET_GAME_CHAT_BALANCE_SETTINGS, "getGameChatBalanceSettings", ControlKind::Dsp},
    {ApiId::SET_GAME_CHAT_BALANCE_SETTINGS, "setGameChatBalanceSettings", ControlKind::Dsp},
    {ApiId::UNNAMED_55, "getGameChatMixRatio", ControlKind::Dsp},
    {ApiId::UNNAMED_56, "setGameChatMixRatio", ControlKind::Dsp},
    {ApiId::UNNAMED_57, "getGameMicVolume", ControlKind::Dsp},
    {ApiId::UNNAMED_58, "setGameMicVolume", ControlKind::Dsp},
    {ApiId::GET_GESTURE_STATUS, "getGestureStatus", ControlKind::Mmi},
    {ApiId::SET_GESTURE_STATUS, "setGestureStatus", ControlKind::Mmi},
    {ApiId::GET_MMI_STATE, "getMmiState", ControlKind::Mmi},
    {ApiId::HANDLE_PHONE, "handlePhone", ControlKind::Mmi},
    {ApiId::LEA_SCAN_STOP, "stopScanRemoteDevice", ControlKind::LEA},
    {ApiId::LEA_GET_DEVICE_LIST, "getLEADeviceList", ControlKind::LEA},
    {ApiId::SET_DEV_LINK_TYPE, "setDevLinkType", ControlKind::LEA},
    {ApiId::SET_DONGLE_BIS_NAME, "setDongleBisName", ControlKind::LEA},
    {ApiId::SET_DONGLE_BIS_QOS, "setDongleBisQos", ControlKind::LEA},
    {ApiId::SET_DONGLE_BIS_CODE, "setDongleBisCode", ControlKind::LEA},
    {ApiId::RU9275_SET_REPORTRATE, "setReportRate", ControlKind::RU9275},
    {ApiId::RU9275_GET_REPORTRATE, "getReportRate", ControlKind::RU9275},
    {ApiId::RU9275_SET_POWERSAVING, "setPowerSaving", ControlKind::RU9275},
    {ApiId::RU9275_GET_POWERSAVING, "getPowerSaving", ControlKind::RU9275},
    {ApiId::RU9275_SET_KEYREMAP, "setKeyReMap", ControlKind::RU9275},
    {ApiId::MOUSE_CHANGE_PROFILE, "mouseChangeProfile", ControlKind::RU9275},
    {ApiId::MOUSE_GET_PROFILE, "mouseGetProfile", ControlKind::RU9275},
    {ApiId::MOUSE_RESTROE_SETTING, "mouseRestoreSetting", ControlKind::RU9275},
    {ApiId::MOUSE_GET_BATTERY, "mouseGetBattery", ControlKind::RU9275},
};

const size_t kApiRequestTableSize = sizeof(kApiRequestTable) / sizeof(kApiRequestTable[0]);

const ApiRequestEntry* findApiRequest(ApiId apiId) {
    for (const ApiRequestEntry& entry : kApiRequestTable)
        if (entry.apiId == apiId) return &entry;
    return nullptr;
}
