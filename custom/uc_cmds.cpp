#include "custom/uc_cmds.h"

#include <memory>
#include <string>

#include "engine/answer_reader.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr size_t kEchoOffset = 7;

}  // namespace

template <>
bool UcEchoPacket<UcEcho::SubId>::keepOwnRecord() {
    AnswerReader answer(*this);
    std::vector<uint8_t> kept;
    // The whole record first: a short answer is never read.
    if (!answer.bytes(kEchoOffset, 3, kept)) return false;
    LogSinkRegistry::logStep(mHandle, mName, "variable = ret_sub_id: " + std::to_string(kept[0]));
    LogSinkRegistry::logStep(mHandle, mName, "variable = sub_id: " + std::to_string(mValue));
    if (kept[0] != mValue) {
        LogSinkRegistry::logStep(mHandle, mName, "check sub id fail!");
        return false;
    }
    keepAnswerBytes(*this, std::move(kept));
    return true;
}

template <>
bool UcEchoPacket<UcEcho::TelemetryId>::keepOwnRecord() {
    AnswerReader answer(*this);
    uint8_t id = 0;
    std::vector<uint8_t> data;
    if (!answer.u8(kEchoOffset, id)) return false;
    if (id != mValue) {
        LogSinkRegistry::logStep(mHandle, mName, "check telemetry id fail!");
        return false;
    }
    if (!answer.bytesFrom(kEchoOffset + 1, data)) return false;
    keepAnswerBytes(*this, std::move(data));
    return true;
}

void SetNotificationActivationPacket::genOwnPacket(std::vector<uint8_t>& out) {
    mPayload = {mSubId, static_cast<uint8_t>(mActivationValue & 0xFF), static_cast<uint8_t>(mActivationValue >> 8)};
    genRawVovePacket(out);
}

void SetLoopbackDataPacket::genOwnPacket(std::vector<uint8_t>& out) {
    mPayload = {mFirst, static_cast<uint8_t>(mValue & 0xFF), static_cast<uint8_t>(mValue >> 8), mLast};
    genRawVovePacket(out);
}
