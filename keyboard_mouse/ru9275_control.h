#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api_handler.h"
#include "engine/common_control.h"

// The handler tables, one per family of operations.
const std::vector<ApiHandlerRow>& kbmSettingsHandlers();  // report rate and the chip's settings
const std::vector<ApiHandlerRow>& keyRemapHandlers();     // key remaps, key count, macro deletion
const std::vector<ApiHandlerRow>& chipHandlers();         // firmware status, USB MCU, test mode, reconnect
// Every row the keyboard/mouse control serves: the families one after the other.
const std::vector<ApiHandlerRow>& ru9275ApiHandlers();

// Keyboard/mouse chip settings: serves the API ids of its handler rows (108-135 and 140-150
// reach it; an id without a row is answered false).
class DazaruRU9275Control : public DazaruCommonControl {
public:
    DazaruRU9275Control(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruRU9275Control() override;
    bool execApi(ApiInfo info) override;
};
