#include "fota/bt_hid_fota_control.h"

#include "engine/codes.h"
#include "engine/check_mmi_state_task.h"

namespace {

constexpr uint8_t kConnectedMmiState = 3;
constexpr int kMmiStatePauseMs = 3000;

}  // namespace

DazaruBtHidFotaControl::DazaruBtHidFotaControl(uint16_t handle, IApiScheduleListener* listener,
                                               std::shared_ptr<AbstractHost> host)
    : OwnTimerFotaControl(handle, listener, std::move(host), "DazaruBtHidFotaControl",
                          controlKey(ControlKind::BtHidFota)),
      mBtHidReconnectTimer(handle) {}

// The base's destruction stops only the base's timers.
DazaruBtHidFotaControl::~DazaruBtHidFotaControl() { mBtHidReconnectTimer.stop(); }

bool DazaruBtHidFotaControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

void DazaruBtHidFotaControl::startReconnect() {
    mReconnecting = true;
    report(FotaResultType::Reconnect, EngineStatus::Reconnect, "Start to reconnect");
    StartReconnectTimerTask();
}

void DazaruBtHidFotaControl::checkReconnectCount() {
    const uint64_t since = stopCount();
    const uint32_t count = countAttempt();
    // Every tick re-opens, the one that finds the device back too.
    reOpenDevice();
    if (stopCount() != since || endsReconnection(count, count)) return;
    CheckBtHidDevice();
}

void DazaruBtHidFotaControl::CheckBtHidDevice() {
    logStep("CheckBtHidDevice()");
    auto check = std::make_shared<CheckMmiStateTask>(mHandle);
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    check->mOnMmiState = [weak](uint8_t state) {
        if (auto self = weak.lock()) static_cast<DazaruBtHidFotaControl&>(*self).onBtHidMmiState(state);
    };
    addTask(check);
    reportAttempt();
}

void DazaruBtHidFotaControl::onBtHidMmiState(uint8_t state) {
    mIsReconnected = state == kConnectedMmiState;
    if (mIsReconnected) logStep("Device reconnect");
    // Holds the receive thread, as the device expects; a stop or close ends the pause.
    waitUnlessStopped(kMmiStatePauseMs);
}
