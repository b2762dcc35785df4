/* DazaruHidCoreLib: the exported C interface.
 *
 * Every function here is a plain C function. Requests return at once; their outcome reaches
 * the host application through the callbacks it registers. Usable from C and C++. */
#ifndef DAZARU_HID_CORE_LIB_H
#define DAZARU_HID_CORE_LIB_H

#include <stdbool.h>
#include <stdint.h>

#include "dazaru_key_remap.h"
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

/* What InitializeDazaruSDKEx opens and how. 20 bytes with 32-bit pointers. */
typedef struct InitParams {
    uint16_t vid;                   /* 0xFFFF is refused (-3) */
    uint16_t pid;                   /* 0xFFFF is refused (-3) */
    uint32_t connectedDeviceType;   /* 0xFFFFFFFF is refused (-4); the low 8 bits are kept */
    uint32_t targetDevice;          /* 0xFFFFFFFF is refused (-5); the low 8 bits are kept; 12 is the keyboard/mouse chip */
    DzLogCallback logCallback;      /* may be null */
    DzApiResultCallback apiResultCallback; /* may be null */
} InitParams;

#if UINTPTR_MAX == 0xFFFFFFFFu
#ifdef __cplusplus
static_assert(sizeof(InitParams) == 20, "InitParams must stay 20 bytes");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(InitParams) == 20, "InitParams must stay 20 bytes");
#endif
#endif

/* Opens the device of the ids and returns its handle (0x0000 to 0xFF00), or -1 (not opened,
 * or no handle left), -3 (an id is 0xFFFF), -4 (connected-device type 0xFFFFFFFF), -5 (target
 * 0xFFFFFFFF). Ids already initialised give their handle and change nothing. */
DZ_API int32_t InitializeDazaruSDKEx(InitParams params);
/* The older start-up: opens (again) the device of the ids, which the exports without a handle
 * then act on. 1 when opened, -1 when not. */
DZ_API int32_t initializeDazaruSDK(uint16_t vid, uint16_t pid);
/* The handle of the device with vendor id ids & 0xFFFF and product id ids >> 16; -256 when none. */
DZ_API int32_t GetDeviceHandleEx(uint32_t ids);
/* Closes and forgets every device; the handles given out before become unknown. The two
 * names are one function. */
DZ_API void CloseDazaruSDKEx(void);
DZ_API void closeDazaruSDK(void);

/* Log lines of the device (and of the devices behind it); takes effect at once. */
DZ_API void RegisterSetLogEnqueueCallbackEx(uint16_t handle, DzLogCallback callback);
/* Kept for the older family's device; takes effect at the next initializeDazaruSDK. */
DZ_API void registerSetLogEnqueueCallback(DzLogCallback callback);
/* Goes to the firmware-update control of the device's current target; register it again
 * after changing the target. */
DZ_API void RegisterUpdateResultCallbackEx(uint16_t handle, DzUpdateResultCallback callback);
DZ_API void registerUpdateResultCallback(DzUpdateResultCallback callback);
/* The older family's device's API-result callback; controls made afterwards take it. */
DZ_API void registerUpdateApiResultCallback(DzApiResultCallback callback);

DZ_API void SetTargetDeviceEx(uint16_t handle, uint8_t target);
/* The target, or -1 when the handle names no device. */
DZ_API int32_t GetTargetDeviceEx(uint16_t handle);
DZ_API void setTargetDevice(uint8_t target);
DZ_API void SetConnectedDeviceTypeEx(uint16_t handle, uint8_t type);
/* Kept for the older family; the device takes it at the next initializeDazaruSDK. */
DZ_API void setConnectedDeviceType(uint8_t type);
/* The older family's device's connected-device type; -1 when that device does not exist. */
DZ_API int32_t getConnectedDeviceType(void);
DZ_API void SetConnectiontMode(uint16_t handle, uint8_t mode);
/* The connection mode, or 0xFF when the handle names no device. */
DZ_API uint8_t GetConnectiontMode(uint16_t handle);
/* Stops and clears the firmware-update control of the device's target. */
DZ_API void ClearResourceEx(uint16_t handle);
DZ_API void clearResource(void);

/* ---- Firmware update ---- */

/* The settings of the next update: kept per handle (a record with the defaults, threshold 50
 * and no paths, is made the first time a setter names the handle; it needs no device), and
 * once for the older exports. A null path is stored as empty text. */
