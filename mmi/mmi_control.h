#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"

class DazaruMmiControl;

// One API id the MMI control serves: its handler and the names of its log lines.
struct MmiApiEntry {
    int apiId;
    const char* handlerName;  // "DoGetBatteryInfo": begin and end lines use it
    // False when the handler rejected the request (it has reported that already).
    bool (*run)(DazaruMmiControl& control, const ApiInfo& info);
};

// The handler tables, one per family of features; execApi looks an id up in each in turn.
const std::vector<MmiApiEntry>& mmiSettingsHandlers();     // module settings and the like
const std::vector<MmiApiEntry>& mmiInformationHandlers();  // device information, name, battery, MMI state

// Device information and settings: serves API ids 7-17, 19-33, 36-40, 48 and 50-52 once their handlers exist.
class DazaruMmiControl : public DazaruCommonControl {
public:
    DazaruMmiControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruMmiControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    bool execApi(ApiInfo info) override;

    // Writes "tag = <tag><text>" at the given level for this control's handle.
    void logLine(const std::string& text, int level = 2) const;
};
