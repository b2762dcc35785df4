#include "fota/update_tasks.h"

#include <cstdio>

#include "engine/codes.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

std::shared_ptr<FotaData> recordOf(int32_t handle) {
    return FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(handle));
}

// A task made without the callback its creator owes it: a fault of the creator, not the device.
void missingCallback(const DazaruBaseTask& task, const char* name) {
    LogSinkRegistry::log(task.mHandle, 0, "tag = " + task.mName + ", error = " + name + " is not set");
}

}  // namespace

bool stateWordOf(const VoveBaseResult* record, uint32_t& state) {
    if (!record || record->mData.size() < 2) return false;
    state = static_cast<uint32_t>(record->mData[0] | record->mData[1] << 8);
    return true;
}

WriteStateTask::WriteStateTask(uint16_t handle) : OneCmdTask(handle), mRouteType(OneCmdTask::routeType()) {}

CheckIntegrityTask::CheckIntegrityTask(uint16_t handle) : OneCmdTask(handle) {
    mSkipStage = 8;  // WritePartnerStateCheckIntegrity_stages, until the answer is in
}

std::shared_ptr<BaseMessage> CheckIntegrityTask::getResult() {
    mSkipStage = 12;
    return makeResult();
}

QueryStateTask::QueryStateTask(uint16_t handle) : OneCmdTask(handle) {}

QueryStateTask::~QueryStateTask() = default;

std::shared_ptr<BaseMessage> QueryStateTask::getResult() {
    uint32_t state = 0;
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (fota && stateWordOf(resultOf(mCmd), state)) fota->historyState = state;
    if (mOnStateQueried)
        mOnStateQueried();
    else
        missingCallback(*this, "mOnStateQueried");
    return makeResult();
}

FotaPingTask::FotaPingTask(uint16_t handle) : OneCmdTask(handle) {}

std::shared_ptr<BaseMessage> FotaPingTask::getResult() {
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) fota->mPingNoRespCount = 0;
    return makeResult();
}

std::shared_ptr<BaseMessage> commitAccepted(const DazaruBaseTask& task, const std::function<void()>& onCommitDone) {
    if (onCommitDone)
        onCommitDone();
    else
        missingCallback(task, "mOnCommitDone");
    return task.makeResult();
}

CancelTask::CancelTask(uint16_t handle) : OneCmdTask(handle) {}

std::shared_ptr<BaseMessage> CancelTask::getResult() {
    auto record = makeResult();
    record->status = EngineStatus::Cancel;
    std::snprintf(record->message, sizeof record->message, "%s", "Stopped unfinished FOTA stages");
    return record;
}

// ---- firmware version ----

QueryFwVersionTask::QueryFwVersionTask(uint16_t handle) : DazaruBaseTask(handle, kQueryFwVersionTaskRow) {}

QueryFwVersionTask::~QueryFwVersionTask() = default;

void QueryFwVersionTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    const uint32_t recipient = fota ? fota->mCmdRecipient.load() : 0;
    std::vector<uint8_t> frame;

    mVersionCmd = std::make_shared<VoveGetAgentClientVersion>(handle);
    mVersionCmd->mName = nameWithHandle("READ_AGENT_FW_VERSION", handle);
    mVersionCmd->mCmdRecipient = recipient;
    mVersionCmd->mRole = 0;
    mVersionCmd->genPacket(frame);
    mTaskCmdList.push_back(mVersionCmd);

    mStateCmd = std::make_shared<VoveFotaQueryState>(handle);
    mStateCmd->mName = nameWithHandle("QUERY_FOTA_STATE", handle);
    mStateCmd->mCmdRecipient = recipient;
    mStateCmd->genPacket(frame);
    mTaskCmdList.push_back(mStateCmd);
}

std::shared_ptr<BaseMessage> QueryFwVersionTask::getResult() {
    auto record = makeResult();
    if (const VoveBaseResult* version = resultOf(mVersionCmd)) {
        // As text: a zero byte ends it.
        const std::string text(version->mData.begin(), version->mData.end());
        std::snprintf(record->message, sizeof record->message, "%s", text.c_str());
    }
    uint32_t state = 0;
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (fota && stateWordOf(resultOf(mStateCmd), state)) fota->historyState = state;
    if (mOnVersionRead) mOnVersionRead();
    return record;
}