DZ_API void setBatteryLevel(int32_t level);
DZ_API void SetBatteryLevelEx(uint16_t handle, int32_t level);
DZ_API void setDfuAgentFilepath(const char* path);
DZ_API void setDfuPartnerFilepath(const char* path);
DZ_API void SetDfuAgentFilepathEx(uint16_t handle, const char* path);
DZ_API void SetDfuPartnerFilepathEx(uint16_t handle, const char* path);
DZ_API void SetDfuDeviceFilepathEx(uint16_t handle, const char* path);
/* 0 background, 1 active, 2 adaptive; in force for the handle until set again. */
DZ_API void setDfuMode(int32_t mode);
DZ_API void SetDfuModeEx(uint16_t handle, int32_t mode);
/* Whether the update pings the device while it waits for the commit (low 8 bits). */
DZ_API void setPingTimerFlag(int32_t flag);
DZ_API void SetPingTimerFlagEx(uint16_t handle, int32_t flag);

/* These reach the update control of the device's target; progress and outcome arrive through
 * the update-result callback. A handle that names no device is ignored. */
DZ_API void requestDFUInfo(void);
DZ_API void RequestDFUInfoEx(uint16_t handle);
/* Starts an update with the settings stored for the handle; nothing when none are stored. */
DZ_API void startDataTransfer(void);
DZ_API void StartDataTransferEx(uint16_t handle);
DZ_API void applyNewFirmware(int32_t batteryThrd);
DZ_API void ApplyNewFirmwareEx(uint16_t handle, int32_t batteryThrd);
DZ_API void StopDataTransfer(void);
DZ_API void StopDataTransferEx(uint16_t handle);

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

/* ---- Custom commands and NV access ---- */

/* One NV key: the read takes routeType and nvId; the write also length (at most 1024; a longer
 * one is refused) and that many bytes of data. 1030 bytes. */
typedef struct DzCustomNvData {
    uint8_t routeType; /* 0 the device, 1 the device behind a dongle, 2 and 3 the partner earbud (the
                        * host frames the relay itself), 12 the external device */
    uint8_t reserved;
    uint16_t nvId;
    uint16_t length;
    uint8_t data[1024];
} DzCustomNvData;

/* A whole Vove frame of the host's own (length bytes, 6 to 1024), sent unchanged after the
 * routing byte of routeType; answerType is the frame type of the awaited answer (0x5B, or 0x5D
 * for an indication). 1030 bytes. */
typedef struct DzCustomCommand {
    uint8_t routeType;
    uint8_t reserved;
    uint16_t length;
    uint8_t data[1024];
    uint8_t answerType;
    uint8_t reserved2;
} DzCustomCommand;

#ifdef __cplusplus
static_assert(sizeof(DzCustomNvData) == 1030 && offsetof(DzCustomNvData, nvId) == 2 &&
                  offsetof(DzCustomNvData, length) == 4 && offsetof(DzCustomNvData, data) == 6,
              "DzCustomNvData layout is fixed");
static_assert(sizeof(DzCustomCommand) == 1030 && offsetof(DzCustomCommand, length) == 2 &&
                  offsetof(DzCustomCommand, data) == 4 && offsetof(DzCustomCommand, answerType) == 1028,
              "DzCustomCommand layout is fixed");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(DzCustomNvData) == 1030 && offsetof(DzCustomNvData, nvId) == 2 &&
                   offsetof(DzCustomNvData, length) == 4 && offsetof(DzCustomNvData, data) == 6,
               "DzCustomNvData layout is fixed");
_Static_assert(sizeof(DzCustomCommand) == 1030 && offsetof(DzCustomCommand, length) == 2 &&
                   offsetof(DzCustomCommand, data) == 4 && offsetof(DzCustomCommand, answerType) == 1028,
               "DzCustomCommand layout is fixed");
#endif

/* Results: the read 20005 (value1 the number of bytes, the message the bytes), the write
 * 20006, the command 20007 (value1 the length of the answer frame, the message its bytes from
 * the routing byte on); messages hold the first 1024 bytes. */
DZ_API void CustomReadNvEx(uint16_t handle, DzCustomNvData record);
DZ_API void CustomWriteNvEx(uint16_t handle, DzCustomNvData record);
DZ_API void SendCustomCommandEx(uint16_t handle, DzCustomCommand command);
/* Clears the device's custom-command receiving flag; queues nothing. */
DZ_API void CustomCommandReceiverStopEx(uint16_t handle);

/* ---- Equaliser ---- */

/* One band of an EQ record, 32 bytes. */
typedef struct DzEqBand {
    uint32_t type;      /* filter type */
    uint32_t reserved;  /* not read; not written in a result */
    double gain;        /* dB */
    double frequency;   /* centre frequency, Hz */
    double q;
} DzEqBand;

/* The EQ record of SetEQSettingEx, 360 bytes. */
typedef struct DzEqPayload {
    uint32_t index;        /* 0xFFFFFFFF: no bands, only a stored EQ is selected */
    int32_t band_count;    /* 0 to 10; only the first band_count bands are used */
    uint32_t sample_rate;  /* Hz */
    uint32_t reserved;     /* not read */
    double value_a;
    double master_gain;
    double value_b;
    DzEqBand bands[10];
} DzEqPayload;

