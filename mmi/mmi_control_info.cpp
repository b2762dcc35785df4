#include <cstdio>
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

constexpr int kApiGetDeviceInfo = 7;
constexpr int kApiSetDeviceName = 8;
constexpr int kApiGetBatteryInfo = 9;
constexpr int kApiGetMmiState = 29;

constexpr int32_t kDeviceNameResultType = 1002;
constexpr int32_t kStatusCancel = 3;
constexpr int32_t kDeviceTypeEarbuds = 1;

// Delivered at once; ends the API record, so nothing may touch the record after this.
bool reject(DazaruMmiControl& control, const std::string& warning, int32_t type, const char* message) {
    control.logLine(warning, 0);
    BaseMessage record;
    record.type = type;
    record.status = kStatusCancel;
    std::snprintf(record.message, sizeof(record.message), "%s", message);
    control.updateResult(record);
    return false;
}

void logPartnerFlag(DazaruMmiControl& control, const MmiDeviceFields& fields) {
    control.logLine(", variable = gIsPartnerExisting: " + std::to_string(fields.partnerExisting));
}

template <class Task, class... Args>
bool queueTask(DazaruMmiControl& control, Args&&... args) {
    auto task = std::make_shared<Task>(control.mHandle, std::forward<Args>(args)...);
    task->mIsReportResult = true;
    control.addTask(task);
    return true;
}

bool doGetDeviceInfo(DazaruMmiControl& control, const ApiInfo&) {
    logPartnerFlag(control, readMmiDeviceFields(control.mHandle));
    return queueTask<GetDeviceInfoTask>(control);
}

bool doSetDeviceName(DazaruMmiControl& control, const ApiInfo& info) {
    // A block of another size did not come from the renaming request: treat it as missing
    // rather than read 1024 bytes out of it.
    const void* block = info.data.size() == kDeviceNameBlockSize ? info.data.data() : nullptr;
    std::string name;
    if (!deviceNameFromBlock(block, name)) {
        return reject(control, ", step = doSetDeviceName, warning = name is missing.", kDeviceNameResultType,
               "SetDeviceName: name is missing.");
    }
    const MmiDeviceFields fields = readMmiDeviceFields(control.mHandle);
    if (fields.deviceType == kDeviceTypeEarbuds && fields.partnerExisting == 0) {
        return reject(control, ", step = doSetDeviceName, warning = Please check partner exists.", kDeviceNameResultType,
               "SetDeviceName: Please check partner exists.");
    }
    return queueTask<SetDeviceNameTask>(control, std::move(name));
}

bool doGetBatteryInfo(DazaruMmiControl& control, const ApiInfo&) {
    logPartnerFlag(control, readMmiDeviceFields(control.mHandle));
    return queueTask<GetBatteryInfoTask>(control);
}

bool doGetMmiState(DazaruMmiControl& control, const ApiInfo&) { return queueTask<GetMmiStateTask>(control); }

}  // namespace

const std::vector<MmiApiEntry>& mmiInformationHandlers() {
    static const std::vector<MmiApiEntry> entries = {
        {kApiGetDeviceInfo, "DoGetDeviceInfo", &doGetDeviceInfo},
        {kApiSetDeviceName, "DoSetDeviceName", &doSetDeviceName},
        {kApiGetBatteryInfo, "DoGetBatteryInfo", &doGetBatteryInfo},
        {kApiGetMmiState, "DoGetMmiState", &doGetMmiState},
    };
    return entries;
}
