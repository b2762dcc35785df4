#include "mmi/mmi_control.h"

#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

DazaruMmiControl::DazaruMmiControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::Mmi);
    mTag = "DazaruMmiControl(" + uint16ToHex(handle, false) + ")";
}

DazaruMmiControl::~DazaruMmiControl() = default;

bool DazaruMmiControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

void DazaruMmiControl::logLine(const std::string& text, int level) const {
    LogSinkRegistry::log(mHandle, level, "tag = " + mTag + text);
}

bool DazaruMmiControl::execApi(ApiInfo info) {
    logLine(", step = execApi");
    for (const auto* table : {&mmiSettingsHandlers(), &mmiInformationHandlers()}) {
        for (const MmiApiEntry& entry : *table) {
            if (entry.apiId != info.apiId) continue;
            logLine(std::string(", step = ") + entry.handlerName + "-begin");
            // A rejected request ends without the end line.
            if (entry.run(*this, info)) logLine(std::string(", step = ") + entry.handlerName + "-end");
            return true;
        }
    }
    logLine(", warning = unknown Api", 0);
    return false;
}
