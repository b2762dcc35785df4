// The setting handlers of the keyboard/mouse control, one row per API id.
#include <cstring>
#include <string>
#include <vector>

#include "engine/api_record.h"
#include "keyboard_mouse/kbm_settings.h"
#include "keyboard_mouse/ru9275_control.h"

namespace {

// ", input = <label><value>" at level 1.
void logInput(const DazaruCommonControl& control, const char* label, int64_t value) {
    logControlLine(control, std::string(", input = ") + label + std::to_string(value), 1);
}

// A refusal whose warning ends with the refused value in parentheses.
bool refuseValue(DazaruCommonControl& control, const char* step, const char* warning, int64_t value, int32_t type,
                 const char* message) {
    return rejectRequest(control, step, std::string(warning) + " (" + std::to_string(value) + ")", type, message);
}

template <class Task>
bool queueWithDeviceType(DazaruCommonControl& control, int32_t deviceType, KbmValues values = {}) {
    auto task = reportingTask<Task>(control.mHandle, values);
    task->mDeviceType = deviceType;
    control.addTask(task);
    return true;
}

// ---- reads without parameters, and those that name the device type ----

template <class Task>
bool runRead(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<Task>(control);
}

template <class Task>
bool runForDeviceType(DazaruCommonControl& control, const ApiInfo& info) {
    return queueWithDeviceType<Task>(control, apiParamToI32(info.param1));
}

// ---- writes of one byte: the labelled ones log p1 first ----

constexpr char kOnOff[] = "onoff: ";

template <class Task, const char* Label>
bool runByteWrite(DazaruCommonControl& control, const ApiInfo& info) {
    if constexpr (Label != nullptr) logInput(control, Label, apiParamToI32(info.param1));
    return queueReportingTask<Task>(control, KbmValues{apiParamToU8(info.param1), 0, 0});
}

// ---- report rate ----

bool doSetReportRate(DazaruCommonControl& control, const ApiInfo& info) {
    const uint8_t target = apiParamToU8(info.param1);
    const uint16_t rate = apiParamToU16(info.param2);
    logInput(control, "Report Rate: ", rate);
    return queueReportingTask<RU9275SetReportRateTask>(control, KbmValues{rate, target, 0});
}

// ---- writes with checks ----

bool doSetPowerSavingTime(DazaruCommonControl& control, const ApiInfo& info) {
    uint32_t times[3] = {};
    if (!info.copyData(times, sizeof times))
        return rejectRequest(control, "DoSetPowerSavingTime", "parameter block is missing.", 30005,
                             "DoSetPowerSavingTime: parameter block is missing.");
    logInput(control, "idle1timeout: ", times[0]);
    logInput(control, "idle2timeout: ", times[1]);
    logInput(control, "standbytimeout: ", times[2]);
    return queueReportingTask<RU9275SetPowerSavingTask>(control, KbmValues{times[0], times[1], times[2]});
}

bool doSetDpi(DazaruCommonControl& control, const ApiInfo& info) {
    const uint32_t stage = apiParamToU32(info.param1);
    const uint32_t dpi = apiParamToU32(info.param2);
    if (stage > 4)
        return refuseValue(control, "DoSetDPI", "DPIstage index range 0~4", stage, 30011,
                           "DoSetDPI: DPIstage index range 0~4");
    if (dpi % 50 != 0 || dpi < 50 || dpi > 26000)
        return refuseValue(control, "DoSetDPI", "DPI 3395 range 50~26000", dpi, 30011,
                           "DoSetDPI: DPI 3395 range 50~26000");
    logInput(control, "DPIstage: ", stage);
    logInput(control, "DPI: ", dpi);
    return queueReportingTask<RU9275SetDPITask>(control, KbmValues{stage & 0xFF, dpi & 0xFFFF, 0});
}

// A one-byte value (the low byte of p1) refused outside [least, most], logged once it passed.
struct ByteBound {
    uint8_t least;
    uint8_t most;
    const char* step;
    const char* warning;
    int32_t type;
    const char* message;
    const char* input;
};

constexpr ByteBound kLoopRangeBound = {1, 5, "DoSetDPILoopRange", "DPIstage number range 1~5", 30013,
                                       "DoSetDPILoopRange: DPIstage number range 1~5", "tmpDPIstagesLoopRange: "};
constexpr ByteBound kCurrentStageBound = {0, 4, "DoSetDPICurrent", "DPIstage index range 0~4", 30014,
                                          "DoSetDPICurrent: DPIstage index range 0~4", "DoSetDPICurrent: "};

template <class Task, const ByteBound& B>
bool runBoundedByte(DazaruCommonControl& control, const ApiInfo& info) {
    const uint8_t value = apiParamToU8(info.param1);
    if (value < B.least || value > B.most) return refuseValue(control, B.step, B.warning, value, B.type, B.message);
    logInput(control, B.input, value);
    return queueReportingTask<Task>(control, KbmValues{value, 0, 0});
}

bool doChangeProfile(DazaruCommonControl& control, const ApiInfo& info) {
    const int32_t profile = apiParamToI32(info.param1);
    const int32_t deviceType = apiParamToI32(info.param2);
    logInput(control, "curprofile: ", profile);
    const int32_t last = deviceType == kKbmMouse ? 3 : deviceType == kKbmKeyboard ? 2 : -1;
    if (last >= 0 && (profile < 0 || profile > last))
        return rejectRequest(control, "DoChangeProfile", "profile out of idx", deviceType == kKbmMouse ? 30015 : 30035,
                             "DoChangeProfile, warning = profile out of idx:" + std::to_string(profile));
    return queueWithDeviceType<MouseChangeProfileTask>(control, deviceType,
                                                      KbmValues{static_cast<uint32_t>(profile) & 0xFF, 0, 0});
}

bool doSetDebounce(DazaruCommonControl& control, const ApiInfo& info) {
    const int32_t time = apiParamToI32(info.param1);
    const int32_t flag = apiParamToI32(info.param2);
    logInput(control, "debouncetime: ", time);
    if (time < 0 || time > 30)
        return rejectRequest(control, "DoSetDebounce", "debouncetime range 0~30 ms", 30017,
                             "DoSetDebounce, warning = debouncetime range 0~30 ms");
    const uint32_t value = (static_cast<uint32_t>(time) & 0xFF) | (flag == 1 ? 0x80 : 0);
    return queueReportingTask<MouseSetDebounceTask>(control, KbmValues{value, 0, 0});
}

bool doSetSensorLod(DazaruCommonControl& control, const ApiInfo& info) {
    const int32_t distance = apiParamToI32(info.param1);
    logInput(control, "distance: ", distance);
    if (distance < 0 || distance > 5)
        return rejectRequest(control, "DoSetSensorLOD", "LOD 1mm ,2mm", 30019, "DoSetSensorLOD, warning = LOD 1mm ,2mm");
    return queueReportingTask<MouseSetSensorLODTask>(control, KbmValues{static_cast<uint32_t>(distance), 0, 0});
}

bool doGetDebounce(DazaruCommonControl& control, const ApiInfo& info) {
    return queueReportingTask<MouseGetDebounceTask>(control, KbmValues{apiParamToU8(info.param1), 0, 0});
}

}  // namespace

