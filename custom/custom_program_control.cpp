#include "custom/custom_program_control.h"

#include "engine/hex_util.h"

DazaruCustomProgramControl::DazaruCustomProgramControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::CustomProgram);
    mTag = "DazaruCustomProgramControl(" + uint16ToHex(handle, false) + ")";
}

DazaruCustomProgramControl::~DazaruCustomProgramControl() = default;

bool DazaruCustomProgramControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }
