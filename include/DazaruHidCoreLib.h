/* DazaruHidCoreLib: the exported C interface.
 *
 * Every function here is a plain C function. Requests return at once; their outcome reaches
 * the host application through the callbacks it registers. Usable from C and C++. */
#ifndef DAZARU_HID_CORE_LIB_H
#define DAZARU_HID_CORE_LIB_H

#include <stdint.h>

#include "dazaru_result.h"

#ifdef __cplusplus
#define DZ_EXTERN_C extern "C"
#else
#define DZ_EXTERN_C
#endif

/* Exported from the shared library; on Windows the .def file of the build lists each one. */
#define DZ_API DZ_EXTERN_C __attribute__((visibility("default")))

/* ---- Callbacks ---- */

/* One log line of a device: level 0 errors and warnings, 1 inputs, 2 steps. */
typedef void (*DzLogCallback)(int level, const char* text);
/* Every result record of an API request, passed by value. */
typedef void (*DzApiResultCallback)(Result result);
/* Firmware-update progress and status. */
typedef void (*DzUpdateResultCallback)(int status, int type, const char* message);

/* ---- Start-up, shut-down, handles and callbacks ---- */

/* ---- Device information and settings requests ---- */

/* Noise-cancellation settings, 24 bytes: two words, then two gains. */
typedef struct DzAncSettings {
    uint32_t word1;
    uint32_t word2;
    double gain1;
    double gain2;
} DzAncSettings;

/* Gesture settings, eleven words: word 0 selects the side, words 1-5 the actions of
 * gestures 1, 3, 5, 7 and 9, words 6-10 those of gestures 2, 4, 6, 8 and 10. */
typedef struct DzGestureSettings {
    uint32_t words[11];
} DzGestureSettings;

/* Game/chat balance settings, 12 bytes. */
typedef struct DzGameChatBalanceSettings {
    int32_t word;
    int32_t effective_threshold;
    int32_t failure_threshold;
} DzGameChatBalanceSettings;

/* Each request queues one record on the device that the handle names and returns at once;
 * the outcome, a refused value included, arrives through the API-result callback. A handle
 * that names no device is ignored. */
DZ_API void GetDeviceTypeEx(uint16_t handle);
DZ_API void GetTwsConnectStatusEx(uint16_t handle);
DZ_API void GetAgentChannelEx(uint16_t handle);
DZ_API void CheckRemoteStatusEx(uint16_t handle);
DZ_API void GetDeviceInfoEx(uint16_t handle);
/* The name is cut to its first 511 characters. */
DZ_API void SetDeviceNameEx(uint16_t handle, const char* name);
DZ_API void GetBatteryInfoEx(uint16_t handle);

DZ_API void GetAncSettingsEx(uint16_t handle);
DZ_API void SetAncSettingsEx(uint16_t handle, DzAncSettings settings, uint8_t anc_saveOrNot);
DZ_API void GetAutoPlayPauseStatusEx(uint16_t handle);
DZ_API void SetAutoPlayPauseStatusEx(uint16_t handle, uint8_t auto_play_pause_onoff);
DZ_API void GetAutoPowerOffStatusEx(uint16_t handle);
/* Minutes, 0 (off) to 1092. */
DZ_API void SetAutoPowerOffStatusEx(uint16_t handle, int32_t auto_power_off_interval);
DZ_API void GetMultiAIStatusEx(uint16_t handle);
DZ_API void SetMultiAIStatusEx(uint16_t handle, int32_t AI_setting);
DZ_API void SetFindMyBudsEx(uint16_t handle, int32_t find_me_channel, int32_t find_me_behavior);
DZ_API void GetGestureStatusEx(uint16_t handle);
DZ_API void SetGestureStatusEx(uint16_t handle, DzGestureSettings settings);
DZ_API void GetSealingStatusEx(uint16_t handle);
DZ_API void GetSmartSwitchStatusEx(uint16_t handle);
DZ_API void SetSmartSwitchStatusEx(uint16_t handle, int32_t smart_switch_setting);
DZ_API void GetTouchStatusEx(uint16_t handle);
DZ_API void SetTouchStatusEx(uint16_t handle, uint8_t touch_onoff);
DZ_API void GetSidetoneStateEx(uint16_t handle);
DZ_API void SetSidetoneStateEx(uint16_t handle, uint8_t sidetone_onoff, int32_t sidetone_level);
DZ_API void GetMmiStateEx(uint16_t handle);
DZ_API void HandlePhoneEx(uint16_t handle, uint32_t value);
DZ_API void SetFactoryResetEx(uint16_t handle);
DZ_API void GetVoicePromptsStatusEx(uint16_t handle);
DZ_API void SetVoicePromptsStatusEx(uint16_t handle, uint8_t vp_language);
DZ_API void GetAdvancedPassthroughStatusEx(uint16_t handle);
DZ_API void SetAdvancedPassthroughStatusEx(uint16_t handle, uint8_t adv_passthru_onoff);
DZ_API void GetEnvironmentDetectionInfoEx(uint16_t handle);
DZ_API void GetEnvironmentDetectionStatusEx(uint16_t handle);
DZ_API void SetEnvironmentDetectionStatusEx(uint16_t handle, uint8_t ed_onoff);
DZ_API void GetAudioFeatureCapability(uint16_t handle);

DZ_API void GetGameChatMixRatioEx(uint16_t handle);
DZ_API void SetGameChatMixRatioEx(uint16_t handle, uint32_t value);
DZ_API void GetGameMicVolumeEx(uint16_t handle);
DZ_API void SetGameMicVolumeEx(uint16_t handle, uint8_t value);

/* Kept for compatibility; these do nothing. */
DZ_API void GetFindMyBudsEx(uint16_t handle);
DZ_API void GetAdaptiveAncStatusEx(uint16_t handle);
DZ_API void SetAdaptiveAncStatusEx(uint16_t handle, uint8_t value);
DZ_API void GetAdaptiveEqStatusEx(uint16_t handle);
DZ_API void SetAdaptiveEqStatusEx(uint16_t handle, uint8_t value);
DZ_API void GetSoundMaxVolumeEx(uint16_t handle);
DZ_API void SetSoundMaxVolumeEx(uint16_t handle, uint8_t value);
DZ_API void GetVoiceNoiseCancelingStatusEx(uint16_t handle);
DZ_API void SetVoiceNoiseCancelingStatusEx(uint16_t handle, uint8_t value);
DZ_API void GetGameChatBalanceSettingsEx(uint16_t handle);
DZ_API void SetGameChatBalanceSettingsEx(uint16_t handle, DzGameChatBalanceSettings settings);
DZ_API void GetGameChatBalanceSettingsResultEx(uint16_t handle, DzGameChatBalanceSettings* settings);
DZ_API void SendCustomCommand(void);

/* ---- Result fetching and stored state ---- */

#endif /* DAZARU_HID_CORE_LIB_H */
