#include "engine/base_task.h"

#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

DazaruBaseTask::DazaruBaseTask(uint16_t handle, int taskType) : mHandle(handle), mTaskType(taskType) {}

DazaruBaseTask::~DazaruBaseTask() = default;

std::shared_ptr<BaseMessage> DazaruBaseTask::getResult() { return mResult; }

std::vector<std::shared_ptr<BaseVovePacket>> DazaruBaseTask::getTaskCmdList() { return mTaskCmdList; }

void DazaruBaseTask::genTaskCmdList() {}

bool DazaruBaseTask::isSensitiveKey(const std::string& key) const {
    for (const auto& packet : mTaskCmdList)
        if (packet && packet->isSensitive() && packet->mName == key) return true;
    return false;
}

void DazaruBaseTask::setResults(const std::string& key, const std::vector<std::shared_ptr<VoveBaseResult>>& records) {
    if (records.empty()) {
        LogSinkRegistry::logStep(mHandle, mName, "setResults=null");
        return;
    }
    // Records of a sensitive packet hold its secrets; a record has no header to show.
    const bool sensitive = isSensitiveKey(key);
    for (const auto& record : records) {
        static const std::vector<uint8_t> kNoData;
        const std::vector<uint8_t>& data = record ? record->mData : kNoData;
        LogSinkRegistry::logStep(mHandle, mName,
                                 "setResults = " + (sensitive ? redactedHex(data, 0) : toPrefixedHex(data)));
        mResultMap.emplace(key, record);
    }
}
