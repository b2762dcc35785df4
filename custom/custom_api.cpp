#include "custom/custom_api.h"

#include <cstdint>
#include <string>

#include "engine/le_bytes.h"
#include "custom/custom_tasks.h"
#include "custom/uc_tasks.h"
#include "engine/api_record.h"

namespace {

constexpr int32_t kWriteNvResult = 20006;
constexpr int32_t kCustomVoveResult = 20007;
// A frame holds at least the start byte, type, length and command id.
constexpr size_t kMinCustomFrame = 6;

uint16_t blockU16(const std::vector<uint8_t>& block, size_t at) { return le::load16(&block[at]); }

// The data of a custom block: length at lengthAt, the bytes after it. The row has checked the
// block's size; the length is checked by the caller.
std::vector<uint8_t> blockData(const std::vector<uint8_t>& block, size_t lengthAt) {
    const auto first = block.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2);
    return std::vector<uint8_t>(first, first + blockU16(block, lengthAt));
}

// Queues a reporting task of the control's handle once fill has set its fields.
template <class Task, class Fill>
bool queueFilled(DazaruCommonControl& c, Fill fill) {
    auto task = reportingTask<Task>(c.mHandle);
    fill(*task);
    c.addTask(task);
    return true;
}

bool doCustomReadNv(DazaruCommonControl& c, const ApiInfo& info) {
    return queueFilled<CustomReadNVTask>(c, [&](CustomReadNVTask& t) {
        t.mRouteType = info.data[0];
        t.mNvId = blockU16(info.data, 2);
    });
}

bool doCustomWriteNv(DazaruCommonControl& c, const ApiInfo& info) {
    // Half a value in an NV key is a corrupted value: a longer one is refused, not cut.
    if (blockU16(info.data, 4) > kApiCustomDataSize)
        return rejectRequest(c, "doCustomWriteNv", "data length above 1024", kWriteNvResult,
                             "CustomWriteNv: data length above 1024.");
    return queueFilled<CustomWriteNVTask>(c, [&](CustomWriteNVTask& t) {
        t.mRouteType = info.data[0];
        t.mNvId = blockU16(info.data, 2);
        t.mData = blockData(info.data, 4);
    });
}

bool doCustomVove(DazaruCommonControl& c, const ApiInfo& info) {
    const uint16_t length = blockU16(info.data, 2);
    if (length > kApiCustomDataSize)
        return rejectRequest(c, "doCustomVove", "command length above 1024", kCustomVoveResult,
                             "CustomVove: command length above 1024.");
    if (length < kMinCustomFrame)
        return rejectRequest(c, "doCustomVove", "command shorter than 6 bytes", kCustomVoveResult,
                             "CustomVove: command shorter than 6 bytes.");
    queueFilled<CustomVoveTask>(c, [&](CustomVoveTask& t) {
        t.mRouteType = info.data[0];
        t.mHostFrame = blockData(info.data, 2);
        t.mExpectedType = info.data[kApiCustomBlockSize - 2];
    });
    c.mCustomCmdReceiving = 1;
    return true;
}

// The UC handlers: numbers truncated and narrowed to their fields.
template <class Task>
bool queueUc(DazaruCommonControl& c, const ApiInfo&) {
    return queueReportingTask<Task>(c);
}

template <class Task>
bool queueUcValue(DazaruCommonControl& c, const ApiInfo& info) {
    return queueFilled<Task>(c, [&](Task& t) { t.mValue = apiParamToU8(info.param1); });
}

bool doSetNotificationActivation(DazaruCommonControl& c, const ApiInfo& info) {
    return queueFilled<SetNotificationActivationTask>(c, [&](SetNotificationActivationTask& t) {
        t.mValue = apiParamToU8(info.param1);
        t.mWord = apiParamToU16(info.param2);
    });
}

bool doGetNotificationMap(DazaruCommonControl& c, const ApiInfo& info) {
    return queueFilled<GetNotificationMapTask>(
        c, [&](GetNotificationMapTask& t) { t.mRouteType = apiParamToU8(info.param1); });
}

bool doSetLoopbackData(DazaruCommonControl& c, const ApiInfo& info) {
    return queueFilled<SetLoopbackDataTask>(c, [&](SetLoopbackDataTask& t) {
        t.mValue = info.data[0];
        t.mWord = blockU16(info.data, 2);
        t.mLast = info.data[4];
    });
}

}  // namespace

const std::vector<ApiHandlerRow>& customApiHandlers() {
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::UNNAMED_79, "doCustomReadNv", "step", doCustomReadNv, kApiCustomBlockSize},
        {ApiId::UNNAMED_80, "doCustomWriteNv", "step", doCustomWriteNv, kApiCustomBlockSize},
        {ApiId::UNNAMED_81, "doCustomVove", "state", doCustomVove, kApiCustomBlockSize},
        {ApiId::SET_WEAR_DETECTION_MIC_ONOFF, "doSetWearDetectionMicOnoff", "state",
         queueUcValue<SetWearDetectionMicOnoffTask>},
        {ApiId::GET_WEAR_DETECTION_MIC_ONOFF, "doGetWearDetectionMicOnoff", "state",
         queueUc<GetWearDetectionMicOnoffTask>},
        {ApiId::SET_BUSY_LIGHT_STATUS, "doSetBusyLightStatus", "state", queueUcValue<SetBusyLightStatusTask>},
        {ApiId::GET_BUSY_LIGHT_STATUS, "doGetBusyLightStatus", "state", queueUc<GetBusyLightStatusTask>},
        {ApiId::SET_UC_PROFILE, "doSetUcProfile", "state", queueUcValue<SetUcProfileTask>},
        {ApiId::GET_UC_PROFILE, "doGetUcProfile", "state", queueUc<GetUcProfileTask>},
        {ApiId::GET_UC_APP_STATUS, "doGetUcAppStatus", "state", queueUc<GetUcAppStatusTask>},
        {ApiId::SET_NOTIFICATION_ACTIVATION, "doSetNotificationActivation", "state", doSetNotificationActivation},
        {ApiId::GET_NOTIFICATION_ACTIVATION, "doGetNotificationActivation", "state",
         queueUcValue<GetNotificationActivationTask>},
        {ApiId::GET_NOTIFICATION_MAP, "doGetNotificationMap", "state", doGetNotificationMap},
        {ApiId::GET_TELEMETRY_DATA, "doGetTelemetryData", "state", queueUcValue<GetTelemetryDataTask>},
        {ApiId::SET_LOOPBACK_DATA, "doSetLoopbackData", "state", doSetLoopbackData, kApiLoopbackBlockSize},
        {ApiId::SET_VOICE_GUIDANCE, "doSetVoiceGuidance", "state", queueUcValue<SetVoiceGuidanceTask>},
        {ApiId::GET_VOICE_GUIDANCE, "doGetVoiceGuidance", "state", queueUc<GetVoiceGuidanceTask>},
        {ApiId::SET_AINR_STATUS, "doSetAinrStatus", "state", queueUcValue<SetAinrStatusTask>},
        {ApiId::GET_DIS_INFORMATION, "doGetDisInformation", "state", queueUcValue<GetDisInformationTask>},
        {ApiId::UNNAMED_98, "doGetMultiHostName", "state", queueUc<GetMultiHostNameTask>},
    };
    return rows;
}
