/*
 * Turns feature requests into tasks queued on the control. Handlers that only read queue their
 * task at once, while those with parameters convert them from the request first. Where a value or
 * the partner is checked, a failed check ends in rejectRequest() and no task is queued. The
 * handlers are reached through the table at the end, which mmiApiHandlers() joins with the other
 * families.
 */
#include <cstdint>
#include <vector>

#include "engine/api_record.h"
#include "engine/api_handler.h"
#include "mmi/environment_detection.h"
#include "mmi/find_me_phone_task.h"
#include "mmi/key_event_cmd.h"
#include "mmi/mmi_control.h"
#include "mmi/mmi_task.h"
#include "mmi/sealing_task.h"
#include "mmi/smart_switch_task.h"
#include "mmi/voice_assistant_task.h"

// Handlers of the voice-assistant, find-me, sealing, smart-switch, phone, factory-reset and
// environment-detection requests.
namespace {

bool doGetMultiAiStatus(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<GetMultiAiStatusTask>(control);
}

bool doSetMultiAiStatus(DazaruCommonControl& control, const ApiInfo& info) {
    logMmiInput(control, "AI_setting", info.param1);
    // Both refusals below use the result type of the task's own row, so they are reported under
    // the same type as the task.
    const int32_t type = kSetMultiAiStatusTaskRow.resultType;
    const uint8_t index = apiParamToU8(info.param1);
    // The check sees the converted byte: 0 to 3 and 255 pass, 4 to 254 are refused.
    if (index > 3 && index != 0xFF) {
        return rejectRequest(control, "DoSetMultiAiStatus", "AI setting must be 0 ~ 3 or 0xFF.", type,
                             "SetMultiAiStatus: AI setting must be 0 ~ 3 or 0xFF.");
    }
    // Comes after the value check, so a request that fails both is refused for its value.
    if (earbudPartnerMissing(readMmiDeviceFields(control.mHandle))) {
        return rejectRequest(control, "DoSetMultiAiStatus", "Please check partner exists.", type,
                             "SetMultiAiStatus: Please check partner exists.");
    }
    return queueReportingTask<SetMultiAiStatusTask>(control, index);
}

bool doSetFindMe(DazaruCommonControl& control, const ApiInfo& info) {
    logMmiInput(control, "find_me_channel", info.param1);
    logMmiInput(control, "find_me_behavior", info.param2);
    // The channel and the behavior are not sent as they are: findMeBytes() combines the two into
    // the three bytes that the task takes.
    const FindMeBytes bytes = findMeBytes(apiParamToI32(info.param1), apiParamToI32(info.param2));
    return queueReportingTask<SetFindMeTask>(control, bytes.b1, bytes.b2, bytes.b3);
}

bool doHandlePhone(DazaruCommonControl& control, const ApiInfo& info) {
    auto task = reportingTask<HandlePhoneTask>(control.mHandle);
    // The task is made from the handle alone, so the action has to be stored before addTask()
    // hands the task over. phoneKeyCode() has codes for actions 0 to 2 and gives 0x0000 for
    // others.
    task->mPhoneAction = apiParamToU32(info.param1);
    control.addTask(task);
    return true;
}

bool doGetSealingStatus(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<GetSealingStatusTask>(control);
}

bool doGetSmartSwitchStatus(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<GetSmartSwitchStatusTask>(control);
}

bool doSetSmartSwitchStatus(DazaruCommonControl& control, const ApiInfo& info) {
    logMmiInput(control, "smart_switch_setting", info.param1);
    const int32_t setting = apiParamToI32(info.param1);
    // Compared as a 32-bit number before it is narrowed to a byte, so 257 is refused instead of
    // wrapping round to 1.
    if (setting != 1 && setting != 2) {
        return rejectRequest(control, "DoSetSmartSwitchStatus", "invalid music setting.",
                             kSetSmartSwitchStatusTaskRow.resultType, "SetSmartSwitchStatus: invalid music setting.");
    }
    // The check above leaves only 1 and 2, so the subtraction gives 0 or 1 and cannot wrap below
    // zero.
    return queueReportingTask<SetSmartSwitchStatusTask>(control, static_cast<uint8_t>(setting - 1));
}

bool doFactoryReset(DazaruCommonControl& control, const ApiInfo&) {
    // Checked before anything is queued, so a reset refused for a missing partner does not reach
    // the agent either.
    if (earbudPartnerMissing(readMmiDeviceFields(control.mHandle))) {
        return rejectRequest(control, "DoFactoryReset", "Please check partner exists.",
                             kSetFactoryResetTaskRow.resultType, "FactoryReset: Please check partner exists.");
    }
    return queueReportingTask<SetFactoryResetTask>(control);
}

bool doGetEnvironmentDetectionInfo(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<GetEnvironmentDetectionInfoTask>(control);
}

bool doGetEnvironmentDetectionStatus(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<GetEnvironmentDetectionStatusTask>(control);
}

bool doSetEnvironmentDetectionStatus(DazaruCommonControl& control, const ApiInfo& info) {
    logMmiInput(control, "ed_onoff", info.param1);
    const uint8_t onOff = apiParamToU8(info.param1);
    // The byte is unsigned, so this one bound covers the whole range: 0 and 1 pass, 2 is refused.
    if (onOff > 1) {
        return rejectRequest(control, "DoSetEnvironmentDetectionStatus", "onoff must be 0 or 1.",
                             kSetEnvironmentDetectionStatusTaskRow.resultType,
                             "SetEnvironmentDetectionStatus: onoff must be 0 or 1.");
    }
    return queueReportingTask<SetEnvironmentDetectionStatusTask>(control, onOff);
}

}  // namespace

const std::vector<ApiHandlerRow>& mmiFeatureHandlers() {
    // A handler needs a row here to be reached. The rows are copied into the joined table on its
    // first use, so they have to be complete from the start.
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::GET_MULTI_AI_STATUS, "DoGetMultiAiStatus", "step", &doGetMultiAiStatus},
        {ApiId::SET_MULTI_AI_STATUS, "DoSetMultiAiStatus", "step", &doSetMultiAiStatus},
        {ApiId::SET_FIND_MY_BUDS, "DoSetFindMe", "step", &doSetFindMe},
        {ApiId::GET_SEALING_STATUS, "DoGetSealingStatus", "step", &doGetSealingStatus},
        {ApiId::GET_SMART_SWITCH_STATUS, "DoGetSmartSwitchStatus", "step", &doGetSmartSwitchStatus},
        {ApiId::SET_SMART_SWITCH_STATUS, "DoSetSmartSwitchStatus", "step", &doSetSmartSwitchStatus},
        {ApiId::HANDLE_PHONE, "DoHandlePhone", "step", &doHandlePhone},
        {ApiId::SET_FACTORY_RESET, "DoFactoryReset", "step", &doFactoryReset},
        {ApiId::GET_ENVIRONMENT_DETECTION_INFO, "DoGetEnvironmentDetectionInfo", "step",
         &doGetEnvironmentDetectionInfo},
        {ApiId::GET_ENVIRONMENT_DETECTION_STATUS, "DoGetEnvironmentDetectionStatus", "step",
         &doGetEnvironmentDetectionStatus},
        {ApiId::SET_ENVIRONMENT_DETECTION_STATUS, "DoSetEnvironmentDetectionStatus", "step",
         &doSetEnvironmentDetectionStatus},
    };
    return rows;
}