/* A stored EQ entry as the fetch exports fill it, 368 bytes. */
typedef struct DzEqSettingsResult {
    uint32_t category_id;  /* 0 to 100 presets, 101 to 104 custom EQs */
    uint32_t in_use;       /* 1 for the EQ the device runs */
    uint32_t number;       /* by sequence number: that number + 1; by category: the entry's key */
    int32_t band_count;
    uint32_t sample_rate;
    uint32_t reserved;     /* not written */
    double value_a;
    double master_gain;
    double value_b;
    DzEqBand bands[10];    /* written for custom EQs only: unused slots type 2 and 0.0 */
} DzEqSettingsResult;

#ifdef __cplusplus
static_assert(sizeof(DzEqBand) == 32 && sizeof(DzEqPayload) == 360 && sizeof(DzEqSettingsResult) == 368,
              "EQ records must keep their sizes");
static_assert(offsetof(DzEqPayload, value_a) == 16 && offsetof(DzEqPayload, bands) == 40 &&
                  offsetof(DzEqSettingsResult, value_a) == 24 && offsetof(DzEqSettingsResult, bands) == 48 &&
                  offsetof(DzEqBand, gain) == 8,
              "EQ record field offsets are fixed");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(DzEqBand) == 32 && sizeof(DzEqPayload) == 360 && sizeof(DzEqSettingsResult) == 368,
               "EQ records must keep their sizes");
_Static_assert(offsetof(DzEqPayload, value_a) == 16 && offsetof(DzEqPayload, bands) == 40 &&
                   offsetof(DzEqSettingsResult, value_a) == 24 && offsetof(DzEqSettingsResult, bands) == 48 &&
                   offsetof(DzEqBand, gain) == 8,
               "EQ record field offsets are fixed");
#endif

/* Requests, answered through the API-result callback: all stored EQs (3001, value1 the number
 * of entries, to fetch afterwards), the running one (3002, its sequence number), and the
 * selection (3003), real-time update (eq_saveOrNot 0, 3004) or save (3005) of an EQ. */
DZ_API void GetAllEQSettingsEx(uint16_t handle);
DZ_API void GetRunningEQSettingEx(uint16_t handle);
DZ_API void SetEQSettingEx(uint16_t handle, int32_t eq_categoryId, DzEqPayload payload, uint8_t eq_saveOrNot);
/* The entries the last read left: by position (0 to the count minus 1) or by category. 0 when
 * out is filled, -1 when there is no such entry or out is null (out left alone). */
DZ_API int32_t GetEqSettingsBySeqNumEx(uint16_t handle, uint32_t seq, DzEqSettingsResult* out);
DZ_API int32_t GetEqSettingsByCategoryIdEx(uint16_t handle, int32_t categoryId, DzEqSettingsResult* out);
/* Extra parameters, keys in any letter case. "SUPPORT_LDAC" "true" adds 88200 and 96000 Hz to
 * the rates custom EQs are made for, "false" removes them; an EQ read resets the rates. The
 * getter writes at most 63 characters and a zero into value (64 bytes). */
DZ_API void GetEQExtraParamEx(uint16_t handle, const char* key, char* value);
DZ_API void SetEQExtraParamEx(uint16_t handle, const char* key, const char* value);
/* ---- UC headset features ---- */

/* The loopback command's three values, 6 bytes. */
typedef struct DzLoopbackData {
    uint8_t first;
    uint8_t reserved;
    uint16_t value;
    uint8_t last;
    uint8_t reserved2;
} DzLoopbackData;

#ifdef __cplusplus
static_assert(sizeof(DzLoopbackData) == 6 && offsetof(DzLoopbackData, value) == 2 &&
                  offsetof(DzLoopbackData, last) == 4,
              "DzLoopbackData layout is fixed");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(DzLoopbackData) == 6 && offsetof(DzLoopbackData, value) == 2 &&
                   offsetof(DzLoopbackData, last) == 4,
               "DzLoopbackData layout is fixed");
#endif

/* The values pass through unchanged; the device defines them. Sets report type -1, gets 20008
 * (wear detection), 20009 (busy light), 20010 (UC profile), 20011 (UC app status), 20012
 * (notification activation: value1 the sub id, the message its two bytes), 20013 (notification
 * map), 20014 (telemetry), 20016 (voice guidance), 20017 (device information), 20018 (host
 * names: the record count, then the LE and EDR bytes). Byte results carry their count in
 * value1 and the bytes (the first 1024) in the message. */
