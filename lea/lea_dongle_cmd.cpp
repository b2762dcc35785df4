#include "lea/lea_dongle_cmd.h"

#include <memory>

#include "engine/codes.h"
#include "engine/answer_reader.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {
constexpr size_t kLeaEchoOffset = 7;
}  // namespace

LeaDongleCmd::LeaDongleCmd(uint16_t handle, const LeaCmdRow& row) : BaseVovePacket(handle) {
    mName = nameWithHandle(row.name, handle);
    mVoveCmdId = row.cmdId;
    mMinRespLength = row.minRespLength;
    mTimeout = row.timeout;
    mCmdRecipient = 0;
}

bool LeaDongleCmd::respParser(const std::vector<uint8_t>& frame) {
    if (BaseVovePacket::respParser(frame)) return true;
    mResultCode = ResultCode::ErrorStatus;
    return false;
}

void LeaDongleCmd::build(std::vector<uint8_t> payload, std::vector<uint8_t>& out) {
    mPayload = std::move(payload);
    genRawVovePacket(out);
}

void LeaDongleCmd::keep(std::vector<uint8_t> bytes) {
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = std::move(bytes);
    addResult(std::move(record));
}

bool LeaDongleCmd::echoesAddress(size_t at, const std::vector<uint8_t>& sent, const char* what) {
    AnswerReader answer(*this);
    std::vector<uint8_t> echoed;
    if (!answer.bytes(at, kLeaAddressLength, echoed)) return false;
    const std::string sentText = toPrefixedHex(sent);
    const std::string echoedText = toPrefixedHex(echoed);
    if (sentText == echoedText) return true;
    LogSinkRegistry::logStep(mHandle, mName,
                             std::string(what) + " sendAddr=" + sentText + ", respAddr=" + echoedText);
    return false;
}

bool LeaDongleCmd::echoesOperation(uint8_t operation) {
    AnswerReader answer(*this);
    uint8_t echo = 0;
    if (answer.u8(kLeaEchoOffset, echo) && echo == operation) return true;
    if (answer.size() > kLeaEchoOffset) mResultCode = kLeaWrongEchoResultCode;
    mCmdStatus = false;
    return false;
}
