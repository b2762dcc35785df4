#include "keyboard_mouse/ru9275_control.h"

#include "engine/hex_util.h"

DazaruRU9275Control::DazaruRU9275Control(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::RU9275);
    mTag = "DazaruRU9275Control(" + uint16ToHex(handle, false) + ")";
}

DazaruRU9275Control::~DazaruRU9275Control() = default;
