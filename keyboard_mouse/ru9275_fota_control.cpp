#include "keyboard_mouse/ru9275_fota_control.h"

#include "engine/hex_util.h"

DazaruRU9275FotaControl::DazaruRU9275FotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = "NF4036DpdgWpmsytnTgf";
    mTag = "DazaruRU9275FotaControl(" + uint16ToHex(handle, false) + ")";
}

DazaruRU9275FotaControl::~DazaruRU9275FotaControl() = default;
