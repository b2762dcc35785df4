#include "engine/base_task.h"

#include "engine/codes.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

DazaruBaseTask::DazaruBaseTask(uint16_t handle, int taskType) : mHandle(handle), mTaskType(taskType) {}

DazaruBaseTask::DazaruBaseTask(uint16_t handle, const TaskRow& row)
    : mHandle(handle),
      mPriority(row.priority),
      mName(nameWithHandle(row.name, handle)),
      mTaskType(row.type),
      mResultType(row.resultType) {}

DazaruBaseTask::~DazaruBaseTask() = default;

std::shared_ptr<BaseMessage> DazaruBaseTask::getResult() { return mResult; }

std::vector<std::shared_ptr<BaseVovePacket>> DazaruBaseTask::getTaskCmdList() { return mTaskCmdList; }

void DazaruBaseTask::genTaskCmdList() {}

bool DazaruBaseTask::takeReplacedCmdList(std::vector<std::shared_ptr<BaseVovePacket>>&) { return false; }

const VoveBaseResult* DazaruBaseTask::resultOf(const BaseVovePacket& cmd) const {
    const auto it = mResultMap.find(cmd.mName);
    return it == mResultMap.end() ? nullptr : it->second.get();
}

std::shared_ptr<BaseMessage> DazaruBaseTask::makeResult(double value1, double value2) const {
    auto record = std::make_shared<BaseMessage>();
    record->type = mResultType;
    record->status = EngineStatus::Success;
    record->value1 = value1;
    record->value2 = value2;
    return record;
}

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
