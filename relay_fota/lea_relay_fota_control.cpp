#include "relay_fota/lea_relay_fota_control.h"

#include "engine/hex_util.h"

DazaruLEARelayFotaControl::DazaruLEARelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruRelayFotaControl(handle, listener, std::move(host), "DazaruLEARelayFotaControl",
                             controlKey(ControlKind::LEARelayFota)) {}

DazaruLEARelayFotaControl::~DazaruLEARelayFotaControl() = default;
