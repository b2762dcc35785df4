// Request exports of the device information, the MMI settings and the game/chat audio.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "DazaruHidCoreLib.h"
#include "api/api_info.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "api/export_records.h"
#include "api/request_records.h"
#include "api/sdk_manager.h"
#include "libLinker/common/log_sink_registry.h"

static_assert(sizeof(DzAncSettings) == sizeof(AncSettingsRecord), "ANC record layout");
static_assert(sizeof(DzGestureSettings) == sizeof(GestureSettingsRecord), "gesture record layout");
static_assert(sizeof(DzGameChatBalanceSettings) == 12, "balance record layout");

namespace {

using exports::withDevice;

// A record built here rather than by a request method of the device; the same record either way.
void queueMmiRecord(DazaruBaseDevice& device, ApiId apiId, double param1 = 0, double param2 = 0) {
    auto record = std::make_shared<BaseApiScheduleData>();
    record->priority = kApiRequestPriority;
    record->lockerKey = device.mMmiControlKey;
    record->apiInfo.apiId = apiIdValue(apiId);
    record->apiInfo.handle = device.mHandle;
    record->apiInfo.param1 = param1;
    record->apiInfo.param2 = param2;
    device.addApi(std::move(record));
}

void queueMmi(const char* name, uint16_t handle, ApiId apiId, double param1 = 0, double param2 = 0) {
    withDevice(name, handle, [&](DazaruBaseDevice& device) { queueMmiRecord(device, apiId, param1, param2); });
}

}  // namespace

// ---- common queries and device information ----

void GetDeviceTypeEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getDeviceType(); });
}
void GetTwsConnectStatusEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getTwsConnectStatus(); });
}
void GetAgentChannelEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getAgentChannel(); });
}
void CheckRemoteStatusEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.checkRemoteStatus(); });
}
void GetDeviceInfoEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getDeviceInfo(); });
}

void SetDeviceNameEx(uint16_t handle, const char* name) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        // No text to format: nothing to ask the device.
        if (name == nullptr) {
            LogSinkRegistry::log(handle, 0, "tag = DazaruSDK, step = SetDeviceNameEx, warning = name is null");
            return;
        }
        // Only the first 511 characters travel; reading further is not needed.
        d.setDeviceName(std::string(name, strnlen(name, kApiTextMaxChars)));
    });
}

void GetBatteryInfoEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getBatteryInfo(); });
}

// ---- noise cancellation, MMI settings and capabilities ----

void GetAncSettingsEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getAncSettings(); });
}

void SetAncSettingsEx(uint16_t handle, DzAncSettings settings, uint8_t anc_saveOrNot) {
    withDevice(__func__, handle,
               [&](DazaruBaseDevice& d) { d.setAncSettings(anc_saveOrNot, toAncSettingsRecord(settings)); });
}

void GetAutoPlayPauseStatusEx(uint16_t handle) { queueMmi(__func__, handle, ApiId::GET_AUTO_PLAY_PAUSE_STATUS); }
void SetAutoPlayPauseStatusEx(uint16_t handle, uint8_t auto_play_pause_onoff) {
    queueMmi(__func__, handle, ApiId::SET_AUTO_PLAY_PAUSE_STATUS, auto_play_pause_onoff);
}
void GetAutoPowerOffStatusEx(uint16_t handle) { queueMmi(__func__, handle, ApiId::GET_AUTO_POWER_OFF_STATUS); }
void SetAutoPowerOffStatusEx(uint16_t handle, int32_t auto_power_off_interval) {
    queueMmi(__func__, handle, ApiId::SET_AUTO_POWER_OFF_STATUS, auto_power_off_interval);
}
void GetMultiAIStatusEx(uint16_t handle) { queueMmi(__func__, handle, ApiId::GET_MULTI_AI_STATUS); }
void SetMultiAIStatusEx(uint16_t handle, int32_t AI_setting) {
    queueMmi(__func__, handle, ApiId::SET_MULTI_AI_STATUS, AI_setting);
}
void SetFindMyBudsEx(uint16_t handle, int32_t find_me_channel, int32_t find_me_behavior) {
    queueMmi(__func__, handle, ApiId::SET_FIND_MY_BUDS, find_me_channel, find_me_behavior);
}

void GetGestureStatusEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getGestureStatus(); });
}

void SetGestureStatusEx(uint16_t handle, DzGestureSettings settings) {
    withDevice(__func__, handle,
               [&](DazaruBaseDevice& d) { d.setGestureStatus(toGestureSettingsRecord(settings)); });
}

