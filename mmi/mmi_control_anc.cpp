/*
 * Serves the two read requests for noise cancellation and audio feature capability by queueing a
 * reporting task for each. Neither uses the request's parameters, so nothing is refused here; only
 * the noise-cancellation handler logs the partner flag first.
 */
#include <vector>

#include "mmi/anc_task.h"
#include "mmi/mmi_control.h"

// Handlers of the noise-cancellation and audio feature capability requests.
namespace {

bool doGetAncSettings(DazaruCommonControl& control, const ApiInfo&) {
    logMmiPartnerFlag(control);
    return queueReportingTask<GetAncSettingsTask>(control);
}

bool doGetAudioFeatureCapability(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<GetAudioFeatureCapabilityTask>(control);
}

}  // namespace

const std::vector<ApiHandlerRow>& mmiAncHandlers() {
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::GET_ANC_SETTINGS, "DoGetAncSettings", "step", &doGetAncSettings},
        {ApiId::GET_AUDIO_FEATURE_CAPABILITY, "DoGetAudioFeatureCapability", "step", &doGetAudioFeatureCapability},
    };
    return rows;
}
