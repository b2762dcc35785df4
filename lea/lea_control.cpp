#include "lea/lea_control.h"

#include "engine/hex_util.h"

DazaruLEAControl::DazaruLEAControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::LEA);
    mTag = "DazaruLEAControl(" + uint16ToHex(handle, false) + ")";
}

DazaruLEAControl::~DazaruLEAControl() = default;

bool DazaruLEAControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }
