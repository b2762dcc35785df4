#include "mmi/mmi_state_task.h"

#include "mmi/mmi_task.h"

namespace {
constexpr int32_t kGetMmiStateType = 49;
constexpr int32_t kMmiStateResultType = 5002;
constexpr size_t kStateOffset = 6;
}  // namespace

GetMmiStateCmd::GetMmiStateCmd(uint16_t handle) : BaseVovePacket(handle) {
    mVoveCmdId = kMmiStateCmdId;
    mMinRespLength = 7;
    mNoStatusByte = true;
    mName = mmiName("GetMmiStateCmd", handle);
}

void GetMmiStateCmd::genPacket(std::vector<uint8_t>& out) {
    mPayload.clear();
    genRawVovePacket(out);
}

bool GetMmiStateCmd::respParser(const std::vector<uint8_t>& frame) {
    // The minimum length of 7 keeps the state byte present.
    if (!BaseVovePacket::respParser(frame)) return false;
    auto record = std::make_shared<VoveBaseResult>();
    record->mData.assign(1, mPureResp[kStateOffset]);
    addResult(std::move(record));
    return true;
}

GetMmiStateTask::GetMmiStateTask(uint16_t handle) : DazaruBaseTask(handle, kGetMmiStateType) {
    mName = mmiName("GetMmiStateTask", handle);
    mPriority = kMmiPriorityLow;
}

void GetMmiStateTask::genTaskCmdList() {
    mTaskCmdList.clear();
    appendAgentCmd<GetMmiStateCmd>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)));
}

std::shared_ptr<BaseMessage> GetMmiStateTask::getResult() {
    auto result = makeMmiResult(kMmiStateResultType);
    result->value1 = mmiRecordByte(findMmiRecord(*this, mmiName("GetMmiStateCmd", static_cast<uint16_t>(mHandle))));
    return result;
}
