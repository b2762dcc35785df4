#include "fota/lea_fota_control.h"

#include "engine/hex_util.h"

DazaruLEAFotaControl::DazaruLEAFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruFotaControl(handle, listener, std::move(host), "DazaruLEAFotaControl", controlKey(ControlKind::LEAFota)) {}

DazaruLEAFotaControl::~DazaruLEAFotaControl() = default;
