#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"

// Device information and settings: serves API ids 7-17, 19-33, 36-40, 48 and 50-52 once their handlers exist.
class DazaruMmiControl : public DazaruCommonControl {
public:
    DazaruMmiControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruMmiControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
};
