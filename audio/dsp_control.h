#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api_handler.h"
#include "engine/common_control.h"

// API ids 53-58: the balance settings, then the mix-ratio and microphone-volume rows.
const std::vector<ApiHandlerRow>& dspApiHandlers();

// Game/chat mix, microphone volume and balance settings.
class DazaruDspControl : public DazaruCommonControl {
public:
    DazaruDspControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruDspControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    bool execApi(ApiInfo info) override;
};
