#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api_handler.h"
#include "engine/common_control.h"

// The handlers of the module-setting rows that the control of that kind serves.
std::vector<ApiHandlerRow> moduleSettingHandlers(ControlKind control);

// The handler tables, one per family of features.
const std::vector<ApiHandlerRow>& mmiSettingsHandlers();     // module settings and the like
const std::vector<ApiHandlerRow>& mmiInformationHandlers();  // device information, name, battery, MMI state
const std::vector<ApiHandlerRow>& mmiFeatureHandlers();      // sealing, smart switch, factory reset, environment detection
const std::vector<ApiHandlerRow>& mmiAncHandlers();          // noise cancellation, audio feature capability
const std::vector<ApiHandlerRow>& mmiGestureHandlers();      // gestures
// ", input = <name>: <value as %f>" at level 1, as every handler logs its inputs.
void logMmiInput(const DazaruCommonControl& control, const char* name, double value);

// ", variable = gIsPartnerExisting: <flag>", as the getters of both earbuds' data log it.
void logMmiPartnerFlag(const DazaruCommonControl& control);

// Every row the MMI control serves: the families one after the other.
const std::vector<ApiHandlerRow>& mmiApiHandlers();

// Device information and settings: serves API ids 7-17, 19-33, 36-40, 48 and 50-52 once their handlers exist.
class DazaruMmiControl : public DazaruCommonControl {
public:
    DazaruMmiControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruMmiControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    bool execApi(ApiInfo info) override;
};
