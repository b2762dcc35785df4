/*
 * Queues the tasks for device information, device name, battery and MMI state. The three reads use
 * no parameters and are queued unchecked; only renaming can be refused, first over its data block
 * and then over the partner.
 */
#include <memory>
#include <string>
#include <utility>

#include "mmi/battery_task.h"
#include "mmi/device_info_task.h"
#include "mmi/device_name_task.h"
#include "mmi/mmi_control.h"
#include "mmi/mmi_state_task.h"
#include "mmi/mmi_task.h"

// Handlers of the device-information, device-name, battery and MMI-state requests.
namespace {

bool doGetDeviceInfo(DazaruCommonControl& control, const ApiInfo&) {
    logMmiPartnerFlag(control);
    return queueReportingTask<GetDeviceInfoTask>(control);
}

bool doSetDeviceName(DazaruCommonControl& control, const ApiInfo& info) {
    // Shared by both refusals, which so carry the result type of the renaming task's row.
    const int32_t type = kSetDeviceNameTaskRow.resultType;
    // A block of another size did not come from the renaming request: treat it as missing
    // rather than read 1024 bytes out of it.
    const void* block = info.data.size() == kDeviceNameBlockSize ? info.data.data() : nullptr;
    std::string name;
    if (!deviceNameFromBlock(block, name))
        return rejectRequest(control, "doSetDeviceName", "name is missing.", type, "SetDeviceName: name is missing.");
    // The fields are read when the request arrives, so this check reflects the partner's state at
    // that moment, not when the task runs.
    const MmiDeviceFields fields = readMmiDeviceFields(control.mHandle);
    if (earbudPartnerMissing(fields)) {
        return rejectRequest(control, "doSetDeviceName", "Please check partner exists.", type,
                             "SetDeviceName: Please check partner exists.");
    }
    // The name is not used again here, so it is moved into the task rather than copied.
    return queueReportingTask<SetDeviceNameTask>(control, std::move(name));
}

bool doGetBatteryInfo(DazaruCommonControl& control, const ApiInfo&) {
    logMmiPartnerFlag(control);
    return queueReportingTask<GetBatteryInfoTask>(control);
}

bool doGetMmiState(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<GetMmiStateTask>(control);
}

}  // namespace

const std::vector<ApiHandlerRow>& mmiInformationHandlers() {
    // Renaming is registered under UNNAMED_8, the one id here that does not tell what its handler
    // does.
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::GET_DEVICE_INFO, "DoGetDeviceInfo", "step", &doGetDeviceInfo},
        {ApiId::UNNAMED_8, "DoSetDeviceName", "step", &doSetDeviceName},
        {ApiId::GET_BATTERY_INFO, "DoGetBatteryInfo", "step", &doGetBatteryInfo},
        {ApiId::GET_MMI_STATE, "DoGetMmiState", "step", &doGetMmiState},
    };
    return rows;
}
