#include "mmi/device_info_cmd.h"

#include <memory>

#include "libLinker/common/log_sink_registry.h"
#include "mmi/mmi_task.h"

namespace {
constexpr int32_t kResultCodeTooShort = 34;
constexpr size_t kNvKeyOffset = 7;
constexpr size_t kAddressOffset = 21;
constexpr size_t kAddressLength = 6;
constexpr size_t kRoleOffset = 7;
constexpr size_t kTextLengthOffset = 8;
constexpr size_t kTextOffset = 9;
}  // namespace

DeviceInfoNvReadCmd::DeviceInfoNvReadCmd(uint16_t handle, const DeviceInfoNvRow& row)
    : NvReadPacket(handle), mForm(row.form) {
    mVoveCmdId = kNvReadCmdId;
    mMinRespLength = row.minRespLength;
    mName = mmiName(row.className, handle);
    mNvKey = row.oldKey == row.newKey ? row.oldKey : queries::nvKeyByKvfs(queries::handleKvfsVersion(handle), row.oldKey, row.newKey);
}

bool DeviceInfoNvReadCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame)) return false;
    if (mPureResp.size() < kNvKeyOffset + 2) {
        mResultCode = kResultCodeTooShort;
        return false;
    }
    const uint16_t key = static_cast<uint16_t>(mPureResp[kNvKeyOffset] | mPureResp[kNvKeyOffset + 1] << 8);
    if (key != mNvKey) {
        LogSinkRegistry::logStep(mHandle, mName, "check nv id fail!");
        return false;
    }
    std::vector<uint8_t> data;
    if (!checkNvAnswerLength(*this, &data)) return false;
    if (data.empty()) return true;
    auto record = std::make_shared<VoveBaseResult>();
    if (mForm == NvRecordForm::Address) {
        // Bytes 10-15 of the data, whatever length the device stated.
        if (mPureResp.size() < kAddressOffset + kAddressLength) {
            mResultCode = kResultCodeTooShort;
            return false;
        }
        const auto begin = mPureResp.begin() + static_cast<std::ptrdiff_t>(kAddressOffset);
        record->mData.assign(begin, begin + static_cast<std::ptrdiff_t>(kAddressLength));
    } else {
        record->mData = std::move(data);
    }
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
    if (!BaseVovePacket::respParser(frame)) return false;
    if (mPureResp.size() <= kRoleOffset) {
        mResultCode = kResultCodeTooShort;
        return false;
    }
    if (mPureResp[kRoleOffset] != mRole) {
        LogSinkRegistry::logStep(mHandle, mName, "check role fail!");
        return false;
    }
    return true;
}

GetFwVersionCmd::GetFwVersionCmd(uint16_t handle, uint8_t role)
    : RoleQueryCmd(handle, role, kFwVersionCmdId, 9, "GetFwVersionCmd") {}

bool GetFwVersionCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!checkRoleAnswer(frame)) return false;
    if (mPureResp.size() <= kTextLengthOffset) {
        mResultCode = kResultCodeTooShort;
        return false;
    }
    const size_t n = mPureResp[kTextLengthOffset];
    if (n > mPureResp.size() - kTextOffset) {
        mResultCode = kResultCodeTooShort;
        return false;
    }
    auto record = std::make_shared<VoveBaseResult>();
    const auto begin = mPureResp.begin() + static_cast<std::ptrdiff_t>(kTextOffset);
    record->mData.assign(begin, begin + static_cast<std::ptrdiff_t>(n));
    addResult(std::move(record));
    return true;
}