DZ_API void SetWearDetection(uint16_t handle, uint8_t value);
DZ_API void GetWearDetection(uint16_t handle);
DZ_API void SetBusyLightStatus(uint16_t handle, uint8_t value);
DZ_API void GetBusyLightStatus(uint16_t handle);
DZ_API void SetUcProfile(uint16_t handle, uint8_t value);
DZ_API void GetUcProfile(uint16_t handle);
DZ_API void GetUcAppStatus(uint16_t handle);
DZ_API void SetNotificationActivation(uint16_t handle, uint8_t sub_id, uint16_t value);
DZ_API void GetNotificationActivation(uint16_t handle, uint8_t sub_id);
/* The value is the route type of the request (0 the device itself, 3 the partner earbud). */
DZ_API void GetNotificationMap(uint16_t handle, uint8_t value);
DZ_API void GetTelemetryData(uint16_t handle, uint8_t telemetry_id);
DZ_API void SetLoopbackData(uint16_t handle, DzLoopbackData data);
DZ_API void SetVoiceGuidance(uint16_t handle, uint8_t value);
DZ_API void GetVoiceGuidance(uint16_t handle);
DZ_API void SetAinrStatus(uint16_t handle, uint8_t value);
DZ_API void GetDisInformation(uint16_t handle, uint8_t information_type);
DZ_API void GetMultiHostName(uint16_t handle);

/* ---- Device log dump ---- */

/* Reads the device's mini dumps and exception logs into files in the current directory, one a
 * region: "MiniDump<region>_<yymmdd_HHMMSS>.minidumpraw" and
 * "ExceptionLog_<region>_<yymmdd_HHMMSS>.minilog". Each page read reports {10017, STATUS_NOTIFY,
 * "written/total"}; the dump ends with {10017, STATUS_SUCCESS, "n/n"}, or STATUS_FAIL with
 * "write dump file fail: <the first file not written>", "dump too large" or the failure of a
 * command. */
DZ_API void StartLogDumpEx(uint16_t handle);
/* Asks the device to produce a dump; {-1, STATUS_SUCCESS} when it has. */
DZ_API void TriggerLogDumpEx(uint16_t handle);

/* ---- USB MCU update ---- */

/* Updates the USB MCU of the older start-up's device from an image file: programs it into the
 * custom partition at partitionAddress (storage type and route type passed through), compares
 * its SHA-256 with the device's, commits it and checks the MCU's state every 8 s until it is
 * done. Records: progress {10000, STATUS_NOTIFY, "%f" of 99}, {-1, STATUS_SUCCESS} on equal
 * digests, {10007, STATUS_NOTIFY, "Check MCU state N..."}, {20000, STATUS_SUCCESS, "Commit Ok"},
 * then {20003, STATUS_SUCCESS, "MCU Update OK"}, {20002, STATUS_FAIL, "REBOOT_FAIL"} after 20
 * checks, {20001, STATUS_FAIL, "Check Integrity fail"} or a command's failure. Refused with
 * {20001, STATUS_CANCEL, ...} without a readable image, for an image passing address
 * 0xFFFFFFFF and while an update runs. Does nothing before initializeDazaruSDK. */
DZ_API void programCustomPartition(const char* imagePath, uint32_t partitionAddress, uint8_t storageType,
                                   uint8_t routeType);
/* The USB MCU's version, and its switch to in-application programming; served by the
 * keyboard/mouse chip's control. */
DZ_API void GetUsbMcuDfuVersion(uint16_t handle);
DZ_API void SetUsbMcuDfuIapMode(uint16_t handle);

/* ---- Result fetching and stored state ---- */

/* The device information of one side (agent earbud, partner earbud or a single device), as
 * GetDeviceInfoResultEx fills it: 596 bytes, no padding. Every text is zero-terminated and holds
 * at most 63 characters. */
typedef struct DzDeviceInfoResult {
    char fw_info_2[64];       /* second piece of the firmware information */
    char fw_info_1[64];       /* first piece of the firmware information */
    char fw_info_3[64];       /* the second piece again */
    char fw_version[64];
    char bd_address[64];      /* "66:55:44:33:22:11", most significant byte first */
    char device_name[64];     /* the user name, else the default name */
    char reserved_text_1[64]; /* always empty */
    char reserved_text_2[64]; /* always empty */
    char role_name[64];       /* "MASTER" (single device), "TWS_MASTER", "TWS_SLAVE", ... */
    uint32_t reserved_1;      /* always 0 */
    uint32_t is_agent;        /* 1 for the agent's or single device's record, else 0 */
    uint32_t kind;
    int32_t channel;
    uint32_t reserved_2;      /* always 0 */
} DzDeviceInfoResult;

#ifdef __cplusplus
static_assert(sizeof(DzDeviceInfoResult) == 596, "DzDeviceInfoResult must stay 596 bytes");
static_assert(offsetof(DzDeviceInfoResult, role_name) == 512 && offsetof(DzDeviceInfoResult, is_agent) == 580 &&
                  offsetof(DzDeviceInfoResult, channel) == 588 && offsetof(DzDeviceInfoResult, reserved_2) == 592,
              "DzDeviceInfoResult field offsets are fixed");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(DzDeviceInfoResult) == 596, "DzDeviceInfoResult must stay 596 bytes");
_Static_assert(offsetof(DzDeviceInfoResult, role_name) == 512 && offsetof(DzDeviceInfoResult, is_agent) == 580 &&
                   offsetof(DzDeviceInfoResult, channel) == 588 && offsetof(DzDeviceInfoResult, reserved_2) == 592,
               "DzDeviceInfoResult field offsets are fixed");
#endif

/* Copies the records of the device's last completed device-information query (request it first
 * and wait for its result, type 1012): the first into agent, the second into partner. A record
 * without an entry (the partner of a single device, anything before the first query) and a null
 * pointer are left alone; so is everything for a handle that names no device. */
DZ_API void GetDeviceInfoResultEx(uint16_t handle, DzDeviceInfoResult* agent, DzDeviceInfoResult* partner);

/* Environment-detection information, 32 bytes, as GetEnvironmentDetectionInfoResultEx fills it. */
typedef struct DzEnvironmentDetectionInfo {
    uint32_t ed_byte;        /* the detection byte */
    int32_t channel0_value;  /* the signed value of the earbud on channel 0 */
    int32_t channel1_value;  /* the signed value of the earbud on channel 1 */
    uint8_t reserved[4];     /* never written */
    double ed_value1;        /* the first scaled value */
    double ed_value2;        /* the second scaled value */
} DzEnvironmentDetectionInfo;

#ifdef __cplusplus
static_assert(sizeof(DzEnvironmentDetectionInfo) == 32 && offsetof(DzEnvironmentDetectionInfo, ed_value1) == 16,
              "DzEnvironmentDetectionInfo layout is fixed");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(DzEnvironmentDetectionInfo) == 32 && offsetof(DzEnvironmentDetectionInfo, ed_value1) == 16,
               "DzEnvironmentDetectionInfo layout is fixed");
#endif

/* Copies the information of the handle's last successful environment-detection query (request
 * it first and wait for its result, type 7002); zeros before the first one. The reserved bytes
 * are left as the caller had them, and a null pointer is ignored. */
DZ_API void GetEnvironmentDetectionInfoResultEx(uint16_t handle, DzEnvironmentDetectionInfo* info);

/* The handle's noise-cancellation setting as last read (GetAncSettingsEx, type 1003) or set:
 * word1 the mode, word2 the parameter, gain1 the noise-cancellation gain, gain2 the
 * passthrough gain; zeros before either. A null pointer is ignored. */
DZ_API void GetAncSettingsResultEx(uint16_t handle, DzAncSettings* settings);
/* The passthrough kinds the device reported in its audio feature capability
 * (GetAudioFeatureCapability, type 9000); all false before it did. */
DZ_API bool IsHybridPassthruSupported(uint16_t handle);
DZ_API bool IsAdaptivePassthruSupported(uint16_t handle);
DZ_API bool IsHwVividPassthruSupported(uint16_t handle);

/* Fills the gesture record from the handle's gesture settings as last read (GetGestureStatusEx,
 * type 4001) or written: the action of each gesture the library knows of into its word, 255
 * into word 0; the other words keep the caller's values. 0, or -1 for a null pointer. */
DZ_API int32_t GetGestureStatusResultEx(uint16_t handle, DzGestureSettings* settings);

/* The product category the device reported; 26 until it reports one, and for a handle that
 * names no device. */
DZ_API int32_t GetProductCategoryEx(uint16_t handle);

/* ---- Keyboard and mouse chip ----
 * Requests of the keyboard/mouse chip: each queues one API record; the result arrives through
 * the API-result callback (types 30003 to 30045). An unknown handle does nothing. Where two
 * names are given they are one function. Kinds: the Mouse exports send 3, the KB exports 4. */
DZ_API void KBSetReportRate(uint16_t handle, uint16_t rate);
DZ_API void MouseSetReportRate(uint16_t handle, uint16_t rate);
DZ_API void KBGetReportRate(uint16_t handle);
DZ_API void MouseGetReportRate(uint16_t handle);
/* Three time-outs as the chip counts them. */
DZ_API void KBSetPowerSaving(uint16_t handle, uint32_t idle1timeout, uint32_t idle2timeout, uint32_t standbytimeout);
DZ_API void MouseSetPowerSaving(uint16_t handle, uint32_t idle1timeout, uint32_t idle2timeout,
                                uint32_t standbytimeout);
DZ_API void KBGetPowerSaving(uint16_t handle);
DZ_API void MouseGetPowerSaving(uint16_t handle);
DZ_API void MouseGetKeyCount(uint16_t handle);
/* The records are copied byte for byte; a read hands the same record back in the message. */
DZ_API void MouseSetKeyReMap(uint16_t handle, MouseKeyReMapInfo remap);
DZ_API void MouseGetKeyReMap(uint16_t handle, uint8_t key);
DZ_API void KBSetKeyReMap(uint16_t handle, KBKeyReMapInfo remap);
DZ_API void KBGetKeyReMap(uint16_t handle, uint8_t key);
DZ_API void KBGetKeyReMapID(uint16_t handle);
/* At most 15 characters of the name are sent; a null name sends nothing. */
DZ_API void MouseDeleteMarco(uint16_t handle, const char* name);
DZ_API void MouseSetDPI(uint16_t handle, uint8_t stage, uint16_t dpi);
DZ_API void MouseGetDPI(uint16_t handle);
DZ_API void MouseSetDPILoopRange(uint16_t handle, uint8_t count);
DZ_API void MouseSetDPICurrent(uint16_t handle, uint8_t stage);
DZ_API void MouseChangeProfile(uint16_t handle, uint8_t profile);
DZ_API void KBChangeProfile(uint16_t handle, uint8_t profile);
DZ_API void MouseGetProfile(uint16_t handle);
DZ_API void KBGetProfile(uint16_t handle);
/* flag 1 sets bit 7 of the value sent. */
DZ_API void MouseSetDebounce(uint16_t handle, uint8_t time, uint8_t flag);
DZ_API void MouseGetDebounce(uint16_t handle, uint8_t query);
DZ_API void MouseSetSensorLOD(uint16_t handle, uint8_t distance);
DZ_API void MouseGetSensorLOD(uint16_t handle);
DZ_API void MouseSetMotionSync(uint16_t handle, uint8_t onoff);
DZ_API void MouseGetMotionSync(uint16_t handle);
DZ_API void MouseSetAngleSnapping(uint16_t handle, uint8_t onoff);
DZ_API void MouseGetAngleSnapping(uint16_t handle);
DZ_API void MouseSetRippleCtrl(uint16_t handle, uint8_t onoff);
DZ_API void MouseGetRippleCtrl(uint16_t handle);
DZ_API void MouseRestoreSetting(uint16_t handle);
DZ_API void KBRestoreSetting(uint16_t handle);
DZ_API void MouseGetBattery(uint16_t handle);
DZ_API void KBGetBattery(uint16_t handle);
DZ_API void KBSetGamingMode(uint16_t handle, uint8_t mode);
DZ_API void KBGetGamingMode(uint16_t handle);
DZ_API void KBMouseEnterLabtestMode(uint16_t handle);
DZ_API void ReConnectRemoteDevice(uint16_t handle);

/* Real-time RGB: frames written straight to the device on the caller's thread. Set sends at
 * most count bytes of the hexadecimal text (two digits a byte) as one frame; false without a
 * device or a host, for a null or malformed text, or for more than 255 triplets. */
DZ_API bool KBMouseRGBSet(uint16_t handle, uint32_t count, const char* text);
/* Waits while maxPendingFrames frames are unanswered (0: never); a mode switch around the
 * stream when useModeSwitch is not 0. */
DZ_API void KBMouseRGBStart(uint16_t handle, uint32_t maxPendingFrames, uint8_t useModeSwitch);
DZ_API void KBMouseRGBStop(uint16_t handle);
/* The chip's last speed hint: 0, 1 or -1; 0 for an unknown handle. */
DZ_API int32_t KBMouseRGBGetSpeed(uint16_t handle);

/* ---- Firmware image information ----
 * What an image file holds, read without a device. */

/* An audio product's package header: its texts, zero-terminated. 156 bytes. */
typedef struct PackageInfo {
    char text20[64];
    char product_category[64];
    char text13[28];
} PackageInfo;

/* A keyboard/mouse chip image's identification texts, zero-terminated. 48 bytes. */
typedef struct ChipImageInfo {
    char first_text[32];
    char second_text[16];
} ChipImageInfo;

/* The product kind named by the package's category: 2 dongle, 1 earbuds, 0 headset, -1 none
 * (also for a file that does not open, whose texts come out empty). Null arguments: -1, nothing
 * written. The handle only chooses where a warning is logged. */
DZ_API int32_t getDfuBinPackageInfo(const char* path, PackageInfo* info);
DZ_API int32_t GetDfuBinPackageInfoEx(uint16_t handle, const char* path, PackageInfo* info);
/* A USB MCU image's text (into 1024 bytes) after its CRC-32 check: 0 read, -1 not opened (or a
 * null argument), -2 1024 bytes or less, -3 checksum mismatch, -4 text length 0 or above 63. */
DZ_API int32_t GetUsbMcuBinInfoEx(const char* path, char* text);
/* A chip image's texts: 0 read, -1 not opened (or a null argument), -2 below 102400 bytes, -3 an
 * area outside the file, -4 / -5 / -6 the two areas differ in size, second or first text. */
DZ_API int32_t GetDfuDeviceBinInfoEx(const char* path, ChipImageInfo* info);
/* ---- Remote devices behind a dongle ---- */

