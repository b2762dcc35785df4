// The setting writes and reads of the keyboard/mouse chip: each a command row, a task row and
// the classes the templates make of them.
#pragma once
#include <cstdint>

#include "keyboard_mouse/kbm_form.h"

namespace kbm_rows {

constexpr uint8_t kResponse = 0x5B;
constexpr uint8_t kIndication = 0x5D;

// Commands of one value byte that keep the whole answer (the setting writes).
constexpr KbmCmdRow writeRow(const char* name, uint16_t id, uint32_t timeout, const char* valueLine) {
    return {name, id, kResponse, false, timeout, 3, KbmPayload::Byte, KbmKeep::Whole, valueLine, nullptr, nullptr};
}
// Commands without payload that keep the data bytes (the setting reads).
constexpr KbmCmdRow readRow(const char* name, uint16_t id, uint32_t timeout, uint8_t answer = kResponse) {
    return {name, id, answer, false, timeout, 3, KbmPayload::None, KbmKeep::Data, nullptr, nullptr, nullptr};
}

// clang-format off
// name, id, answer type, no status, time-out, retries, payload, kept, value line, frame line, parser line
inline constexpr KbmCmdRow kGetReportRateCmd = readRow("Vove9275GetReportRate", 0x3011, 2000);
// The write's task reads the status itself; the chip confirms it with an indication, or, when
// the request names no target, with a response.
inline constexpr KbmCmdRow kSetReportRateCmd = {"Vove9275SetReportRate", 0x3010, kIndication, true, 3000, 3,
    KbmPayload::Word, KbmKeep::Whole, "Vove9275SetReportRate() rate:", nullptr, "VoveMouseSetReportRate respParser="};
inline constexpr KbmCmdRow kSetReportRateNoTargetCmd = {"Vove9275SetReportRate", 0x3010, kResponse, true, 1000, 5,
    KbmPayload::Word, KbmKeep::Whole, "Vove9275SetReportRate() rate:", nullptr, "VoveMouseSetReportRate respParser="};

inline constexpr KbmCmdRow kSetPowerSavingCmd = {"Vove9275SetPowerSavingTime", 0x3012, kResponse, false, 9000, 3,
    KbmPayload::ThreeWords, KbmKeep::Whole, "Vove9275SetPowerSavingTime() val:", nullptr, nullptr};
inline constexpr KbmCmdRow kSetDpiCmd = {"Vove9275SetDPI", 0x30C4, kResponse, false, 3000, 3,
    KbmPayload::StageAndWord, KbmKeep::Whole, "Vove9275SetDPI() val:", "Vove9275SetDPI() genVovePacket:", nullptr};
inline constexpr KbmCmdRow kSetDpiLoopRangeCmd = writeRow("VoveMouseSetDPILoopRange", 0x30C6, 3000, nullptr);
inline constexpr KbmCmdRow kSetDpiCurrentCmd = writeRow("VoveMouseSetDPICurrent", 0x30C7, 3000, nullptr);
inline constexpr KbmCmdRow kChangeProfileCmd = writeRow("VoveMouseChangeProfile", 0x30C8, 5000,
    "VoveMouseChangeProfile() rate:");
inline constexpr KbmCmdRow kSetDebounceCmd = writeRow("VoveMouseSetDebounce", 0x30CA, 3000,
    "VoveMouseSetDebounce() rate:");
inline constexpr KbmCmdRow kSetSensorLodCmd = writeRow("VoveMouseSetSensorLOD", 0x30CC, 3000,
    "VoveMouseSetSensorLOD() rate:");
inline constexpr KbmCmdRow kRestoreSettingCmd = {"VoveMouseRestoreSetting", 0x30CE, kResponse, false, 2000, 3,
    KbmPayload::None, KbmKeep::Whole, nullptr, nullptr, nullptr};
inline constexpr KbmCmdRow kSetMotionSyncCmd = writeRow("VoveMouseSetMotionSync", 0x30D2, 3000,
    "VoveMouseSetMotionSync() onoff:");
inline constexpr KbmCmdRow kSetAngleSnappingCmd = writeRow("VoveMouseSetAngleSnapping", 0x30D4, 3000,
    "VoveMouseSetAngleSnapping() onoff:");
inline constexpr KbmCmdRow kSetRippleCtrlCmd = writeRow("VoveMouseSetRippleCtrl", 0x30D6, 3000,
    "VoveMouseSetRippleCtrl() onoff:");
inline constexpr KbmCmdRow kSetGamingModeCmd = writeRow("VoveKBSetGamingMode", 0x30E0, 2000, nullptr);

inline constexpr KbmCmdRow kGetPowerSavingCmd = {"Vove9275GetPowerSavingTime", 0x3013, kResponse, false, 2000, 3,
    KbmPayload::None, KbmKeep::Data12, nullptr, nullptr, nullptr};
inline constexpr KbmCmdRow kGetDpiCmd = readRow("Vove9275GetDPI", 0x30C5, 3000, kIndication);
inline constexpr KbmCmdRow kGetProfileCmd = readRow("VoveMouseGetProfile", 0x30C9, 3000);
inline constexpr KbmCmdRow kGetDebounceCmd = {"VoveMouseGetDebounce", 0x30CB, kResponse, false, 3000, 3,
    KbmPayload::Byte, KbmKeep::Data, nullptr, nullptr, nullptr};
inline constexpr KbmCmdRow kGetSensorLodCmd = readRow("VoveMouseGetSensorLOD", 0x30CD, 3000);
inline constexpr KbmCmdRow kGetBatteryCmd = readRow("VoveMouseGetBattery", 0x30CF, 2000);
inline constexpr KbmCmdRow kGetMotionSyncCmd = readRow("VoveMouseGetMotionSync", 0x30D3, 3000);
inline constexpr KbmCmdRow kGetAngleSnappingCmd = readRow("VoveMouseGetAngleSnapping", 0x30D5, 3000);
inline constexpr KbmCmdRow kGetRippleCtrlCmd = readRow("VoveMouseGetRippleCtrl", 0x30D7, 3000);
inline constexpr KbmCmdRow kGetGamingModeCmd = readRow("VoveKBGetGamingMode", 0x30E1, 2000);

// {class, type, priority, record type}, keyboard record type, keyboard command id, constructor line,
// genTaskCmdList text, decoding, kind line, local route
inline constexpr KbmTaskRow kGetReportRateTask = {{"RU9275GetReportRateTask", 127, 0, 30004}, 0, 0, "()", "5",
    KbmDecode::Word, KbmKindLine::None, false};
inline constexpr KbmTaskRow kSetReportRateTask = {{"RU9275SetReportRateTask", 126, 0, 30003}, 0, 0, "()", "4",
    KbmDecode::ReportRateStatus, KbmKindLine::None, false};

inline constexpr KbmTaskRow kSetPowerSavingTask = {{"RU9275SetPowerSavingTask", 128, 0, 30005}, 0, 0, "()", "14",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kSetDpiTask = {{"RU9275SetDPITask", 140, 0, 30011}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kSetDpiLoopRangeTask = {{"MouseSetDPILoopRangeTask", 143, 0, 30013}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kSetDpiCurrentTask = {{"MouseSetDPICurrentTask", 144, 0, 30014}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kChangeProfileTask = {{"MouseChangeProfileTask", 145, 0, 30015}, 30035, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kSetDebounceTask = {{"MouseSetDebounceTask", 147, 0, 30017}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kSetSensorLodTask = {{"MouseSetSensorLODTask", 149, 0, 30019}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kRestoreSettingTask = {{"MouseRestoreSettingTask", 157, 0, 30021}, 30033, 0, "()", "",
    KbmDecode::None, KbmKindLine::ByDeviceType, false};
inline constexpr KbmTaskRow kSetMotionSyncTask = {{"MouseSetMotionSyncTask", 151, 0, 30027}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kSetAngleSnappingTask = {{"MouseSetAngleSnappingTask", 153, 0, 30029}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kSetRippleCtrlTask = {{"MouseSetRippleCtrlTask", 155, 0, 30031}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kSetGamingModeTask = {{"KBSetGamingModeTask", 163, 0, 30037}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};

inline constexpr KbmTaskRow kGetPowerSavingTask = {{"RU9275GetPowerSavingTask", 129, 0, 30006}, 0, 0, "()", "2",
    KbmDecode::Raw, KbmKindLine::Keyboard, false};
inline constexpr KbmTaskRow kGetDpiTask = {{"RU9275GetDPITask", 141, 0, 30012}, 0, 0, "()", "",
    KbmDecode::Dpi, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetProfileTask = {{"MouseGetProfileTask", 146, 0, 30016}, 30036, 0, "()", "",
    KbmDecode::Byte, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetDebounceTask = {{"MouseGetDebounceTask", 148, 0, 30018}, 0, 0, "()", "",
    KbmDecode::Low7Bits, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetSensorLodTask = {{"MouseGetSensorLODTask", 150, 0, 30020}, 0, 0, "()", "",
    KbmDecode::Byte, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetBatteryTask = {{"MouseGetBatteryTask", 158, 0, 30022}, 30034, 0, "()", "",
    KbmDecode::Battery, KbmKindLine::ByDeviceType, false};
inline constexpr KbmTaskRow kGetMotionSyncTask = {{"MouseGetMotionSyncTask", 152, 0, 30028}, 0, 0, "()", "",
    KbmDecode::Byte, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetAngleSnappingTask = {{"MouseGetAngleSnappingTask", 154, 0, 30030}, 0, 0, "()", "",
    KbmDecode::Byte, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetRippleCtrlTask = {{"MouseGetRippleCtrlTask", 156, 0, 30032}, 0, 0, "()", "",
    KbmDecode::Byte, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetGamingModeTask = {{"KBGetGamingModeTask", 164, 0, 30038}, 0, 0, "()", "",
    KbmDecode::Byte, KbmKindLine::None, false};
// clang-format on

}  // namespace kbm_rows

// ---- report rate ----

using Vove9275GetReportRate = KbmRowCmd<kbm_rows::kGetReportRateCmd>;

// Values: the report rate, then the target byte.
class Vove9275SetReportRate final : public KbmCmd {
public:
    Vove9275SetReportRate(uint16_t handle, uint8_t target, uint16_t rate)
        : KbmCmd(handle, target != 0 ? kbm_rows::kSetReportRateCmd : kbm_rows::kSetReportRateNoTargetCmd,
                 {rate, target, 0}) {}
    Vove9275SetReportRate(uint16_t handle, KbmValues values, KbmBytes = {})
        : Vove9275SetReportRate(handle, static_cast<uint8_t>(values[1]), static_cast<uint16_t>(values[0])) {}
};

using RU9275GetReportRateTask = KbmRowTask<kbm_rows::kGetReportRateTask, Vove9275GetReportRate>;
using RU9275SetReportRateTask = KbmRowTask<kbm_rows::kSetReportRateTask, Vove9275SetReportRate>;

// ---- setting writes ----

using Vove9275SetPowerSavingTime = KbmRowCmd<kbm_rows::kSetPowerSavingCmd>;
using Vove9275SetDPI = KbmRowCmd<kbm_rows::kSetDpiCmd>;
using VoveMouseSetDPILoopRange = KbmRowCmd<kbm_rows::kSetDpiLoopRangeCmd>;
using VoveMouseSetDPICurrent = KbmRowCmd<kbm_rows::kSetDpiCurrentCmd>;
using VoveMouseChangeProfile = KbmRowCmd<kbm_rows::kChangeProfileCmd>;
using VoveMouseSetDebounce = KbmRowCmd<kbm_rows::kSetDebounceCmd>;
using VoveMouseSetSensorLOD = KbmRowCmd<kbm_rows::kSetSensorLodCmd>;
using VoveMouseRestoreSetting = KbmRowCmd<kbm_rows::kRestoreSettingCmd>;
using VoveMouseSetMotionSync = KbmRowCmd<kbm_rows::kSetMotionSyncCmd>;
using VoveMouseSetAngleSnapping = KbmRowCmd<kbm_rows::kSetAngleSnappingCmd>;
using VoveMouseSetRippleCtrl = KbmRowCmd<kbm_rows::kSetRippleCtrlCmd>;
using VoveKBSetGamingMode = KbmRowCmd<kbm_rows::kSetGamingModeCmd>;

// Values: the three time-outs (idle 1, idle 2, standby).
using RU9275SetPowerSavingTask = KbmRowTask<kbm_rows::kSetPowerSavingTask, Vove9275SetPowerSavingTime>;
// Values: the stage index, then the DPI.
using RU9275SetDPITask = KbmRowTask<kbm_rows::kSetDpiTask, Vove9275SetDPI>;
// Value: the byte sent.
using MouseSetDPILoopRangeTask = KbmRowTask<kbm_rows::kSetDpiLoopRangeTask, VoveMouseSetDPILoopRange>;
using MouseSetDPICurrentTask = KbmRowTask<kbm_rows::kSetDpiCurrentTask, VoveMouseSetDPICurrent>;
using MouseChangeProfileTask = KbmRowTask<kbm_rows::kChangeProfileTask, VoveMouseChangeProfile>;
using MouseSetDebounceTask = KbmRowTask<kbm_rows::kSetDebounceTask, VoveMouseSetDebounce>;
using MouseSetSensorLODTask = KbmRowTask<kbm_rows::kSetSensorLodTask, VoveMouseSetSensorLOD>;
using MouseRestoreSettingTask = KbmRowTask<kbm_rows::kRestoreSettingTask, VoveMouseRestoreSetting>;
using MouseSetMotionSyncTask = KbmRowTask<kbm_rows::kSetMotionSyncTask, VoveMouseSetMotionSync>;
using MouseSetAngleSnappingTask = KbmRowTask<kbm_rows::kSetAngleSnappingTask, VoveMouseSetAngleSnapping>;
using MouseSetRippleCtrlTask = KbmRowTask<kbm_rows::kSetRippleCtrlTask, VoveMouseSetRippleCtrl>;
using KBSetGamingModeTask = KbmRowTask<kbm_rows::kSetGamingModeTask, VoveKBSetGamingMode>;

// ---- setting reads ----

using Vove9275GetPowerSavingTime = KbmRowCmd<kbm_rows::kGetPowerSavingCmd>;
using Vove9275GetDPI = KbmRowCmd<kbm_rows::kGetDpiCmd>;
using VoveMouseGetProfile = KbmRowCmd<kbm_rows::kGetProfileCmd>;
using VoveMouseGetDebounce = KbmRowCmd<kbm_rows::kGetDebounceCmd>;
using VoveMouseGetSensorLOD = KbmRowCmd<kbm_rows::kGetSensorLodCmd>;
using VoveMouseGetBattery = KbmRowCmd<kbm_rows::kGetBatteryCmd>;
using VoveMouseGetMotionSync = KbmRowCmd<kbm_rows::kGetMotionSyncCmd>;
using VoveMouseGetAngleSnapping = KbmRowCmd<kbm_rows::kGetAngleSnappingCmd>;
using VoveMouseGetRippleCtrl = KbmRowCmd<kbm_rows::kGetRippleCtrlCmd>;
using VoveKBGetGamingMode = KbmRowCmd<kbm_rows::kGetGamingModeCmd>;

using RU9275GetPowerSavingTask = KbmRowTask<kbm_rows::kGetPowerSavingTask, Vove9275GetPowerSavingTime>;
using RU9275GetDPITask = KbmRowTask<kbm_rows::kGetDpiTask, Vove9275GetDPI>;
using MouseGetProfileTask = KbmRowTask<kbm_rows::kGetProfileTask, VoveMouseGetProfile>;
// Value: the query byte.
using MouseGetDebounceTask = KbmRowTask<kbm_rows::kGetDebounceTask, VoveMouseGetDebounce>;
using MouseGetSensorLODTask = KbmRowTask<kbm_rows::kGetSensorLodTask, VoveMouseGetSensorLOD>;
using MouseGetBatteryTask = KbmRowTask<kbm_rows::kGetBatteryTask, VoveMouseGetBattery>;
using MouseGetMotionSyncTask = KbmRowTask<kbm_rows::kGetMotionSyncTask, VoveMouseGetMotionSync>;
using MouseGetAngleSnappingTask = KbmRowTask<kbm_rows::kGetAngleSnappingTask, VoveMouseGetAngleSnapping>;
using MouseGetRippleCtrlTask = KbmRowTask<kbm_rows::kGetRippleCtrlTask, VoveMouseGetRippleCtrl>;
using KBGetGamingModeTask = KbmRowTask<kbm_rows::kGetGamingModeTask, VoveKBGetGamingMode>;
