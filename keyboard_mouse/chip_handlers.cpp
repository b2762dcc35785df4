// The chip handlers of the keyboard/mouse control: firmware version and status, the USB MCU's
// version and IAP mode, the test mode and the remote device's reconnection; the dongle's
// remote-device lists, asked through this control.
#include <memory>
#include <vector>

#include "engine/api_record.h"
#include "keyboard_mouse/fota/chip_status.h"
#include "keyboard_mouse/kbm_device_cmds.h"
#include "keyboard_mouse/ru9275_control.h"
#include "lea/lea_device_list_task.h"
#include "lea/lea_link_type.h"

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

// The list tasks send one packet at a time.
void useSinglePacketWindow(DazaruCommonControl& control) { control.SLINDING_WINDOW_COUNT = 1; }

// The three-in-one list answers the request; the names are asked after it, unreported.
bool doGetDevListLinkType3In1(DazaruCommonControl& control, const ApiInfo&) {
    useSinglePacketWindow(control);
    queueReportingTask<LEAGetConnDeviceList3in1Task>(control);
    control.addTask(std::make_shared<LEAGetAllDeviceNameTask>(control.mHandle));
    return true;
}

bool doGetDevListLinkType(DazaruCommonControl& control, const ApiInfo& info) {
    useSinglePacketWindow(control);
    const auto linkType = apiParamToU8(info.param1);
    auto select = reportingTask<LEASetLinkTypeTask>(control.mHandle);
    select->mLinkType = linkType;
    control.addTask(select);
    auto list = reportingTask<LEAGetConnDeviceListTask>(control.mHandle);
    list->mLinkType = linkType;
    control.addTask(list);
    return queueReportingTask<LEAGetAllDeviceNameTask>(control);
}

}  // namespace

const std::vector<ApiHandlerRow>& chipHandlers() {
    // clang-format off
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::RU9275_GET_FW_VERSION, "DoGetFwVersion", nullptr, &doGetFwVersion},
        {ApiId::RU9275_GET_STATUS, "DoGetStatus", nullptr, &doGetStatus},
        {ApiId::RU9275_GET_DEV_LIST_LINK_TYPE_3IN1, "DoGetDevListLinkType3In1", nullptr, &doGetDevListLinkType3In1},
        {ApiId::RU9275_GET_DEV_LIST_LINK_TYPE, "DoGetDevListLinkType", nullptr, &doGetDevListLinkType},
        {ApiId::RU9275_GET_USB_MCU_VERSION, "DoGetUsbMcuVersion", "step", &runTask<RU9275GetUsbMcuVersionTask>},
        {ApiId::RU9275_SET_USB_MCU_IAP_MODE, "DoSetUsbMcuIapMode", "step", &runTask<RU9275SetUsbMcuIapModeTask>},
        {ApiId::RU9275_ENTER_DTM, "DoEnterDTM", "step", &doEnterDtm},
        {ApiId::RE_CONNECT_REMOTE_DEVICE, "DoReConnectRemoteDevice", "step", &runTask<RU9275ReConnectRemoteDeviceTask>},
    };
    // clang-format on
    return rows;
}
