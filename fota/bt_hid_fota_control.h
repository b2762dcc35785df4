#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fota/fota_control.h"

// Firmware update of a BT-HID device.
class DazaruBtHidFotaControl : public DazaruFotaControl {
public:
    DazaruBtHidFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruBtHidFotaControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
};
