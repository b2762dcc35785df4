#include "custom/custom_tasks.h"

#include <algorithm>

std::shared_ptr<BaseMessage> bytesResult(const DazaruBaseTask& task, const VoveBaseResult* record) {
    if (!record) return task.makeResult();
    const std::vector<uint8_t>& bytes = record->mData;
    auto result = task.makeResult(static_cast<double>(bytes.size()));
    // Binary: the message may be full to its last byte.
    std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof result->message), result->message);
    return result;
}

CustomReadNVTask::CustomReadNVTask(uint16_t handle) : DazaruBaseTask(handle, kCustomReadNVTaskRow) {}

void CustomReadNVTask::genTaskCmdList() {
    mCmd = appendTaskCmd<VoveReadNV>(*this, mRouteType, [this](VoveReadNV& cmd) {
        cmd.mName = "CustomReadNVTask";
        cmd.mNvKey = mNvId;
    });
}

std::shared_ptr<BaseMessage> CustomReadNVTask::getResult() { return bytesResult(*this, resultOf(mCmd)); }

CustomWriteNVTask::CustomWriteNVTask(uint16_t handle) : DazaruBaseTask(handle, kCustomWriteNVTaskRow) {}

void CustomWriteNVTask::genTaskCmdList() {
    mCmd = appendTaskCmd<VoveWriteNv>(*this, mRouteType, [this](VoveWriteNv& cmd) {
        cmd.mName = "CustomWriteNVTask";
        cmd.mKey = {static_cast<uint8_t>(mNvId & 0xFF), static_cast<uint8_t>(mNvId >> 8)};
        cmd.mData = mData;
    });
}

std::shared_ptr<BaseMessage> CustomWriteNVTask::getResult() { return makeResult(); }

CustomVoveTask::CustomVoveTask(uint16_t handle) : DazaruBaseTask(handle, kCustomVoveTaskRow) {}

void CustomVoveTask::genTaskCmdList() {
    mCmd = appendTaskCmd<VoveCustomVove>(*this, mRouteType, [this](VoveCustomVove& cmd) {
        cmd.mName = mName;
        cmd.mExpectedType = mExpectedType;
        cmd.mHostFrame = mHostFrame;
    });
}

std::shared_ptr<BaseMessage> CustomVoveTask::getResult() { return bytesResult(*this, resultOf(mCmd)); }