void GetSealingStatusEx(uint16_t handle) { queueMmi(__func__, handle, ApiId::GET_SEALING_STATUS); }
void GetSmartSwitchStatusEx(uint16_t handle) { queueMmi(__func__, handle, ApiId::GET_SMART_SWITCH_STATUS); }
void SetSmartSwitchStatusEx(uint16_t handle, int32_t smart_switch_setting) {
    queueMmi(__func__, handle, ApiId::SET_SMART_SWITCH_STATUS, smart_switch_setting);
}
void GetTouchStatusEx(uint16_t handle) { queueMmi(__func__, handle, ApiId::GET_TOUCH_STATUS); }
void SetTouchStatusEx(uint16_t handle, uint8_t touch_onoff) {
    queueMmi(__func__, handle, ApiId::SET_TOUCH_STATUS, touch_onoff);
}
void GetSidetoneStateEx(uint16_t handle) { queueMmi(__func__, handle, ApiId::GET_SIDETONE_STATE); }
void SetSidetoneStateEx(uint16_t handle, uint8_t sidetone_onoff, int32_t sidetone_level) {
    queueMmi(__func__, handle, ApiId::SET_SIDETONE_STATE, sidetone_onoff, sidetone_level);
}

void GetMmiStateEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getMmiState(); });
}
void HandlePhoneEx(uint16_t handle, uint32_t value) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.handlePhone(value); });
}

void SetFactoryResetEx(uint16_t handle) { queueMmi(__func__, handle, ApiId::SET_FACTORY_RESET); }
void GetVoicePromptsStatusEx(uint16_t handle) { queueMmi(__func__, handle, ApiId::GET_VOICE_PROMPTS_STATUS); }
void SetVoicePromptsStatusEx(uint16_t handle, uint8_t vp_language) {
    queueMmi(__func__, handle, ApiId::SET_VOICE_PROMPTS_STATUS, vp_language);
}
void GetAdvancedPassthroughStatusEx(uint16_t handle) {
    queueMmi(__func__, handle, ApiId::GET_ADVANCED_PASSTHROUGH_STATUS);
}
void SetAdvancedPassthroughStatusEx(uint16_t handle, uint8_t adv_passthru_onoff) {
    queueMmi(__func__, handle, ApiId::SET_ADVANCED_PASSTHROUGH_STATUS, adv_passthru_onoff);
}
void GetEnvironmentDetectionInfoEx(uint16_t handle) {
    queueMmi(__func__, handle, ApiId::GET_ENVIRONMENT_DETECTION_INFO);
}
void GetEnvironmentDetectionStatusEx(uint16_t handle) {
    queueMmi(__func__, handle, ApiId::GET_ENVIRONMENT_DETECTION_STATUS);
}
void SetEnvironmentDetectionStatusEx(uint16_t handle, uint8_t ed_onoff) {
    queueMmi(__func__, handle, ApiId::SET_ENVIRONMENT_DETECTION_STATUS, ed_onoff);
}
void GetAudioFeatureCapability(uint16_t handle) { queueMmi(__func__, handle, ApiId::GET_AUDIO_FEATURE_CAPABILITY); }

// ---- game/chat audio ----

void GetGameChatMixRatioEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getGameChatMixRatio(); });
}
void SetGameChatMixRatioEx(uint16_t handle, uint32_t value) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.setGameChatMixRatio(value); });
}
void GetGameMicVolumeEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getGameMicVolume(); });
}
void SetGameMicVolumeEx(uint16_t handle, uint8_t value) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.setGameMicVolume(value); });
}

// ---- kept for compatibility: they do nothing ----

void GetFindMyBudsEx(uint16_t) {}
void GetAdaptiveAncStatusEx(uint16_t) {}
void SetAdaptiveAncStatusEx(uint16_t, uint8_t) {}
void GetAdaptiveEqStatusEx(uint16_t) {}
void SetAdaptiveEqStatusEx(uint16_t, uint8_t) {}
void GetSoundMaxVolumeEx(uint16_t) {}
void SetSoundMaxVolumeEx(uint16_t, uint8_t) {}
void GetVoiceNoiseCancelingStatusEx(uint16_t) {}
void SetVoiceNoiseCancelingStatusEx(uint16_t, uint8_t) {}
void GetGameChatBalanceSettingsEx(uint16_t) {}
void SetGameChatBalanceSettingsEx(uint16_t, DzGameChatBalanceSettings) {}
void GetGameChatBalanceSettingsResultEx(uint16_t, DzGameChatBalanceSettings*) {}
void SendCustomCommand(void) {}
