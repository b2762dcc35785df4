// The keyboard/mouse control's handlers, one row per API id.
#include <string>
#include <vector>

#include "engine/api_record.h"
#include "keyboard_mouse/kbm_settings.h"
#include "keyboard_mouse/ru9275_control.h"

namespace {

// ", input = <label><value>" at level 1.
void logInput(const DazaruCommonControl& control, const char* label, const std::string& value) {
    logControlLine(control, std::string(", input = ") + label + value, 1);
}

bool doSetReportRate(DazaruCommonControl& control, const ApiInfo& info) {
    const uint8_t target = apiParamToU8(info.param1);
    const uint16_t rate = apiParamToU16(info.param2);
    logInput(control, "Report Rate: ", std::to_string(rate));
    return queueReportingTask<RU9275SetReportRateTask>(control, KbmValues{rate, target, 0});
}

bool doGetReportRate(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<RU9275GetReportRateTask>(control);
}

}  // namespace

const std::vector<ApiHandlerRow>& ru9275ApiHandlers() {
    // clang-format off
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::RU9275_SET_REPORTRATE, "DoSetReportRate", "step", &doSetReportRate},
        {ApiId::RU9275_GET_REPORTRATE, "DoGetReportRate", "step", &doGetReportRate},
    };
    // clang-format on
    return rows;
}
