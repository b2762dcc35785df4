#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api_handler.h"
#include "engine/common_control.h"

// Every API id the keyboard/mouse control serves: its handler rows.
const std::vector<ApiHandlerRow>& ru9275ApiHandlers();

// Keyboard/mouse chip settings: serves the API ids of its handler rows (108-135 and 140-150
// reach it; an id without a row is answered false).
class DazaruRU9275Control : public DazaruCommonControl {
public:
    DazaruRU9275Control(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruRU9275Control() override;
    bool execApi(ApiInfo info) override;
};
