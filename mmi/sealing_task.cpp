/*
 * Sends the mode, checks that the answer echoes it, and stores two result bytes that getResult
 * puts in order by the agent's channel.
 */
#include "mmi/sealing_task.h"

#include "engine/answer_reader.h"

namespace {
constexpr size_t kModeOffset = 7;
constexpr size_t kResultOffset = 19;
}  // namespace

void SealingPacket::genOwnPacket(std::vector<uint8_t>& out) {
    mPayload = {mMode, 0x01};
    genRawVovePacket(out);
}

bool SealingPacket::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame) || !answerByteIs(*this, kModeOffset, mMode, "check mode fail!"))
        return false;
    auto record = std::make_shared<VoveBaseResult>();
    // The bytes are read before the record is added, so a frame whose read fails leaves no record
    // behind.
    if (!AnswerReader(*this).bytes(kResultOffset, 2, record->mData)) return false;
    addResult(std::move(record));
    return true;
}

GetSealingStatusTask::GetSealingStatusTask(uint16_t handle) : DazaruBaseTask(handle, kGetSealingStatusTaskRow) {}

void GetSealingStatusTask::genTaskCmdList() {
    mTaskCmdList.clear();
    mCmd = appendAgentCmd<GetSealingStatusCmd>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)));
}

std::shared_ptr<BaseMessage> GetSealingStatusTask::getResult() {
    const VoveBaseResult* record = resultOf(mCmd);
    if (!record || record->mData.size() < 2) return makeResult();
    const double first = record->mData[0];
    const double second = record->mData[1];
    // The channel is read again here, not kept from genTaskCmdList. Bytes 3 and 5 give values 3, 5
    // on a nonzero channel and 5, 3 on channel 0.
    if (readMmiDeviceFields(static_cast<uint16_t>(mHandle)).agentChannel != 0) return makeResult(first, second);
    return makeResult(second, first);
}
