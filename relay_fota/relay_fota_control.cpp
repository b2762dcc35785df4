#include "relay_fota/relay_fota_control.h"

#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

DazaruRelayFotaControl::DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruRelayFotaControl(handle, listener, std::move(host), "DazaruRelayFotaControl",
                             controlKey(ControlKind::RelayFota)) {}

DazaruRelayFotaControl::DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                      const char* className, const char* key)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = key;
    mTag = std::string(className) + "(" + uint16ToHex(handle, false) + ")";
    // Update commands answer slowly; the window is checked less often.
    mRspTimerInterval = 4000;
}

DazaruRelayFotaControl::~DazaruRelayFotaControl() = default;

void DazaruRelayFotaControl::logStep(const std::string& message) const {
    LogSinkRegistry::logStep(mHandle, mTag, message);
}

void DazaruRelayFotaControl::clearResource() {
    logStep("clearResource()");
    // The engine relies on the queues, the window and the Tx lock being released here.
    DazaruCommonControl::clearResource();
}

void DazaruRelayFotaControl::setCommitFlag(bool flag) { mIsDoingCommit = flag; }

bool DazaruRelayFotaControl::isDoingCommit() { return mIsDoingCommit; }

bool DazaruRelayFotaControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

void DazaruRelayFotaControl::startDataTransfer(FotaSettings) {
    logStep("startDataTransfer-begin");
    logStep("startDataTransfer-end");
}

void DazaruRelayFotaControl::startCommitProcess(int32_t batteryThrd) {
    logStep("startCommitProcess: batteryThrd=" + std::to_string(batteryThrd));
}

void DazaruRelayFotaControl::userCancel() { logStep("User Cancelled"); }

void DazaruRelayFotaControl::queryFwVersion() {
    logStep("queryFwVersion-begin");
    logStep("queryFwVersion-end");
}