const std::vector<ApiHandlerRow>& kbmSettingsHandlers() {
    // clang-format off
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::RU9275_SET_REPORTRATE, "DoSetReportRate", "step", &doSetReportRate},
        {ApiId::RU9275_GET_REPORTRATE, "DoGetReportRate", "step", &runRead<RU9275GetReportRateTask>},
        {ApiId::RU9275_SET_POWERSAVING, "DoSetPowerSavingTime", "step", &doSetPowerSavingTime},
        {ApiId::RU9275_GET_POWERSAVING, "DoGetPowerSavingTime", "step", &runRead<RU9275GetPowerSavingTask>},
        {ApiId::RU9275_SET_DPI, "DoSetDPI", "step", &doSetDpi},
        {ApiId::RU9275_GET_DPI, "DoGetDPI", "step", &runRead<RU9275GetDPITask>},
        {ApiId::MOUSE_SET_DPILOOPRANGE, "DoSetDPILoopRange", "step", &runBoundedByte<MouseSetDPILoopRangeTask, kLoopRangeBound>},
        {ApiId::MOUSE_SET_DPICURRENT, "DoSetDPICurrent", "step", &runBoundedByte<MouseSetDPICurrentTask, kCurrentStageBound>},
        {ApiId::MOUSE_CHANGE_PROFILE, "DoChangeProfile", "step", &doChangeProfile},
        {ApiId::MOUSE_GET_PROFILE, "DoGetProfile", "step", &runForDeviceType<MouseGetProfileTask>},
        {ApiId::MOUSE_SET_DEBOUNCE, "DoSetDebounce", "step", &doSetDebounce},
        {ApiId::MOUSE_GET_DEBOUNCE, "DoGetDebounce", "step", &doGetDebounce},
        {ApiId::MOUSE_SET_SENSORLOD, "DoSetSensorLOD", "step", &doSetSensorLod},
        {ApiId::MOUSE_GET_SENSORLOD, "DoGetSensorLOD", "step", &runRead<MouseGetSensorLODTask>},
        {ApiId::UNNAMED_127, "DoSetMotionsync", "step", &runByteWrite<MouseSetMotionSyncTask, kOnOff>},
        {ApiId::UNNAMED_128, "DoGetMotionsync", "step", &runRead<MouseGetMotionSyncTask>},
        {ApiId::UNNAMED_129, "DoSetAnglesnapping", "step", &runByteWrite<MouseSetAngleSnappingTask, kOnOff>},
        {ApiId::UNNAMED_130, "DoGetAngleSnapping", "step", &runRead<MouseGetAngleSnappingTask>},
        {ApiId::UNNAMED_131, "DoSetRippleCtrl", "step", &runByteWrite<MouseSetRippleCtrlTask, kOnOff>},
        {ApiId::UNNAMED_132, "DoGetRippleCtrl", "step", &runRead<MouseGetRippleCtrlTask>},
        {ApiId::MOUSE_RESTROE_SETTING, "DoMouseRestoreSetting", "step", &runForDeviceType<MouseRestoreSettingTask>},
        {ApiId::MOUSE_GET_BATTERY, "DoGetBattery", "step", &runForDeviceType<MouseGetBatteryTask>},
        {ApiId::UNNAMED_140, "DoSetGamingMode", "step", &runByteWrite<KBSetGamingModeTask, nullptr>},
        {ApiId::UNNAMED_141, "DoGetGamingMode", "step", &runRead<KBGetGamingModeTask>},
    };
    // clang-format on
    return rows;
}
