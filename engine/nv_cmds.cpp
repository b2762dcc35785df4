#include "engine/nv_cmds.h"

#include "engine/answer_reader.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {
constexpr uint32_t kNvWriteMinLength = 9;
constexpr size_t kKeyOffset = 7;
}  // namespace

NvWriteCmd::NvWriteCmd(uint16_t handle, const NvWriteRow& row) : BaseVovePacket(handle), mRow(row) {
    mVoveCmdId = kNvWriteCmdId;
    mMinRespLength = kNvWriteMinLength;
    mName = nameWithHandle(row.name, handle);
}

void NvWriteCmd::genPacket(std::vector<uint8_t>& out) {
    mKey = mRow.key(*this);
    std::vector<uint8_t> data = mRow.data(*this);
    mPayload = mKey;
    mPayload.insert(mPayload.end(), data.begin(), data.end());
    genRawVovePacket(out);
}

bool NvWriteCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame)) return false;
    if (!mRow.checksKey) return true;
    AnswerReader answer(*this);
    std::vector<uint8_t> key;
    if (!answer.bytes(kKeyOffset, 2, key)) return false;
    if (key == mKey) return true;
    LogSinkRegistry::logStep(mHandle, mName, "check nv id fail!");
    return false;
}

std::vector<uint8_t> nvWriteOwnData(const NvWriteCmd& cmd) { return cmd.mData; }

std::vector<uint8_t> nvWriteOwnKey(const NvWriteCmd& cmd) { return cmd.mKey; }
