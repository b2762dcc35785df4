#include <cstring>
#include <vector>

#include "engine/api_record.h"
#include "mmi/anc_task.h"
#include "mmi/mmi_control.h"

// Handlers of the noise-cancellation and audio feature capability requests.
namespace {

bool doGetAncSettings(DazaruCommonControl& control, const ApiInfo&) {
    logMmiPartnerFlag(control);
    return queueReportingTask<GetAncSettingsTask>(control);
}

// The host's 24-byte record: mode and parameter (u32), ANC and passthrough gain (f64).
AncSettings ancRequestOf(const std::vector<uint8_t>& block) {
    AncSettings settings;
    std::memcpy(&settings.mAncMode, block.data(), 4);
    std::memcpy(&settings.mAncParam, block.data() + 4, 4);
    std::memcpy(&settings.mAncGain, block.data() + 8, 8);
    std::memcpy(&settings.mPassThruGain, block.data() + 16, 8);
    return settings;
}

bool doSetAncSetting(DazaruCommonControl& control, const ApiInfo& info) {
    const int32_t type = kSetAncSettingsTaskRow.resultType;
    if (info.data.size() != kApiAncSettingsBlockSize) {
        return rejectRequest(control, "DoSetAncSetting", "settings are missing.", type,
                             "SetAncSettings: settings are missing.");
    }
    const AncSettings settings = ancRequestOf(info.data);
    const bool save = info.param1 == 1.0;
    logMmiInput(control, "anc_saveOrNot", info.param1);
    // A gain whose hundredths do not fit 16 bits would reach the device as another gain.
    const AncGain gain = ancGainOfMode(settings.mAncMode);
    if ((gain == AncGain::Anc && !ancGainFits(settings.mAncGain)) ||
        (gain == AncGain::PassThru && !ancGainFits(settings.mPassThruGain))) {
        return rejectRequest(control, "DoSetAncSetting", "gain out of range.", type,
                             "SetAncSettings: gain out of range.");
    }
    return queueReportingTask<SetAncSettingsTask>(control, settings, save);
}

bool doGetAudioFeatureCapability(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<GetAudioFeatureCapabilityTask>(control);
}

}  // namespace

const std::vector<ApiHandlerRow>& mmiAncHandlers() {
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::GET_ANC_SETTINGS, "DoGetAncSettings", "step", &doGetAncSettings},
        {ApiId::SET_ANC_SETTINGS, "DoSetAncSetting", "step", &doSetAncSetting},
        {ApiId::GET_AUDIO_FEATURE_CAPABILITY, "DoGetAudioFeatureCapability", "step", &doGetAudioFeatureCapability},
    };
    return rows;
}
