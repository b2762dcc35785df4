#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"

// Custom programming of earbud pairs; driven directly, not through API records.
class DazaruCustomProgramControl : public DazaruCommonControl {
public:
    DazaruCustomProgramControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruCustomProgramControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
};
