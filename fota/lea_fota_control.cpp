#include "fota/lea_fota_control.h"

#include "engine/codes.h"
#include "engine/connection_state.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "fota/update_tasks.h"
#include "lea/lea_remote_cmd.h"

namespace {

constexpr int kReconnectTimerDelayMs = 1000;

}  // namespace

DazaruLEAFotaControl::DazaruLEAFotaControl(uint16_t handle, IApiScheduleListener* listener,
                                           std::shared_ptr<AbstractHost> host)
    : OwnTimerFotaControl(handle, listener, std::move(host), "DazaruLEAFotaControl", controlKey(ControlKind::LEAFota)),
      mRemoteAddress(deviceDirectory().remoteDeviceAddress(handle)),
      mLeaReconnectTimer(handle) {}

// The base's destruction stops only the base's timers.
DazaruLEAFotaControl::~DazaruLEAFotaControl() { mLeaReconnectTimer.stop(); }

void DazaruLEAFotaControl::queryFwVersion() {
    mIsDeviceCancelled = false;
    mIsUserCancelled = false;
    if (routeType() == 1) addTask(std::make_shared<GetLEAConnectionStatusTask>(mHandle));
    auto version = std::make_shared<QueryFwVersionTask>(mHandle);
    version->mIsReportResult = true;
    addTask(version);
}

void DazaruLEAFotaControl::startReconnect() {
    // Not through the dongle: the link itself is re-opened, as on a single device.
    if (routeType() != 1) {
        OwnTimerFotaControl::startReconnect();
        return;
    }
    const uint64_t since = stopCount();
    mReconnecting = true;
    report(FotaResultType::Reconnect, EngineStatus::Reconnect, "Start to reconnect");
    if (!waitUnlessStopped(kReconnectTimerDelayMs) || stopCount() != since) return;
    StartReconnectTimerTask();
}

void DazaruLEAFotaControl::checkReconnectCount() {
    const uint32_t count = countAttempt();
    if (!endsReconnection(count, count)) reOpenRemoteDevice();
}

void DazaruLEAFotaControl::reOpenRemoteDevice() {
    logStep("reOpenRemoteDevice()");
    queueLeDeviceStatus(mRemoteAddress,
                        [](FotaControlBase& self) { static_cast<DazaruLEAFotaControl&>(self).onDeviceStatus(); });
}

void DazaruLEAFotaControl::onDeviceStatus() {
    mIsReconnected = isRemoteDeviceConnected();
    reportAttempt();
}

bool DazaruLEAFotaControl::isNotifyFromDevice(const std::vector<uint8_t>& frame) {
    return takeLeConnectionNotice(frame, mRemoteAddress);
}
