#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api_handler.h"
#include "engine/common_control.h"

// API ids 4 and 5 (the EQ read) and 6 (select, update or save an EQ).
const std::vector<ApiHandlerRow>& peqApiHandlers();

// Parametric EQ: its handlers check a request and queue the EQ tasks; the EQ state lives in
// the handle's PeqData.
class DazaruPeqControl : public DazaruCommonControl {
public:
    DazaruPeqControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruPeqControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    bool execApi(ApiInfo info) override;
};
