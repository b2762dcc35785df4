#include "engine/row_cmd.h"

#include <memory>
#include <string>

#include "engine/answer_reader.h"
#include "engine/common_queries.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr size_t kNvKeyOffset = 7;
constexpr size_t kNvLengthOffset = 9;
constexpr size_t kNvValueOffset = 11;

}  // namespace

void keepAnswerBytes(BaseVovePacket& packet, std::vector<uint8_t> data) {
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = std::move(data);
    packet.addResult(record);
}

NvReadPacket::NvReadPacket(uint16_t handle) : BaseVovePacket(handle) {
    mVoveCmdId = kNvReadCmdId;
    mMinRespLength = kNvValueOffset;
}

void NvReadPacket::genReadNvPacket(std::vector<uint8_t>& out) {
    mPayload = {static_cast<uint8_t>(mNvKey & 0xFF), static_cast<uint8_t>(mNvKey >> 8), 0xE8, 0x03};
    genRawVovePacket(out);
}

bool NvReadPacket::keepNvValue() {
    AnswerReader answer(*this);
    uint16_t key = 0;
    uint16_t n = 0;
    // The whole header first: a short answer is short before its key is wrong.
    if (!answer.holds(kNvValueOffset) || !answer.u16le(kNvKeyOffset, key) || !answer.u16le(kNvLengthOffset, n))
        return false;
    if (key != mNvKey) {
        LogSinkRegistry::logStep(mHandle, mName, "check nv id fail!");
        return false;
    }
    if (n == 0) return false;
    // The length comes from the device; never copy past what arrived.
    std::vector<uint8_t> value;
    if (!answer.bytes(kNvValueOffset, n, value)) {
        LogSinkRegistry::log(mHandle, 0,
                             "tag = " + mName + ", step = respParser(), message = nv data length " +
                                 std::to_string(n) + " exceeds the answer of " + std::to_string(answer.size()) +
                                 " bytes");
        return false;
    }
    keepAnswerBytes(*this, std::move(value));
    return true;
}

void applyCmdRow(BaseVovePacket& packet, const CmdRow& row) {
    packet.mName = nameWithHandle(row.name, packet.mHandle);
    packet.mVoveCmdId = row.cmdId;
    packet.mRespType = row.respType;
    packet.mMinRespLength = row.minRespLength;
    if (row.statusIndex == kNoStatusByte) {
        packet.mNoStatusByte = true;
    } else {
        packet.mNoStatusByte = false;
        packet.mStatusIndex = static_cast<uint32_t>(row.statusIndex);
    }
    packet.mTimeout = row.timeout;
    packet.mMaxRetry = row.maxRetry;
    packet.mResultType = row.resultType;
    if (row.payload != CmdPayload::NvRead) return;
    auto& nv = static_cast<NvReadPacket&>(packet);
    nv.mNvKey = row.nvKey == row.newerNvKey
                    ? row.nvKey
                    : queries::nvKeyByKvfs(queries::handleKvfsVersion(packet.mHandle, packet.mName,
                                                                      std::string(row.name) + "()"),
                                           row.nvKey, row.newerNvKey);
}

bool keepCmdRecord(BaseVovePacket& packet, const CmdRow& row) {
    AnswerReader answer(packet);
    uint8_t value = 0;
    std::vector<uint8_t> data;
    switch (row.record) {
    case CmdRecord::None:
        return true;
    case CmdRecord::ByteAt6:
        if (!answer.u8(6, value)) return false;
        keepAnswerBytes(packet, {value});
        return true;
    case CmdRecord::ByteAt7:
        if (!answer.u8(7, value)) {
            LogSinkRegistry::log(packet.mHandle, 0, "tag = " + packet.mName +
                                                        ", step = respParser(), message = no value byte in the answer");
            return false;
        }
        keepAnswerBytes(packet, {value});
        return true;
    case CmdRecord::From6:
    case CmdRecord::From7:
        if (!answer.bytesFrom(row.record == CmdRecord::From6 ? 6 : 7, data)) return false;
        keepAnswerBytes(packet, std::move(data));
        return true;
    case CmdRecord::Own:
        return false;  // the template asks the packet itself
    case CmdRecord::NvValue:
        return static_cast<NvReadPacket&>(packet).keepNvValue();
    }
    return false;
}
