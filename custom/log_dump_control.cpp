#include "custom/log_dump_control.h"

#include "engine/hex_util.h"

DazaruLogDumpControl::DazaruLogDumpControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::LogDump);
    mTag = "DazaruLogDumpControl(" + uint16ToHex(handle, false) + ")";
}

DazaruLogDumpControl::~DazaruLogDumpControl() = default;

bool DazaruLogDumpControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }
