#include "keyboard_mouse/ru9275_control.h"

#include "engine/api_ids.h"
#include "engine/hex_util.h"

namespace {

constexpr uint32_t kReportRateTimerMs = 1000;
constexpr uint32_t kTimerMs = 2000;

// The report-rate write's response timer ticks faster: set for the handler's run only.
class ReportRateTimerPeriod {
public:
    explicit ReportRateTimerPeriod(DazaruCommonControl& control) : control_(control) {
        control_.mRspTimerInterval = kReportRateTimerMs;
    }
    ~ReportRateTimerPeriod() { control_.mRspTimerInterval = kTimerMs; }
    ReportRateTimerPeriod(const ReportRateTimerPeriod&) = delete;
    ReportRateTimerPeriod& operator=(const ReportRateTimerPeriod&) = delete;

private:
    DazaruCommonControl& control_;
};

}  // namespace

const std::vector<ApiHandlerRow>& ru9275ApiHandlers() {
    static const std::vector<ApiHandlerRow> rows = [] {
        std::vector<ApiHandlerRow> all;
        for (const auto* family : {&kbmSettingsHandlers(), &keyRemapHandlers(), &chipHandlers()})
            all.insert(all.end(), family->begin(), family->end());
        return all;
    }();
    return rows;
}

DazaruRU9275Control::DazaruRU9275Control(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::RU9275);
    mTag = "DazaruRU9275Control(" + uint16ToHex(handle, false) + ")";
}

DazaruRU9275Control::~DazaruRU9275Control() = default;

bool DazaruRU9275Control::execApi(ApiInfo info) {
    if (info.apiId == apiIdValue(ApiId::RU9275_SET_REPORTRATE)) {
        ReportRateTimerPeriod period(*this);
        return runApiHandlers(*this, ru9275ApiHandlers(), info);
    }
    return runApiHandlers(*this, ru9275ApiHandlers(), info);
}
