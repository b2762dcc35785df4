#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"

// Keyboard/mouse chip settings: serves API ids 108-135 and 140-150 once their handlers exist.
class DazaruRU9275Control : public DazaruCommonControl {
public:
    DazaruRU9275Control(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruRU9275Control() override;
};
