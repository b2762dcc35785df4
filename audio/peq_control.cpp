#include "audio/peq_control.h"

#include "engine/hex_util.h"

DazaruPeqControl::DazaruPeqControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::Peq);
    mTag = "DazaruPeqControl(" + uint16ToHex(handle, false) + ")";
}

DazaruPeqControl::~DazaruPeqControl() = default;

bool DazaruPeqControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }
