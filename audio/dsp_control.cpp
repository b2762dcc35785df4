/*
 * Routes the API requests of the DSP control to tasks through a handler table. execApi hands each
 * request to runApiHandlers together with the table, which joins two balance handlers with the
 * module-setting rows for this control kind.
 */
#include "audio/dsp_control.h"

#include "audio/game_chat_tasks.h"
#include "engine/hex_util.h"
#include "mmi/mmi_control.h"

namespace {

// The request's ApiInfo is not used, so nothing in it reaches the task from here.
bool doGetBalance(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<GetGameChatBalanceSettingsTask>(control);
}

bool doSetBalance(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<SetGameChatBalanceSettingsTask>(control);
}

}  // namespace

const std::vector<ApiHandlerRow>& dspApiHandlers() {
    // Built once, on first use, and kept until the process ends, so the returned reference stays
    // valid. The balance rows come first and the module rows follow in their own order.
    static const std::vector<ApiHandlerRow> rows = [] {
        std::vector<ApiHandlerRow> all = {
            {ApiId::GET_GAME_CHAT_BALANCE_SETTINGS, "DoGetGetGameChatBalanceSettings", "step", doGetBalance},
            {ApiId::SET_GAME_CHAT_BALANCE_SETTINGS, "DoSetGetGameChatBalanceSettings", "step", doSetBalance},
        };
        const std::vector<ApiHandlerRow> modules = moduleSettingHandlers(ControlKind::Dsp);
        all.insert(all.end(), modules.begin(), modules.end());
        return all;
    }();
    return rows;
}

DazaruDspControl::DazaruDspControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::Dsp);
    mTag = "DazaruDspControl(" + uint16ToHex(handle, false) + ")";
}

DazaruDspControl::~DazaruDspControl() = default;

// Claims no frame as an indication, whatever its content.
bool DazaruDspControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

bool DazaruDspControl::execApi(ApiInfo info) { return runApiHandlers(*this, dspApiHandlers(), info); }
