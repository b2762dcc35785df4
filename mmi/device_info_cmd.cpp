#include "mmi/device_info_cmd.h"

#include <memory>

#include "engine/answer_reader.h"
#include "mmi/mmi_task.h"

namespace {
constexpr size_t kNvKeyOffset = 7;
constexpr size_t kAddressOffset = 21;
constexpr size_t kAddressLength = 6;
constexpr size_t kRoleOffset = 7;
constexpr size_t kTextLengthOffset = 8;
}  // namespace

DeviceInfoNvReadCmd::DeviceInfoNvReadCmd(uint16_t handle, const DeviceInfoNvRow& row)
    : NvReadPacket(handle), mForm(row.form) {
    mVoveCmdId = kNvReadCmdId;
    mMinRespLength = row.minRespLength;
    mName = mmiName(row.className, handle);
    mNvKey = row.oldKey == row.newKey ? row.oldKey : queries::nvKeyByKvfs(queries::handleKvfsVersion(handle), row.oldKey, row.newKey);
}

bool DeviceInfoNvReadCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame) || !answerWordIs(*this, kNvKeyOffset, mNvKey, "check nv id fail!"))
        return false;
    AnswerReader answer(*this);
    std::vector<uint8_t> data;
    if (!checkNvAnswerLength(*this, &data)) return false;
    if (data.empty()) return true;
    // The address is bytes 10-15 of the data, whatever length the device stated.
    if (mForm == NvRecordForm::Address && !answer.bytes(kAddressOffset, kAddressLength, data)) return false;
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = std::move(data);
    addResult(std::move(record));
    return true;
}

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
    if (!AnswerReader(*this).lengthPrefixed8(kTextLengthOffset, text)) return false;
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = std::move(text);
    addResult(std::move(record));
    return true;
}
