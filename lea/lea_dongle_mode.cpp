/*
 * Reads and writes two one-byte settings of the dongle, its dongle mode and its LE stream mode.
 * Each task's genTaskCmdList appends one command and has its frame built at once, so a value to
 * write must be on the task beforehand. The read tasks keep that command in mCmd, and getResult
 * later takes the first byte of its record; the write tasks report without looking at the answer's
 * data. The dongle-mode read also updates the device's mIsDongleLinkMode.
 */
#include "lea/lea_dongle_mode.h"

#include "engine/answer_reader.h"
#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

// The config id fills bytes 7 and 8, low byte first, so the mode follows at 9: config 18 with mode
// 12 arrives as 12 00 0C in hex.
constexpr size_t kConfigOffset = 7;
constexpr size_t kModeOffset = 9;

uint16_t handleOf(const DazaruBaseTask& task) { return static_cast<uint16_t>(task.mHandle); }

}  // namespace

VoveGetDongleMode::VoveGetDongleMode(uint16_t handle) : LeaDongleCmd(handle, kVoveGetDongleModeRow) {}

void VoveGetDongleMode::genPacket(std::vector<uint8_t>& out) { genOneWordPacket(*this, mConfig, out); }

bool VoveGetDongleMode::respParser(const std::vector<uint8_t>& frame) {
    if (!LeaDongleCmd::respParser(frame)) return false;
    AnswerReader answer(*this);
    uint16_t config = 0;
    uint8_t mode = 0;
    // The minimum answer covers both reads.
    if (!answer.u16le(kConfigOffset, config) || !answer.u8(kModeOffset, mode)) return false;
    // The setting commands carry a config id, so byte 9 means the dongle mode only when the answer
    // names config 18. Without this test another setting's value could be kept as the mode.
    if (config != mConfig) {
        LogSinkRegistry::logStep(mHandle, mName, "check config type fail!");
        return false;
    }
    keep({mode});
    return true;
}

VoveSetDongleMode::VoveSetDongleMode(uint16_t handle) : LeaDongleCmd(handle, kVoveSetDongleModeRow) {}

void VoveSetDongleMode::genPacket(std::vector<uint8_t>& out) { genWordAndBytePacket(*this, mConfig, mValue, out); }

SetLeaDongleStreamModeCmd::SetLeaDongleStreamModeCmd(uint16_t handle, uint8_t mode)
    : BaseVovePacket(handle), mMode(mode) {
    mName = nameWithHandle("SetLeaDongleStreamModeCmd", handle);
    mVoveCmdId = kSetLeaStreamModeCmdId;
    mCmdRecipient = 0;
}

void SetLeaDongleStreamModeCmd::genPacket(std::vector<uint8_t>& out) {
    // genRawVovePacket is handed only the output, so the mode must be in mPayload before the call.
    mPayload = {mMode};
    genRawVovePacket(out);
}

GetDongleModeTask::GetDongleModeTask(uint16_t handle) : DazaruBaseTask(handle, kGetDongleModeTaskRow) {}

void GetDongleModeTask::genTaskCmdList() {
    // Clearing first leaves one fresh command, not two, if the list is built again.
    mTaskCmdList.clear();
    mCmd = appendLeaCmd(*this, std::make_shared<VoveGetDongleMode>(handleOf(*this)));
}

std::shared_ptr<BaseMessage> GetDongleModeTask::getResult() {
    const VoveBaseResult* record = resultOf(mCmd);
    const uint8_t mode = queries::firstByte(record);
    // Without a record the device keeps its earlier flag, though a result is still made.
    if (record) {
        if (const std::shared_ptr<DeviceState> device = queries::deviceOf(handleOf(*this), mName, "getResult()"))
            device->mIsDongleLinkMode = mode == kDongleLinkMode ? 1 : 0;
    }
    return makeResult(mode);
}

SetDongleModeTask::SetDongleModeTask(uint16_t handle) : DazaruBaseTask(handle, kSetDongleModeTaskRow) {}

void SetDongleModeTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = std::make_shared<VoveSetDongleMode>(handleOf(*this));
    // Must come before appendLeaCmd, which builds the frame; set afterwards, the frame would carry
    // the default 0.
    cmd->mValue = mMode;
    appendLeaCmd(*this, std::move(cmd));
}

std::shared_ptr<BaseMessage> SetDongleModeTask::getResult() { return makeResult(); }

GetLeaDongleStreamModeTask::GetLeaDongleStreamModeTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetLeaDongleStreamModeTaskRow) {}

void GetLeaDongleStreamModeTask::genTaskCmdList() {
    mTaskCmdList.clear();
    mCmd = appendLeaCmd(*this, std::make_shared<GetLeaDongleStreamModeCmd>(handleOf(*this)));
}

std::shared_ptr<BaseMessage> GetLeaDongleStreamModeTask::getResult() {
    return makeResult(queries::firstByte(resultOf(mCmd)));
}

SetLeaDongleStreamModeTask::SetLeaDongleStreamModeTask(uint16_t handle, uint8_t mode)
    : DazaruBaseTask(handle, kSetLeaDongleStreamModeTaskRow), mMode(mode) {}

void SetLeaDongleStreamModeTask::genTaskCmdList() {
    mTaskCmdList.clear();
    appendLeaCmd(*this, std::make_shared<SetLeaDongleStreamModeCmd>(handleOf(*this), mMode));
}

std::shared_ptr<BaseMessage> SetLeaDongleStreamModeTask::getResult() { return makeResult(mMode); }
