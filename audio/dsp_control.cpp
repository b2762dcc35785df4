#include "audio/dsp_control.h"

#include "engine/hex_util.h"

DazaruDspControl::DazaruDspControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::Dsp);
    mTag = "DazaruDspControl(" + uint16ToHex(handle, false) + ")";
}

DazaruDspControl::~DazaruDspControl() = default;

bool DazaruDspControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }
