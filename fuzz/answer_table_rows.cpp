#include "fuzz/answer_table.h"

#include <string>
#include <utility>

#include "audio/audio_cmds.h"
#include "audio/dsp_control.h"
#include "audio/eq_records.h"
#include "audio/gain_chat_settings.h"
#include "audio/game_chat_tasks.h"
#include "audio/peq_control.h"
#include "audio/peq_data.h"
#include "audio/peq_nv_records.h"
#include "audio/peq_packets.h"
#include "audio/peq_read_tasks.h"
#include "audio/peq_set_tasks.h"
#include "custom/custom_api.h"
#include "custom/custom_cmds.h"
#include "custom/custom_partition_tasks.h"
#include "custom/custom_program_control.h"
#include "custom/custom_tasks.h"
#include "custom/dump_cmds.h"
#include "custom/dump_info.h"
#include "custom/dump_tasks.h"
#include "custom/log_dump_control.h"
#include "custom/mcu_update_tasks.h"
#include "custom/uc_cmds.h"
#include "custom/uc_tasks.h"
#include "engine/answer_reader.h"
#include "engine/api_handler.h"
#include "engine/api_ids.h"
#include "engine/api_record.h"
#include "engine/api_schedule_listener.h"
#include "engine/api_scheduler.h"
#include "engine/base_task.h"
#include "engine/check_mmi_state_task.h"
#include "engine/codes.h"
#include "engine/common_control.h"
#include "engine/common_control_api.h"
#include "engine/common_queries.h"
#include "engine/connection_state.h"
#include "engine/control_keys.h"
#include "engine/device_directory.h"
#include "engine/device_state.h"
#include "engine/digest.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "engine/host_listener_action.h"
#include "engine/image_blocks.h"
#include "engine/le_bytes.h"
#include "engine/lea_status_result.h"
#include "engine/locked_queue.h"
#include "engine/name_tables.h"
#include "engine/nv_cmds.h"
#include "engine/product_category.h"
#include "engine/result.h"
#include "engine/row_cmd.h"
#include "engine/update_progress.h"
#include "engine/vove_get_mmi_state.h"
#include "engine/vove_packet.h"
#include "fota/bt_hid_fota_control.h"
#include "fota/bt_hid_lea_reconnect_timer.h"
#include "fota/flash_write_tasks.h"
#include "fota/fota_cmds.h"
#include "fota/fota_codes.h"
#include "fota/fota_control.h"
#include "fota/fota_control_base.h"
#include "fota/fota_settings.h"
#include "fota/lea_fota_control.h"
#include "fota/partition_compare.h"
#include "fota/start_info_tasks.h"
#include "fota/storage_cmds.h"
#include "fota/update_planning.h"
#include "fota/update_tasks.h"
#include "keyboard_mouse/fota/chip_commit.h"
#include "keyboard_mouse/fota/chip_image.h"
#include "keyboard_mouse/fota/chip_status.h"
#include "keyboard_mouse/fota/chip_write.h"
#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"
#include "keyboard_mouse/kbm_device_cmds.h"
#include "keyboard_mouse/kbm_form.h"
#include "keyboard_mouse/kbm_settings.h"
#include "keyboard_mouse/key_remap.h"
#include "keyboard_mouse/rgb/realtime_rgb_control.h"
#include "keyboard_mouse/rgb/rgb_save.h"
#include "keyboard_mouse/ru9275_control.h"
#include "lea/lea_broadcast.h"
#include "lea/lea_control.h"
#include "lea/lea_device_list_cmd.h"
#include "lea/lea_device_list_task.h"
#include "lea/lea_dongle_cmd.h"
#include "lea/lea_dongle_mode.h"
#include "lea/lea_link_type.h"
#include "lea/lea_remote_cmd.h"
#include "mmi/anc_cmd.h"
#include "mmi/anc_data.h"
#include "mmi/anc_task.h"
#include "mmi/battery_task.h"
#include "mmi/device_info.h"
#include "mmi/device_info_cmd.h"
#include "mmi/device_info_task.h"
#include "mmi/device_name_task.h"
#include "mmi/environment_detection.h"
#include "mmi/find_me_phone_task.h"
#include "mmi/handle_records.h"
#include "mmi/key_action_data.h"
#include "mmi/key_action_nv.h"
#include "mmi/key_action_task.h"
#include "mmi/key_event_cmd.h"
#include "mmi/mmi_control.h"
#include "mmi/mmi_nv_cmd.h"
#include "mmi/mmi_state_task.h"
#include "mmi/mmi_task.h"
#include "mmi/module_query_cmd.h"
#include "mmi/module_setting_cmd.h"
#include "mmi/module_setting_task.h"
#include "mmi/sealing_task.h"
#include "mmi/smart_switch_task.h"
#include "mmi/voice_assistant_task.h"
#include "relay_fota/dual_cmds.h"
#include "relay_fota/dual_planning_tasks.h"
#include "relay_fota/dual_tasks.h"
#include "relay_fota/lea_relay_fota_control.h"
#include "relay_fota/relay_fota_control.h"

namespace answer_table {
namespace {

template <class Cmd>
bool isA(const BaseVovePacket& packet) {
    return dynamic_cast<const Cmd*>(&packet) != nullptr;
}

template <class Cmd, class Task, class... Args>
Row task(const char* name, Args... args) {
    return Row{name, &isA<Cmd>, [args...] { return std::make_shared<Task>(kHandle, args...); }, nullptr};
}

// A command that a control sends without a task of its own.
template <class Cmd>
Row command(const char* name, std::function<std::shared_ptr<BaseVovePacket>()> make) {
    return Row{name, &isA<Cmd>, nullptr, std::move(make)};
}
template <class Cmd>
Row command(const char* name) {
    return command<Cmd>(name, [] { return std::make_shared<Cmd>(kHandle); });
}

#define TASK(Cmd, Task, ...) task<Cmd, Task>(#Cmd, ##__VA_ARGS__)
#define TASK_BUILT_AS(Cmd, name, Task, ...) builtAs(task<Cmd, Task>(#Cmd, ##__VA_ARGS__), name)
Row builtAs(Row row, const char* name) {
    row.builtAs = name;
    return row;
}

#define CMD(Cmd) command<Cmd>(#Cmd)
#define CMD_WITH(Cmd, ...) command<Cmd>(#Cmd, __VA_ARGS__)

AncSettings ancOn() {
    AncSettings s;
    s.mAncMode = 1;
    s.mNvImage.assign(64, 0);
    return s;
}

}  // namespace

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
    // Common queries and connection state
    TASK(GetAgentChannelCmd, GetAgentChannelTask),
    TASK(GetAvaDstCmd, CheckPartnerExistenceTask),
    TASK(GetDeviceTypeCmd, GetDeviceTypeTask),
    TASK(VoveGetPmxRole, GetPmxRoleTask),
    TASK(VoveCheckConnState, GetTwsConnectionStatusTask),
    TASK(VoveLEACheckDeviceStatus, GetLEAConnectionStatusTask),
    TASK(VoveReadNV, CustomReadNVTask),
    // Device information and settings
    TASK(GetBatteryInfoCmd, GetBatteryInfoTask),
    TASK(GetFwVersionCmd, GetDeviceInfoTask),
    TASK(GetBdAddressCmd, GetDeviceInfoTask),
    TASK(GetClassicDefaultDeviceNameCmd, GetDeviceInfoTask),
    TASK(GetClassicUserDeviceNameCmd, GetDeviceInfoTask),
    TASK(GetFwInfoCmd, GetDeviceInfoTask),
    TASK(SetClassicDeviceNameCmd, SetDeviceNameTask, std::string("Vove")),
    TASK(GetMmiStateCmd, GetMmiStateTask),
    TASK(GetTouchStatusCmd, GetTouchStatusTask),
    TASK(SetTouchStatusCmd, SetTouchStatusTask, uint8_t{1}),
    TASK(GetAutoPlayPauseStatusCmd, GetAutoPlayPauseStatusTask),
    TASK(SetAutoPlayPauseStatusCmd, SetAutoPlayPauseStatusTask, uint8_t{1}),
    TASK(GetAutoPowerOffStatusCmd, GetAutoPowerOffStatusTask),
    TASK(SetAutoPowerOffStatusCmd, SetAutoPowerOffStatusTask, int32_t{10}),
    TASK(GetSidetoneLevelCmd, GetSidetoneLevelTask),
    TASK(SetSidetoneLevelCmd, SetSidetoneLevelTask, int16_t{3}),
    TASK(GetSidetoneStateCmd, GetSidetoneStateTask),
    TASK(SetSidetoneStateCmd, SetSidetoneStateTask, uint8_t{1}, uint16_t{3}),
    TASK(GetVoicePromptsStatusCmd, GetVoicePromptsStatusTask),
    TASK(SetVoicePromptsStatusCmd, SetVoicePromptsStatusTask, uint8_t{1}),
    TASK(GetAdvancedPassthroughStatusCmd, GetAdvancedPassthroughStatusTask),
    TASK(SetAdvancedPassthroughStatusCmd, SetAdvancedPassthroughStatusTask, uint8_t{1}),
    TASK(GetSmartSwitchStatusCmd, GetSmartSwitchStatusTask),
    TASK(SetSmartSwitchStatusCmd, SetSmartSwitchStatusTask, uint8_t{1}),
    TASK(FactoryResetCmd, SetFactoryResetTask),
    TASK(HandlePhoneCmd, HandlePhoneTask),
    TASK(SetFindMeCmd, SetFindMeTask, uint8_t{1}, uint8_t{1}, uint8_t{1}),
    TASK(GetVaIndexCmd, GetMultiAiStatusTask),
    TASK(SetVaIndexCmd, SetMultiAiStatusTask, uint8_t{1}),
    TASK(GetKeyActionCmd, GetKeyActionTask),
    TASK(SetKeyActionCmd, SetKeyActionTask),
    TASK(SetPeerKeyActionCmd, SetKeyActionTask),
    TASK(GetSealingStatusCmd, GetSealingStatusTask),
    TASK(GetEnvironmentDetectionStatusCmd, GetEnvironmentDetectionInfoTask),
    TASK(GetEnvironmentDetectionInfoCmd, GetEnvironmentDetectionInfoTask),
    TASK(SetEnvironmentDetectionStatusCmd, SetEnvironmentDetectionStatusTask, uint8_t{1}),
    TASK(GetAncStatusCmd, GetAncSettingsTask),
    TASK(GetPassThruGainCmd, GetAncSettingsTask),
    TASK(ReadAncNvCmd, GetAncSettingsTask),
    TASK(GetAudioFeatureCapabilityCmd, GetAudioFeatureCapabilityTask),
    TASK(SetAncOnCmd, SetAncSettingsTask, ancOn(), true),
    TASK(SetAncOffCmd, SetAncSettingsTask, AncSettings{}, true),
    TASK(SetAncPassThruGainCmd, SetAncSettingsTask, ancOn(), true),
    TASK(SaveAncNvCmd, SetAncSettingsTask, ancOn(), true),
    TASK(ReclaimMmiNvKeyCmd, SetAncSettingsTask, ancOn(), true),
    CMD(ReloadNvCmd),
    // Audio tuning
    TASK(GetPeqGrpIdxCmd, GetEqSettingsTask),
    TASK(ReadPeqSubsetCmd, GetEqSettingsTask),
    CMD(LoadPeqUiDataCmd),  // GetEqUiSettingsTask sends it only for stored custom EQs
    TASK(ReadAudioPathCmd, GetAudioPathTask),
    TASK(SetPeqGrpIdxCmd, SetPeqGroupIndexTask, int32_t{1}),
    TASK(RealTimeUpdatePeqCmd, RealtimeUpdatePeqTask, std::vector<uint8_t>(40, 1)),
    TASK(ReclaimPeqNvKeyCmd, SavePeqDataTask, PeqSave{}),
    TASK(SavePeqUiDataCmd, SavePeqDataTask, PeqSave{}),
    TASK(SavePeqUiExtDataCmd, SavePeqDataTask, PeqSave{}),
    TASK(SavePeqCoefCmd, SavePeqDataTask, PeqSave{}),
    TASK(UpdatePeqSubsetCmd, SavePeqDataTask, PeqSave{}),
    TASK(SavePeqHostAudioStatusCmd, SavePeqDataTask, PeqSave{}),
    TASK_BUILT_AS(VoveGetGameChatMixRatio, "GET_GAME_CHAT_MIX_RATIO", GetGameChatMixRatioTask),
    TASK_BUILT_AS(VoveSetGameChatMixRatio, "SET_GAME_CHAT_MIX_RATIO", SetGameChatMixRatioTask, uint8_t{50}),
    TASK_BUILT_AS(VoveGetGameMicVolume, "GET_GAME_MIC_VOLUME", GetGameMicVolumeTask),
    TASK_BUILT_AS(VoveSetGameMicVolume, "SET_GAME_MIC_VOLUME", SetGameMicVolumeTask, uint8_t{50}),
    TASK(VoveSaveGainChatSettingsCmd, SetGameChatBalanceSettingsTask),
    // LE Audio and dongle management
    TASK(VoveLEAScan, LEAScanTask),
    TASK(VoveLEAConnect, LEAConnectTask),
    TASK(VoveLEAGetDeviceStatus, LEAGetDeviceStatusTask),
    TASK(VoveLEARemovePairedRecord, LEARemovePairedRecordTask),
    TASK(VoveLEAGetActiveDev, LEAGetActiveDevTask),
    TASK(VoveLEASwitchActiveDev, LEASwitchActiveDevTask),
    TASK(VoveLEAGetConnDeviceList, LEAGetConnDeviceListTask),
    TASK(VoveLEAGetDevicePairedList, LEAGetAllDeviceInfoListTask),
    TASK(VoveLEAGetDeviceName, LEAGetAllDeviceNameTask),
    TASK(VoveLEAGetLinkType, LEAGetLinkTypeTask),
    TASK(VoveLEASetLinkType, LEASetLinkTypeTask),
    TASK(VoveGetDongleMode, GetDongleModeTask),
    TASK(VoveSetDongleMode, SetDongleModeTask),
    TASK(GetLeaDongleStreamModeCmd, GetLeaDongleStreamModeTask),
    TASK(SetLeaDongleStreamModeCmd, SetLeaDongleStreamModeTask, uint8_t{1}),
    TASK(VoveLEAGetBroadcastDev, LEAGetBroadcastDevTask),
    TASK(VoveLEASetBroadcastDev, LEASetBroadcastDevTask),
    TASK(VoveLEAGetDongleBisName, LEAGetDongleBisNameTask),
    TASK(VoveLEASetDongleBisName, LEASetDongleBisNameTask),
    TASK(VoveLEAGetDongleBisQos, LEAGetDongleBisQosTask),
    TASK(VoveLEASetDongleBisQos, LEASetDongleBisQosTask),
    TASK(VoveLEAGetDongleBisCode, LEAGetDongleBisCodeTask),
    TASK(VoveLEASetDongleBisCode, LEASetDongleBisCodeTask),
    // Custom commands, UC features and diagnostics
    TASK(VoveWriteNv, CustomWriteNVTask),
    TASK(VoveCustomVove, CustomVoveTask),
    TASK(VoveGetDumpRegion, GetDumpRegionTask),
    TASK(VoveGetDumpAddress, GetDumpAddressTask),
    TASK(VoveReadPage, ReadDumpDataTask),
    TASK(VoveTriggerLogDump, TriggerLogDumpTask),
    TASK(VoveSetWearDetectionMicOnOff, SetWearDetectionMicOnoffTask),
    TASK(VoveGetWearDetectionMicOnOff, GetWearDetectionMicOnoffTask),
    TASK(VoveSetBusyLightStatus, SetBusyLightStatusTask),
    TASK(VoveGetBusyLightStatus, GetBusyLightStatusTask),
    TASK(VoveSetUcProfile, SetUcProfileTask),
    TASK(VoveGetUcProfile, GetUcProfileTask),
    TASK(VoveGetUcAppStatus, GetUcAppStatusTask),
    TASK(VoveSetNotificationActivation, SetNotificationActivationTask),
    TASK(VoveGetNotificationActivation, GetNotificationActivationTask),
    TASK(VoveGetNotificationMap, GetNotificationMapTask),
    TASK(VoveGetTelemetryData, GetTelemetryDataTask),
    TASK(VoveSetLoopbackData, SetLoopbackDataTask),
    TASK(VoveSetVoiceGuidance, SetVoiceGuidanceTask),
    TASK(VoveGetVoiceGuidance, GetVoiceGuidanceTask),
    TASK(VoveSetAinrStatus, SetAinrStatusTask),
    TASK(VoveGetDisInformation, GetDisInformationTask),
    TASK(VoveGetEDRDeviceName, GetMultiHostNameTask),
    TASK(VoveGetLEDeviceName, GetMultiHostNameTask),
    TASK(VoveMcuFwCommit, McuFwCommitTask),
    TASK(VoveMcuUpdateState, CheckMcuUpdateState),
    // Single-device firmware update
    TASK(VoveFotaInquiry, QueryFotaStartInfoTask),
    TASK(VoveFotaStart, QueryFotaStartInfoTask),
    CMD_WITH(VoveStorageGetPartitionErasedStatus, [] {  // its task needs an image
        auto p = std::make_shared<VoveStorageGetPartitionErasedStatus>(kHandle);
        p->mRole = 1;
        return p;
    }),
    CMD(VoveGetStoragePartitionSHA256),
    CMD(VoveDiffFlashPartitionEraseStorage),
    CMD_WITH(VoveStoragePageProgram, [] { return pageProgramOfTwoPages(); }),
    TASK(VoveWriteState, WriteStateTask),
    TASK(VoveStartTransaction, StartTransactionTask),
    TASK(VoveCheckIntegrity, CheckIntegrityTask),
    TASK(VoveFotaQueryState, QueryStateTask),
    TASK(VoveFotaPing, FotaPingTask),
    TASK(VoveCommit, CommitTask),
    TASK(VoveCancel, CancelTask),
    TASK(VoveGetAgentClientVersion, QueryFwVersionTask),
    TASK(VoveGetMmiState, CheckMmiStateTask),
    CMD(VoveStop),
    CMD(VoveStopInd),
    // Earbud-pair firmware update
    TASK(DualVoveFotaInquiry, DualQueryFotaStartInfoTask),
    CMD(DualVoveDiffFlashPartitionErase),
    TASK(DualVoveQueryState, DualQueryStateTask),
    TASK(DualVoveCommit, DualCommitTask),
    TASK(DualVoveStartTransaction, DualStartTransactionTask),
    TASK(DualVoveWriteState, DualWriteStateTask),
    TASK(VoveGetBattery, DualGetBatteryTask),
    // Keyboard and mouse chip
    TASK(Vove9275GetReportRate, RU9275GetReportRateTask),
    TASK(Vove9275SetReportRate, RU9275SetReportRateTask),
    TASK(Vove9275GetPowerSavingTime, RU9275GetPowerSavingTask),
    TASK(Vove9275SetPowerSavingTime, RU9275SetPowerSavingTask),
    TASK(Vove9275GetDPI, RU9275GetDPITask),
    TASK(Vove9275SetDPI, RU9275SetDPITask),
    TASK(VoveMouseSetDPILoopRange, MouseSetDPILoopRangeTask),
    TASK(VoveMouseSetDPICurrent, MouseSetDPICurrentTask),
    TASK(VoveMouseGetProfile, MouseGetProfileTask),
    TASK(VoveMouseChangeProfile, MouseChangeProfileTask),
    TASK(VoveMouseGetDebounce, MouseGetDebounceTask),
    TASK(VoveMouseSetDebounce, MouseSetDebounceTask),
    TASK(VoveMouseGetSensorLOD, MouseGetSensorLODTask),
    TASK(VoveMouseSetSensorLOD, MouseSetSensorLODTask),
    TASK(VoveMouseRestoreSetting, MouseRestoreSettingTask),
    TASK(VoveMouseGetBattery, MouseGetBatteryTask),
    TASK(VoveMouseGetMotionSync, MouseGetMotionSyncTask),
    TASK(VoveMouseSetMotionSync, MouseSetMotionSyncTask),
    TASK(VoveMouseGetAngleSnapping, MouseGetAngleSnappingTask),
    TASK(VoveMouseSetAngleSnapping, MouseSetAngleSnappingTask),
    TASK(VoveMouseGetRippleCtrl, MouseGetRippleCtrlTask),
    TASK(VoveMouseSetRippleCtrl, MouseSetRippleCtrlTask),
    TASK(VoveKBGetGamingMode, KBGetGamingModeTask),
    TASK(VoveKBSetGamingMode, KBSetGamingModeTask),
    TASK(Vove9275GetKeyCount, RU9275GetKeyCountTask),
    TASK(VoveKBGetKeyReMapID, KBGetKeyReMapIDTask),
    TASK(VoveMouseDeleteMarco, MouseDeleteMarcoTask),
    TASK(Vove9275GetKeyReMap, RU9275GetKeyReMapTask, uint8_t{5}),
    TASK(Vove9275SetKeyReMap, RU9275SetKeyReMapTask, uint8_t{1}, uint8_t{1}, KbmBytes{1, 2, 3, 4}),
    TASK(Vove9275GetUsbMcuVersion, RU9275GetUsbMcuVersionTask),
    TASK(Vove9275SetUsbMcuIapMode, RU9275SetUsbMcuIapModeTask),
    TASK(Vove9275EnterDTM, RU9275EnterDTMTask),
    CMD(Vove9275ReConnectRemoteDevice),
    TASK(Vove9275GetStatus, RU9275GetStatusTask),
    TASK(Vove9275FotaQueryReady, RU9275FotaQueryReadyTask),
    CMD_WITH(Vove9275ErasePartition, [] { return std::make_shared<Vove9275ErasePartition>(kHandle, 0x1000u, 0x1000u); }),
    CMD_WITH(Vove9275WritePartition, [] { return std::make_shared<Vove9275WritePartition>(kHandle, PageData{}); }),
    TASK(Vove9275WriteBinCheckSum, RU9275WriteBinCheckSumTask),
    TASK(Vove9275ChangeActiveCodeArea, RU9275ChangeActiveCodeArea),
    TASK(Vove9275GetRGBStatusInfo, RU9275GetRGBProfileTask, std::make_shared<RgbSaveJob>()),
    CMD_WITH(Vove9275WriteRGBData, [] {
        static const uint8_t kBlock[4] = {1, 2, 3, 4};
        return std::make_shared<Vove9275WriteRGBData>(kHandle, 0u, uint16_t{1}, kBlock, sizeof kBlock);
    }),
    CMD_WITH(Vove9275RGBWriteBinCRC, [] { return std::make_shared<Vove9275RGBWriteBinCRC>(kHandle, 1, 4, 10u, 0); }),
    };
    return table;
}

}  // namespace answer_table
