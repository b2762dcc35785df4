#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "relay_fota/relay_fota_control.h"

// Earbud-pair firmware update over LE Audio.
class DazaruLEARelayFotaControl : public DazaruRelayFotaControl {
public:
    DazaruLEARelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruLEARelayFotaControl() override;
};
