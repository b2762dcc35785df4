/*
 * Reads the voice-assistant index through a command kept for getResult, and changes it with a
 * write followed by a reload. Only the reading task looks at its answer; the other returns a
 * result without values.
 */
#include "mmi/voice_assistant_task.h"

#include <cstdio>

#include "engine/codes.h"

GetMultiAiStatusTask::GetMultiAiStatusTask(uint16_t handle) : DazaruBaseTask(handle, kGetMultiAiStatusTaskRow) {}

void GetMultiAiStatusTask::genTaskCmdList() {
    mTaskCmdList.clear();
    mCmd = appendAgentCmd<GetVaIndexCmd>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)));
}

std::shared_ptr<BaseMessage> GetMultiAiStatusTask::getResult() {
    const VoveBaseResult* record = resultOf(mCmd);
    // A command without a record and a record without bytes end the same way; past this check
    // mData[0] exists.
    if (record == nullptr || record->mData.empty()) {
        // An index of 0 and no index at all would otherwise look alike.
        std::shared_ptr<BaseMessage> failed = makeResult();
        failed->status = EngineStatus::Fail;
        std::snprintf(failed->message, sizeof failed->message, "%s", "GetMultiAiStatus: no data.");
        return failed;
    }
    return makeResult(static_cast<int8_t>(record->mData[0]));
}

SetMultiAiStatusTask::SetMultiAiStatusTask(uint16_t handle, uint8_t index)
    : DazaruBaseTask(handle, kSetMultiAiStatusTaskRow), mIndex(index) {}

void SetMultiAiStatusTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    // Write and reload use the same key, and the write is listed first so that the reload finds
    // the new index.
    appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                              {mmiNvWriteCopies<SetVaIndexCmd>(handle, "SetVaIndexCmd", {mIndex}),
                               mmiReloadCopies(handle, kVaIndexNvKey)});
}

std::shared_ptr<BaseMessage> SetMultiAiStatusTask::getResult() { return makeResult(); }
