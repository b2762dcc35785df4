#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"

// Parametric EQ: serves API ids 4-6 once their handlers exist.
class DazaruPeqControl : public DazaruCommonControl {
public:
    DazaruPeqControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruPeqControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
};