#pragma pack(push, 1)
/* A remote device's address as the dongle reports it, and a link type where an export uses it. */
typedef struct DzRemoteDeviceAddress {
    uint8_t address[7];
    uint8_t link_type;
} DzRemoteDeviceAddress;

/* What the dongle last reported of a remote device, 13 bytes. */
typedef struct DzRemoteDeviceStatus {
    uint8_t address[7];
    uint8_t reserved;     /* never written */
    uint16_t handle;      /* local device's index in the high byte, remote id in the low byte */
    uint8_t group_id;     /* the report's first status byte */
    uint8_t group_extra;  /* the report's second status byte */
    uint8_t connected;    /* 1 when connected to the dongle */
} DzRemoteDeviceStatus;

/* One entry of the remote-device list, 79 bytes: the status, then the rest of the record. */
typedef struct DzRemoteDeviceListRecord {
    DzRemoteDeviceStatus status;
    uint8_t link_type;
    uint8_t channel;  /* the agent channel last read, 0xFF before */
    char name[64];    /* zero-terminated, at most 63 characters */
} DzRemoteDeviceListRecord;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DzRemoteDeviceAddress) == 8 && sizeof(DzRemoteDeviceStatus) == 13 &&
                  sizeof(DzRemoteDeviceListRecord) == 79,
              "remote-device records keep their sizes");
static_assert(offsetof(DzRemoteDeviceStatus, handle) == 8 && offsetof(DzRemoteDeviceListRecord, link_type) == 13 &&
                  offsetof(DzRemoteDeviceListRecord, name) == 15,
              "remote-device record field offsets are fixed");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(DzRemoteDeviceAddress) == 8 && sizeof(DzRemoteDeviceStatus) == 13 &&
                   sizeof(DzRemoteDeviceListRecord) == 79,
               "remote-device records keep their sizes");
_Static_assert(offsetof(DzRemoteDeviceStatus, handle) == 8 && offsetof(DzRemoteDeviceListRecord, link_type) == 13 &&
                   offsetof(DzRemoteDeviceListRecord, name) == 15,
               "remote-device record field offsets are fixed");
#endif

/* These read the remote-device list of the dongle that the handle names (for a remote device's
 * handle, its dongle's); a handle that names no device, or a null record, writes nothing. */
/* Fills the record from the entry at index; an index at or past the end writes nothing. Byte 7
 * of the record is left as it was. */
DZ_API void GetRemoteDeviceListResult(uint16_t handle, uint32_t index, DzRemoteDeviceListRecord* record);
/* Fills bytes 0-6 and 8-12 of the status from the first entry with that address (byte 7 of the
 * address record is not looked at); an unknown address writes nothing. */
DZ_API void GetRemoteDeviceStatus(uint16_t handle, DzRemoteDeviceAddress address, DzRemoteDeviceStatus* status);
/* The handle of the first connected entry of that link type; 0xFFFF when there is none. */
DZ_API uint16_t GetRemoteDeviceIdByLinkType(uint16_t handle, uint8_t link_type);

/* ---- LE Audio dongle requests ----
 * Each queues its request on the handle's device and returns at once; a handle that names no
 * device queues nothing. Results come through the API-result callback: 14000 stream mode (also
 * STATUS_NOTIFY when the dongle changes it), 14001 stream mode refused, 15000 scan report (only
 * while a scan runs), 15001 remote-device list, 15002/15003 connected/disconnected (the request's
 * acceptance, or STATUS_NOTIFY with the address when the dongle reports it), 15004 a remote
 * device's status, 15005 active device, 15006 broadcast device, 15007 paired record removed,
 * 15008 link type, 15009/15010 dongle mode, 15011-15013 BIS name, QoS and code. */

#pragma pack(push, 1)
/* A broadcast device as SetLEABroadcastDevice sends it: the first length data bytes. */
typedef struct DzBroadcastDevice {
    uint8_t length;
    uint8_t data[1024];
} DzBroadcastDevice;
#pragma pack(pop)

DZ_API void GetLeaDongleStreamModeEx(uint16_t handle);
/* Modes 0 to 2; another is refused with 14001. */
DZ_API void SetLeaDongleStreamModeEx(uint16_t handle, uint8_t LEA_dongle_stream_mode);
DZ_API void ScanRemoteDevice(uint16_t handle, uint16_t scan_value);
DZ_API void StopScanRemoteDevice(uint16_t handle);
/* Stops a scan first; in connection mode 4 selects the record's link type first. */
DZ_API void ConnectRemoteDevice(uint16_t handle, DzRemoteDeviceAddress address);
DZ_API void DisconnectRemoteDevice(uint16_t handle, DzRemoteDeviceAddress address);
DZ_API void QueryRemoteDeviceStatus(uint16_t handle, DzRemoteDeviceAddress address);
DZ_API void QueryRemoteDeviceList(uint16_t handle);
/* Selects the record's link type, then removes the address from the dongle's paired records. */
DZ_API void RemovePairedRecord(uint16_t handle, DzRemoteDeviceAddress address);
DZ_API void GetAudioActiveDevice(uint16_t handle);
/* Selects the listed remote device with that address (255 when none is listed). */
DZ_API void SetAudioActiveDevice(uint16_t handle, DzRemoteDeviceAddress address);
DZ_API void SetDevLinkType(uint16_t handle, uint8_t link_type);
DZ_API void GetLEABroadcastDevice(uint16_t handle);
DZ_API void SetLEABroadcastDevice(uint16_t handle, DzBroadcastDevice device);
DZ_API void QueryRemoteAllDeviceInfoList(uint16_t handle);
DZ_API void GetDongleMode(uint16_t handle);
DZ_API void SetDongleMode(uint16_t handle, uint8_t mode);
DZ_API void GetDongleBisName(uint16_t handle);
DZ_API void GetDongleBisQos(uint16_t handle);
DZ_API void GetDongleBisCode(uint16_t handle);
/* Zero-terminated texts: a name of at most 34 bytes, a QoS as hex text of at most 3 bytes, a code
 * of at most 16 bytes; longer ones are refused (15011-15013, STATUS_CANCEL), never cut. A null
 * text queues nothing. */
DZ_API void SetDongleBisName(uint16_t handle, const char* name);
DZ_API void SetDongleBisQos(uint16_t handle, const char* qos);
DZ_API void SetDongleBisCode(uint16_t handle, const char* code);
/* Keyboard/mouse lists through a dongle: the list of one link type, or of all three. */
DZ_API void QueryRemoteDeviceListLinkType(uint16_t handle, uint8_t link_type);
DZ_API void QueryRemoteDeviceList3IN1(uint16_t handle);

/* ---- The older family: the exports without a handle ----
 * These act on the device of the ids last given to initializeDazaruSDK, looked up at each call;
 * when no device has those ids, a request queues nothing and a fetch writes nothing. Each request
 * queues one record on that device, the same as its Ex counterpart where that one queues any;
 * results come through the API-result callback. */
DZ_API void GetDeviceType(void);
DZ_API void GetTwsConnectStatus(void);
DZ_API void GetAgentChannel(void);
DZ_API void GetAllEQSettings(void);
DZ_API void GetRunningEQSetting(void);
DZ_API void SetEQSetting(int32_t eq_categoryId, DzEqPayload payload, uint8_t eq_saveOrNot);
DZ_API void GetDeviceInfo(void);
DZ_API void GetBatteryInfo(void);
DZ_API void GetAncSettings(void);
DZ_API void SetAncSettings(DzAncSettings settings, int32_t anc_saveOrNot);
DZ_API void GetGestureStatus(void);
DZ_API void SetGestureStatus(DzGestureSettings settings);
DZ_API void GetMmiState(void);
DZ_API void HandlePhone(uint32_t value);
DZ_API void CheckRemoteStatus(void);
DZ_API void GetSidetoneLevel(void);
DZ_API void SetSidetoneLevel(int32_t level);
DZ_API void GetGameChatBalanceSettings(void);
/* Both thresholds must lie within -9600..9600 (the effective one is checked first): a refusal
 * arrives as result 6001, STATUS_FAIL, and nothing is stored or queued. Otherwise the three values
 * are kept for the process and written to the device. A null record does nothing. */
DZ_API void SetGameChatBalanceSettings(const DzGameChatBalanceSettings* settings);
DZ_API void GetGameChatMixRatio(void);
DZ_API void SetGameChatMixRatio(uint32_t value);
DZ_API void GetGameMicVolume(void);
DZ_API void SetGameMicVolume(uint8_t value);

/* The product category; 26 until the device reported one, and without a device. */
DZ_API int32_t getProductCategory(void);
/* The three values kept for the process (zero until set or read); needs no device. */
DZ_API void GetGameChatBalanceSettingsResult(DzGameChatBalanceSettings* settings);
DZ_API void GetDeviceInfoResult(DzDeviceInfoResult* agent, DzDeviceInfoResult* partner);
/* As their Ex counterparts; -1 also when no device has the ids. */
DZ_API int32_t GetEqSettingsBySeqNum(uint32_t seq, DzEqSettingsResult* out);
DZ_API int32_t GetEqSettingsByCategoryId(int32_t categoryId, DzEqSettingsResult* out);
DZ_API void GetAncSettingsResult(DzAncSettings* settings);
/* 0 when the record was filled; -1 for a null record or when no device has the ids. */
DZ_API int32_t GetGestureStatusResult(DzGestureSettings* settings);

#endif /* DAZARU_HID_CORE_LIB_H */
