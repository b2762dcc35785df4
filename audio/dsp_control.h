#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"

// Game/chat mix and microphone settings: serves API ids 53-58 once their handlers exist.
class DazaruDspControl : public DazaruCommonControl {
public:
    DazaruDspControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruDspControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
};
