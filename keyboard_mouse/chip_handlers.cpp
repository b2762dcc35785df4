// The chip handlers of the keyboard/mouse control: firmware version and status, the USB MCU's
// version and IAP mode, the test mode and the remote device's reconnection.
#include <memory>
#include <vector>

#include "engine/api_record.h"
#include "keyboard_mouse/fota/chip_status.h"
#include "keyboard_mouse/kbm_device_cmds.h"
#include "keyboard_mouse/ru9275_control.h"

namespace {

bool doGetFwVersion(DazaruCommonControl& control, const ApiInfo&) {
    logControlLine(control, ", step = DoGetFwVersion");
    return queueReportingTask<RU9275GetVersionTask>(control);
}

// Its task reports no record; the API record ends when the task does, so later requests run.
bool doGetStatus(DazaruCommonControl& control, const ApiInfo&) {
    logControlLine(control, ", step = DoGetStatus");
    auto task = std::make_shared<RU9275GetStatusTask>(control.mHandle);
    std::weak_ptr<DazaruCommonControl> weakControl = control.weak_from_this();
    std::weak_ptr<DazaruBaseTask> weakTask = task;
    task->mCompletion = [weakControl, weakTask] {
        std::shared_ptr<DazaruCommonControl> owner = weakControl.lock();
        std::shared_ptr<DazaruBaseTask> ended = weakTask.lock();
        if (!owner || !ended || !owner->mApiScheduleListener) return;
        owner->mApiScheduleListener->onScheduleComplete(owner->mControlKey, owner->recordIdOf(ended));
    };
    control.addTask(task);
    return true;
}

template <class Task>
bool runTask(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<Task>(control);
}

bool doEnterDtm(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<RU9275EnterDTMTask>(control, KbmValues{kEnterDtmByte, 0, 0});
}

}  // namespace

const std::vector<ApiHandlerRow>& chipHandlers() {
    // clang-format off
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::RU9275_GET_FW_VERSION, "DoGetFwVersion", nullptr, &doGetFwVersion},
        {ApiId::RU9275_GET_STATUS, "DoGetStatus", nullptr, &doGetStatus},
        {ApiId::RU9275_GET_USB_MCU_VERSION, "DoGetUsbMcuVersion", "step", &runTask<RU9275GetUsbMcuVersionTask>},
        {ApiId::RU9275_SET_USB_MCU_IAP_MODE, "DoSetUsbMcuIapMode", "step", &runTask<RU9275SetUsbMcuIapModeTask>},
        {ApiId::RU9275_ENTER_DTM, "DoEnterDTM", "step", &doEnterDtm},
        {ApiId::RE_CONNECT_REMOTE_DEVICE, "DoReConnectRemoteDevice", "step", &runTask<RU9275ReConnectRemoteDeviceTask>},
    };
    // clang-format on
    return rows;
}
