#include "lea/lea_broadcast.h"

#include <algorithm>
#include <cstring>

#include "engine/answer_reader.h"

namespace {

constexpr uint8_t kRead = 0x00;
constexpr uint8_t kWrite = 0x01;
constexpr size_t kDataOffset = 8;
constexpr uint32_t kMinAnswer = 7;
constexpr uint32_t kTimeoutMs = 2000;

LeaCmdRow cmdRow(const char* name, const LeaBroadcastRow& row) { return {name, row.cmdId, kMinAnswer, kTimeoutMs}; }

std::vector<uint8_t> presetData(const LeaBroadcastRow& row) { return std::vector<uint8_t>(row.width, 0); }

}  // namespace

LeaBroadcastReadPacket::LeaBroadcastReadPacket(uint16_t handle, const LeaBroadcastRow& row)
    : LeaDongleCmd(handle, cmdRow(row.readCmd, row)) {
    setSensitive(row.sensitive);
}

void LeaBroadcastReadPacket::genPacket(std::vector<uint8_t>& out) { build({kRead}, out); }

bool LeaBroadcastReadPacket::respParser(const std::vector<uint8_t>& frame) {
    if (!LeaDongleCmd::respParser(frame) || !echoesOperation(kRead)) return false;
    AnswerReader answer(*this);
    std::vector<uint8_t> data;
    if (!answer.bytesFrom(kDataOffset, data)) return false;
    keep(std::move(data));
    return true;
}

LeaBroadcastWritePacket::LeaBroadcastWritePacket(uint16_t handle, const LeaBroadcastRow& row)
    : LeaDongleCmd(handle, cmdRow(row.writeCmd, row)), mData(presetData(row)), mWidth(row.width) {
    setSensitive(row.sensitive);
}

void LeaBroadcastWritePacket::genPacket(std::vector<uint8_t>& out) {
    std::vector<uint8_t> payload{kWrite};
    if (mWidth == 0) {
        const size_t n = std::min(mData.size(), kLeaBroadcastDeviceMax);
        payload.push_back(static_cast<uint8_t>(n));
        payload.insert(payload.end(), mData.begin(), mData.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
        payload.resize(1 + mWidth, 0);
        std::copy_n(mData.begin(), std::min(mData.size(), mWidth), payload.begin() + 1);
    }
    build(std::move(payload), out);
}

bool LeaBroadcastWritePacket::respParser(const std::vector<uint8_t>& frame) {
    return LeaDongleCmd::respParser(frame) && echoesOperation(kWrite);
}

LeaBroadcastReadTask::LeaBroadcastReadTask(uint16_t handle, LeaBroadcastSetting setting)
    : DazaruBaseTask(handle, leaBroadcastRow(setting).readTask), mSetting(setting) {}

void LeaBroadcastReadTask::genTaskCmdList() {
    mTaskCmdList.clear();
    mCmd = appendLeaCmd(*this, std::make_shared<LeaBroadcastReadPacket>(static_cast<uint16_t>(mHandle),
                                                                     leaBroadcastRow(mSetting)));
}

std::shared_ptr<BaseMessage> LeaBroadcastReadTask::getResult() {
    auto result = makeResult();
    if (const VoveBaseResult* record = resultOf(mCmd)) {
        const size_t n = std::min(record->mData.size(), sizeof result->message - 1);
        if (n != 0) std::memcpy(result->message, record->mData.data(), n);
    }
    return result;
}

LeaBroadcastWriteTask::LeaBroadcastWriteTask(uint16_t handle, LeaBroadcastSetting setting)
    : DazaruBaseTask(handle, leaBroadcastRow(setting).writeTask), mData(presetData(leaBroadcastRow(setting))),
      mSetting(setting) {}

void LeaBroadcastWriteTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = std::make_shared<LeaBroadcastWritePacket>(static_cast<uint16_t>(mHandle), leaBroadcastRow(mSetting));
    cmd->mData = mData;
    appendLeaCmd(*this, std::move(cmd));
}

std::shared_ptr<BaseMessage> LeaBroadcastWriteTask::getResult() { return makeResult(); }
