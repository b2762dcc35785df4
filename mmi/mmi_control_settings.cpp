#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/api_record.h"
#include "engine/result.h"
#include "mmi/mmi_control.h"
#include "mmi/module_setting_task.h"

// Handlers of the module settings: touch, auto play/pause, auto power-off, sidetone,
// voice prompts and advanced passthrough.

namespace {

constexpr int32_t kStatusCancel = 3;
// Above this many minutes the interval in seconds no longer fits the device's 16-bit field.
constexpr int32_t kMaxAutoPowerOffMinutes = 1092;

void logInput(const DazaruMmiControl& control, const char* name, double value) {
    char text[400];
    std::snprintf(text, sizeof text, ", input = %s: %f", name, value);
    control.logLine(text, 1);
}

// Logs the warning line and delivers the rejection; the API record ends with it.
bool reject(DazaruMmiControl& control, const char* step, const char* warning, const char* message, int32_t type) {
    control.logLine(std::string(", step = ") + step + ", warning = " + warning, 0);
    BaseMessage record;
    record.type = type;
    record.status = kStatusCancel;
    std::snprintf(record.message, sizeof record.message, "%s", message);
    control.updateResult(record);
    return false;
}

bool queue(DazaruMmiControl& control, std::shared_ptr<DazaruBaseTask> task) {
    task->mIsReportResult = true;
    control.addTask(std::move(task));
    return true;
}

template <class Task>
bool runGetter(DazaruMmiControl& control, const ApiInfo&) {
    return queue(control, std::make_shared<Task>(control.mHandle));
}

bool isOnOff(uint8_t value) { return value == 0 || value == 1; }

// An on/off setter: the byte is the low 8 bits of the first parameter and must be 0 or 1.
template <class Task>
bool runOnOffSetter(DazaruMmiControl& control, const ApiInfo& info, const char* inputName, const char* step,
                    const char* message, int32_t type) {
    logInput(control, inputName, info.param1);
    const uint8_t onOff = apiParamToU8(info.param1);
    if (!isOnOff(onOff)) {
        return reject(control, step, "onoff must be 0 or 1.", message, type);
    }
    return queue(control, std::make_shared<Task>(control.mHandle, onOff));
}

bool doSetAutoPlayPauseStatus(DazaruMmiControl& control, const ApiInfo& info) {
    return runOnOffSetter<SetAutoPlayPauseStatusTask>(control, info, "auto_play_pause_onoff", "DoSetAutoPlayPauseStatus",
                                               "SetAutoPlayPauseStatus: onoff must be 0 or 1.", 1503);
}

bool doSetTouchStatus(DazaruMmiControl& control, const ApiInfo& info) {
    return runOnOffSetter<SetTouchStatusTask>(control, info, "touch_onoff", "DoSetTouchStatus",
                                       "SetTouchStatus: onoff must be 0 or 1.", 1501);
}

bool doSetAdvancedPassthroughStatus(DazaruMmiControl& control, const ApiInfo& info) {
    return runOnOffSetter<SetAdvancedPassthroughStatusTask>(control, info, "adv_passthru_onoff",
                                                     "DoSetAdvancedPassthroughStatus",
                                                     "SetAdvancedPassthroughStatus: onoff must be 0 or 1.", 7001);
}

bool doSetAutoPowerOffStatus(DazaruMmiControl& control, const ApiInfo& info) {
    logInput(control, "auto_power_off_interval", info.param1);
    const int32_t interval = apiParamToI32(info.param1);
    if (interval < 0) {
        return reject(control, "DoSetAutoPowerOffStatus", "interval must be positive.",
               "SetAutoPowerOffStatus: interval must be positive.", 1505);
    }
    if (interval > kMaxAutoPowerOffMinutes) {
        return reject(control, "DoSetAutoPowerOffStatus", "interval too large.", "SetAutoPowerOffStatus: interval too large.",
               1505);
    }
    return queue(control, std::make_shared<SetAutoPowerOffStatusTask>(control.mHandle, interval));
}

bool doSetSidetoneState(DazaruMmiControl& control, const ApiInfo& info) {
    logInput(control, "sidetone_onoff", info.param1);
    logInput(control, "sidetone_level", info.param2);
    return queue(control, std::make_shared<SetSidetoneStateTask>(control.mHandle, apiParamToU8(info.param1),
                                                          apiParamToU16(info.param2)));
}

bool doSetVoicePromptsStatus(DazaruMmiControl& control, const ApiInfo& info) {
    logInput(control, "vp_language", info.param1);
    return queue(control, std::make_shared<SetVoicePromptsStatusTask>(control.mHandle, apiParamToU8(info.param1)));
}

bool doSetSidetoneLevel(DazaruMmiControl& control, const ApiInfo& info) {
    logInput(control, "sidetone_level", info.param1);
    const auto level = static_cast<int16_t>(apiParamToU16(info.param1));
    return queue(control, std::make_shared<SetSidetoneLevelTask>(control.mHandle, level));
}

}  // namespace

const std::vector<MmiApiEntry>& mmiSettingsHandlers() {
    static const std::vector<MmiApiEntry> entries = {
        {12, "DoGetAutoPlayPauseStatus", &runGetter<GetAutoPlayPauseStatusTask>},
        {13, "DoSetAutoPlayPauseStatus", &doSetAutoPlayPauseStatus},
        {14, "DoGetAutoPowerOffStatus", &runGetter<GetAutoPowerOffStatusTask>},
        {15, "DoSetAutoPowerOffStatus", &doSetAutoPowerOffStatus},
        {25, "DoGetTouchStatus", &runGetter<GetTouchStatusTask>},
        {26, "DoSetTouchStatus", &doSetTouchStatus},
        {27, "DoGetSidetoneState", &runGetter<GetSidetoneStateTask>},
        {28, "DoSetSidetoneState", &doSetSidetoneState},
        {32, "DoGetVoicePromptsStatus", &runGetter<GetVoicePromptsStatusTask>},
        {33, "DoSetVoicePromptsStatus", &doSetVoicePromptsStatus},
        {36, "DoGetAdvancedPassthroughStatus", &runGetter<GetAdvancedPassthroughStatusTask>},
        {37, "DoSetAdvancedPassthroughStatus", &doSetAdvancedPassthroughStatus},
        {50, "doGetSidetoneLevel", &runGetter<GetSidetoneLevelTask>},
        {51, "DoSetSidetoneLevel", &doSetSidetoneLevel},
    };
    return entries;
}
