/*
 * Sets up the MMI control and routes its API requests. execApi() passes each one to
 * runApiHandlers() with a single table, which mmiApiHandlers() joins from five families; the log
 * helpers serve the handlers in those families.
 */
#include "mmi/mmi_control.h"

#include <cstdio>

#include "engine/hex_util.h"
#include "mmi/mmi_task.h"

DazaruMmiControl::DazaruMmiControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::Mmi);
    mTag = "DazaruMmiControl(" + uint16ToHex(handle, false) + ")";
}

DazaruMmiControl::~DazaruMmiControl() = default;

bool DazaruMmiControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

void logMmiInput(const DazaruCommonControl& control, const char* name, double value) {
    char text[400];
    // %f can print over 300 digits for a very large double, hence the wide buffer; snprintf cuts
    // off what does not fit.
    std::snprintf(text, sizeof text, ", input = %s: %f", name, value);
    logControlLine(control, text, 1);
}

void logMmiPartnerFlag(const DazaruCommonControl& control) {
    logControlLine(control, ", variable = gIsPartnerExisting: " +
                                std::to_string(readMmiDeviceFields(control.mHandle).partnerExisting));
}

const std::vector<ApiHandlerRow>& mmiApiHandlers() {
    // Joined on the first call and kept, so the returned reference stays valid. Later calls do not
    // look at the families again.
    static const std::vector<ApiHandlerRow> rows = [] {
        std::vector<ApiHandlerRow> all;
        for (const std::vector<ApiHandlerRow>* family :
             {&mmiSettingsHandlers(), &mmiInformationHandlers(), &mmiFeatureHandlers(), &mmiAncHandlers(),
              &mmiGestureHandlers()})
            all.insert(all.end(), family->begin(), family->end());
        return all;
    }();
    return rows;
}

bool DazaruMmiControl::execApi(ApiInfo info) { return runApiHandlers(*this, mmiApiHandlers(), info); }
