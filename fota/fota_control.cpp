#include "fota/fota_control.h"

#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

DazaruFotaControl::DazaruFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruFotaControl(handle, listener, std::move(host), "DazaruFotaControl", controlKey(ControlKind::Fota)) {}

DazaruFotaControl::DazaruFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                      const char* className, const char* key)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = key;
    mTag = std::string(className) + "(" + uint16ToHex(handle, false) + ")";
    // Update commands answer slowly; the window is checked less often.
    mRspTimerInterval = 4000;
}

DazaruFotaControl::~DazaruFotaControl() = default;

void DazaruFotaControl::logStep(const std::string& message) const { LogSinkRegistry::logStep(mHandle, mTag, message); }

void DazaruFotaControl::clearResource() {
    logStep("clearResource()");
    // The engine relies on the queues, the window and the Tx lock being released here.
    DazaruCommonControl::clearResource();
}

void DazaruFotaControl::setCommitFlag(bool flag) { mIsDoingCommit = flag; }

bool DazaruFotaControl::isDoingCommit() { return mIsDoingCommit; }

bool DazaruFotaControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

void DazaruFotaControl::startDataTransfer(FotaSettings) {
    logStep("startDataTransfer-begin");
    logStep("startDataTransfer-end");
}

void DazaruFotaControl::startCommitProcess(int32_t batteryThrd) {
    logStep("startCommitProcess: batteryThrd=" + std::to_string(batteryThrd));
}

void DazaruFotaControl::userCancel() { logStep("User Cancelled"); }

void DazaruFotaControl::queryFwVersion() {
    logStep("queryFwVersion-begin");
    logStep("queryFwVersion-end");
}
