#include "mmi/anc_cmd.h"

#include <memory>
#include <utility>

#include "mmi/mmi_task.h"

namespace {
constexpr size_t kSubCommandOffset = 7;
constexpr size_t kKeptOffset = 9;
}  // namespace

AncControlPacket::AncControlPacket(uint16_t handle, const AncControlRow& row, std::vector<uint8_t> args)
    : BaseVovePacket(handle), mSubCommand(row.subCommand), mArgs(std::move(args)), mKept(row.kept) {
    mVoveCmdId = kAncControlCmdId;
    mMinRespLength = row.minRespLength;
    mName = mmiName(row.name, handle);
}

void AncControlPacket::genPacket(std::vector<uint8_t>& out) {
    mPayload = {0x00, mSubCommand};
    mPayload.insert(mPayload.end(), mArgs.begin(), mArgs.end());
    genRawVovePacket(out);
}

bool AncControlPacket::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame) ||
        !answerByteIs(*this, kSubCommandOffset, mSubCommand, "check ANC id fail!"))
        return false;
    if (mKept != 0) keepAnswerBytes(*this, kKeptOffset, mKept);
    return true;
}

std::vector<uint8_t> ancNvImageOf(const NvWriteCmd& cmd) {
    const std::shared_ptr<AncData> record = AncDataMap::getInstance().getAncData(cmd.mHandle);
    return record ? record->toNvImage() : std::vector<uint8_t>(kAncNvImageSize, 0);
}
