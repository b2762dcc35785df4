#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fota/fota_control.h"

// Firmware update of a device reached over LE Audio.
class DazaruLEAFotaControl : public DazaruFotaControl {
public:
    DazaruLEAFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruLEAFotaControl() override;
};
