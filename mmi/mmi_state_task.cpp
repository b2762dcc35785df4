#include "mmi/mmi_state_task.h"

GetMmiStateTask::GetMmiStateTask(uint16_t handle) : DazaruBaseTask(handle, kGetMmiStateTaskRow) {}

void GetMmiStateTask::genTaskCmdList() {
    mTaskCmdList.clear();
    mCmd = appendAgentCmd<GetMmiStateCmd>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)));
}

std::shared_ptr<BaseMessage> GetMmiStateTask::getResult() { return makeResult(mmiRecordByte(resultOf(mCmd))); }
