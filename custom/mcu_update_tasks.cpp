#include "custom/mcu_update_tasks.h"

#include <cstdio>
#include <string>

#include "engine/answer_reader.h"
#include "engine/codes.h"
#include "engine/common_queries.h"
#include "engine/fota_data.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

uint32_t targetRoute(uint16_t handle) {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(handle);
    return fota ? fota->mCmdRecipient.load() : 0;
}

}  // namespace

void McuCommitPacket::genOwnPacket(std::vector<uint8_t>& out) {
    mPayload = {mConfirmation, mConfirmation};
    genRawVovePacket(out);
}

void McuStatePacket::genOwnPacket(std::vector<uint8_t>& out) {
    mPayload = {0x00, 0x00};
    genRawVovePacket(out);
}

bool McuStatePacket::keepOwnRecord() {
    uint8_t state = 0;
    if (!AnswerReader(*this).u8(6, state)) return false;
    if (state > 1) {
        // Neither done nor updating: a failed answer, resent like one.
        LogSinkRegistry::logStep(mHandle, mName, "check pure resp status fail!");
        mCmdStatus = false;
        mResultCode = ResultCode::ErrorStatus;
        return false;
    }
    keepAnswerBytes(*this, {state});
    return true;
}

// ---- commit ----

McuFwCommitTask::McuFwCommitTask(uint16_t handle) : DazaruBaseTask(handle, kMcuFwCommitTaskRow) {}

McuFwCommitTask::~McuFwCommitTask() = default;

void McuFwCommitTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto commit = std::make_shared<VoveMcuFwCommit>(handle);
    commit->mCmdRecipient = targetRoute(handle);
    commit->mConfirmation = mConfirmation;
    std::vector<uint8_t> frame;
    commit->genPacket(frame);
    mTaskCmdList.push_back(commit);
}

std::shared_ptr<BaseMessage> McuFwCommitTask::getResult() {
    auto record = makeResult();
    std::snprintf(record->message, sizeof record->message, "%s", "Commit Ok");
    if (mOnCommitted) mOnCommitted();
    return record;
}

// ---- state ----

CheckMcuUpdateState::CheckMcuUpdateState(uint16_t handle) : DazaruBaseTask(handle, kCheckMcuUpdateStateRow) {}

CheckMcuUpdateState::~CheckMcuUpdateState() = default;

void CheckMcuUpdateState::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    mCmd = std::make_shared<VoveMcuUpdateState>(handle);
    mCmd->mName = "GetMcuUpdateState(" + queries::handleText(handle) + ")";
    mCmd->mCmdRecipient = targetRoute(handle);
    std::vector<uint8_t> frame;
    mCmd->genPacket(frame);
    mTaskCmdList.push_back(mCmd);
}

std::shared_ptr<BaseMessage> CheckMcuUpdateState::getResult() {
    const uint8_t state = queries::firstByte(queries::recordOrWarn(*this, mCmd));
    auto record = makeResult();
    std::snprintf(record->message, sizeof record->message, "%s", std::to_string(state).c_str());
    if (mOnState) mOnState(state);
    return record;
}
