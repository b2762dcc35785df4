#include "relay_fota/dual_cmds.h"

#include <string>

#include "engine/answer_reader.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr uint16_t kDualEraseCmdId = 0x0432;
constexpr uint32_t kDualCmdTimeout = 9000;
constexpr uint64_t kDualEraseAnswerLength = 25;

void pushLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

DualVoveDiffFlashPartitionErase::DualVoveDiffFlashPartitionErase(uint16_t handle) : BaseFotaVovePacket(handle) {
    mName = nameWithHandle("DualVoveDiffFlashPartitionErase", handle);
    mVoveCmdId = kDualEraseCmdId;
    mRespType = 0x5D;
    mTimeout = kDualCmdTimeout;
}

void DualVoveDiffFlashPartitionErase::genPacket(std::vector<uint8_t>& out) {
    mPayload = {mAgentStorageType};
    pushLe32(mPayload, mAgentLength);
    pushLe32(mPayload, mAgentAddress);
    mPayload.push_back(mPartnerStorageType);
    pushLe32(mPayload, mPartnerLength);
    pushLe32(mPayload, mPartnerAddress);
    genRawVovePacket(out);
}

bool DualVoveDiffFlashPartitionErase::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseFotaVovePacket::respParser(frame)) return false;
    AnswerReader answer(*this);
    uint32_t agent = 0;
    uint32_t partner = 0;
    if (!answer.holds(kDualEraseAnswerLength) || !answer.u32le(12, agent) || !answer.u32le(21, partner)) return false;
    auto log = [this](const std::string& text) { LogSinkRegistry::logStep(mHandle, mName, text); };
    log("agentEraseAddr: " + uint32ToLittleEndianHex(agent));
    log("partnerEraseAddr: " + uint32ToLittleEndianHex(partner));
    if (agent != mAgentAddress) {
        log("agent erase address check fail. sendAddr=" + uint32ToLittleEndianHex(mAgentAddress) +
            ", respAddr=" + uint32ToLittleEndianHex(agent));
        return false;
    }
    if (partner != mPartnerAddress) {
        log("partner erase address check fail. sendAddr=" + uint32ToLittleEndianHex(mPartnerAddress) +
            ", respAddr=" + uint32ToLittleEndianHex(partner));
        return false;
    }
    return true;
}
