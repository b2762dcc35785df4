#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"

// Device log dump: serves API ids 105 and 106 once their handlers exist.
class DazaruLogDumpControl : public DazaruCommonControl {
public:
    DazaruLogDumpControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruLogDumpControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
};
