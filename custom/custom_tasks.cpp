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
    mCmd = appendCustomCmd<VoveReadNV>(*this, "CustomReadNVTask", mRouteType,
                                       [this](VoveReadNV& cmd) { cmd.mNvKey = mNvId; });
}

std::shared_ptr<BaseMessage> CustomReadNVTask::getResult() { return bytesResult(*this, resultOf(mCmd)); }

CustomWriteNVTask::CustomWriteNVTask(uint16_t handle) : DazaruBaseTask(handle, kCustomWriteNVTaskRow) {}

void CustomWriteNVTask::genTaskCmdList() {
    mCmd = appendCustomCmd<VoveWriteNv>(*this, "CustomWriteNVTask", mRouteType, [this](VoveWriteNv& cmd) {
        cmd.mNvKey = mNvId;
        cmd.mData = mData;
    });
}

std::shared_ptr<BaseMessage> CustomWriteNVTask::getResult() { return makeResult(); }

CustomVoveTask::CustomVoveTask(uint16_t handle) : DazaruBaseTask(handle, kCustomVoveTaskRow) {}

void CustomVoveTask::genTaskCmdList() {
    mCmd = appendCustomCmd<VoveCustomVove>(*this, mName, mRouteType, [this](VoveCustomVove& cmd) {
        cmd.mExpectedType = mExpectedType;
        cmd.mHostFrame = mHostFrame;
    });
}

std::shared_ptr<BaseMessage> CustomVoveTask::getResult() { return bytesResult(*this, resultOf(mCmd)); }
