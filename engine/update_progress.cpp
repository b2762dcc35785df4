#include "engine/update_progress.h"

#include <algorithm>
#include <cstdio>

#include "engine/codes.h"

std::optional<uint32_t> progressPercent(int32_t base, int32_t span, int64_t part, int64_t whole, bool divideFirst) {
    if (whole == 0) return std::nullopt;
    const float p = static_cast<float>(std::max<int64_t>(part, 0));
    const float w = static_cast<float>(whole);
    const float b = static_cast<float>(base);
    const float s = static_cast<float>(span);
    const float value = divideFirst ? p / w * s + b : b + s * p / w;
    // In range before the conversion: a float beyond the target type has no defined value.
    return static_cast<uint32_t>(std::clamp(value, 0.0f, 100.0f));
}

BaseMessage progressRecord(const std::string& text) {
    BaseMessage record;
    record.type = FotaResultType::Progress;
    record.status = EngineStatus::Notify;
    std::snprintf(record.message, sizeof record.message, "%s", text.c_str());
    return record;
}
