#include "mmi/mmi_control.h"

#include "engine/hex_util.h"

DazaruMmiControl::DazaruMmiControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::Mmi);
    mTag = "DazaruMmiControl(" + uint16ToHex(handle, false) + ")";
}

DazaruMmiControl::~DazaruMmiControl() = default;

bool DazaruMmiControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

const std::vector<ApiHandlerRow>& mmiApiHandlers() {
    static const std::vector<ApiHandlerRow> rows = [] {
        std::vector<ApiHandlerRow> all = mmiSettingsHandlers();
        const std::vector<ApiHandlerRow>& information = mmiInformationHandlers();
        all.insert(all.end(), information.begin(), information.end());
        return all;
    }();
    return rows;
}

bool DazaruMmiControl::execApi(ApiInfo info) { return runApiHandlers(*this, mmiApiHandlers(), info); }
