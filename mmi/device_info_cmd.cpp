/*
 * Builds and checks the queries that ask the agent about one side. The role sent in the payload
 * must come back in the answer, which ties each answer to its side. Derived commands call
 * checkRoleAnswer before they read their own data.
 */
#include "mmi/device_info_cmd.h"

#include <memory>

#include "engine/answer_reader.h"
#include "mmi/mmi_task.h"

namespace {
constexpr size_t kRoleOffset = 7;
constexpr size_t kTextLengthOffset = 8;
}  // namespace

void genOneBytePacket(BaseVovePacket& packet, uint8_t byte, std::vector<uint8_t>& out) {
    packet.mPayload.assign(1, byte);
    packet.genRawVovePacket(out);
}

RoleQueryCmd::RoleQueryCmd(uint16_t handle, uint8_t role, uint16_t cmdId, uint32_t minRespLength,
                           const char* className)
    : BaseVovePacket(handle), mRole(role) {
    mVoveCmdId = cmdId;
    mRespType = 0x5D;
    mMinRespLength = minRespLength;
    mName = mmiName(className, handle);
}

bool RoleQueryCmd::checkRoleAnswer(const std::vector<uint8_t>& frame) {
    return BaseVovePacket::respParser(frame) && answerByteIs(*this, kRoleOffset, mRole, "check role fail!");
}

GetFwVersionCmd::GetFwVersionCmd(uint16_t handle, uint8_t role)
    : RoleQueryCmd(handle, role, kFwVersionCmdId, 9, "GetFwVersionCmd") {}

bool GetFwVersionCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!checkRoleAnswer(frame)) return false;
    std::vector<uint8_t> text;
    // The length byte may be 0, giving an empty text. Bytes 03 31 2E 32 from offset 8 give "1.2".
    if (!AnswerReader(*this).lengthPrefixed8(kTextLengthOffset, text)) return false;
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = std::move(text);
    addResult(std::move(record));
    return true;
}
