#include "keyboard_mouse/ru9275_fota_control.h"

#include <cstdio>

#include "engine/codes.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

DazaruRU9275FotaControl::DazaruRU9275FotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::RU9275Fota);
    mTag = "DazaruRU9275FotaControl(" + uint16ToHex(handle, false) + ")";
}

DazaruRU9275FotaControl::~DazaruRU9275FotaControl() = default;

void DazaruRU9275FotaControl::logStep(const std::string& message) const {
    LogSinkRegistry::logStep(mHandle, mTag, message);
}

std::function<void(const std::string&)> DazaruRU9275FotaControl::writeFailureHandler() {
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    return [weak](const std::string& text) {
        std::shared_ptr<DazaruCommonControl> self = weak.lock();
        if (!self) return;
        self->clearResource();
        BaseMessage record;
        record.type = 10013;
        record.status = EngineStatus::Fail;
        std::snprintf(record.message, sizeof record.message, "%s", text.c_str());
        self->updateResult(record);
    };
}

void DazaruRU9275FotaControl::cancelFota() {
    logStep("cancelFota()");
    if (mIsDoingCommit) logStep("cancelFota: mIsDoingCommit = true");
}

void DazaruRU9275FotaControl::startDataTransfer(FotaSettings) {
    logStep("startDataTransfer-begin");
    logStep("startDataTransfer-end");
}

void DazaruRU9275FotaControl::startCommitProcess(int32_t batteryThrd) {
    logStep("startCommitProcess: batteryThrd=" + std::to_string(batteryThrd));
}

void DazaruRU9275FotaControl::queryFwVersion() {
    logStep("queryFwVersion-begin");
    logStep("queryFwVersion-end");
}
