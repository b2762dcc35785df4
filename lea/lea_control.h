#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"

// LE Audio and dongle management: serves API ids 59-78 and 99-104 once their handlers exist.
class DazaruLEAControl : public DazaruCommonControl {
public:
    DazaruLEAControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruLEAControl() override;
    // Claims no indication yet: every frame is left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
};
