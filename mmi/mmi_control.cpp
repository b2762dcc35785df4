#include "mmi/mmi_control.h"

#include "engine/hex_util.h"

DazaruMmiControl::DazaruMmiControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = "MmiControlKey";
    mTag = "DazaruMmiControl(" + uint16ToHex(handle, false) + ")";
}

DazaruMmiControl::~DazaruMmiControl() = default;

bool DazaruMmiControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }
