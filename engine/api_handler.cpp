#include "engine/api_handler.h"

#include <cstdio>

#include "engine/codes.h"
#include "engine/result.h"
#include "libLinker/common/log_sink_registry.h"

void logControlLine(const DazaruCommonControl& control, const std::string& text, int level) {
    LogSinkRegistry::log(control.mHandle, level, "tag = " + control.mTag + text);
}

bool runApiHandlers(DazaruCommonControl& control, const std::vector<ApiHandlerRow>& rows, const ApiInfo& info) {
    logControlLine(control, ", step = execApi");
    for (const ApiHandlerRow& row : rows) {
        if (apiIdValue(row.apiId) != info.apiId) continue;
        if (row.endWord != nullptr) logControlLine(control, std::string(", step = ") + row.name + "-begin");
        if (info.data.size() < row.blockSize) {
            logControlLine(control,
                           std::string(", step = ") + row.name + ", warning = parameter block of " +
                               std::to_string(info.data.size()) + " bytes, " + std::to_string(row.blockSize) +
                               " expected",
                           0);
            return false;
        }
        if (row.endWord == nullptr) {
            row.run(control, info);
            return true;
        }
        if (row.run(control, info))
            logControlLine(control, std::string(", ") + row.endWord + " = " + row.name + "-end");
        return true;
    }
    logControlLine(control, ", warning = unknown Api", 0);
    return false;
}

bool rejectRequest(DazaruCommonControl& control, const std::string& step, const std::string& warning, int32_t type,
                   const std::string& message) {
    logControlLine(control, ", step = " + step + ", warning = " + warning, 0);
    BaseMessage record;
    record.type = type;
    record.status = EngineStatus::Cancel;
    std::snprintf(record.message, sizeof record.message, "%s", message.c_str());
    control.updateResult(record);
    return false;
}
