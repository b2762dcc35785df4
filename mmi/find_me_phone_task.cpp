#include "mmi/find_me_phone_task.h"

namespace {

// Channels 0-3; any other leaves the byte 0.
constexpr uint8_t kFindMeChannelByte[] = {2, 1, 0, 2};

}  // namespace

void FindMePacket::genOwnPacket(std::vector<uint8_t>& out) {
    mPayload.assign(mBytes, mBytes + 3);
    genRawVovePacket(out);
}

FindMeBytes findMeBytes(int32_t channel, int32_t behavior) {
    FindMeBytes bytes;
    if (channel >= 0 && channel < static_cast<int32_t>(sizeof kFindMeChannelByte))
        bytes.b3 = kFindMeChannelByte[channel];
    const int8_t behaviour = static_cast<int8_t>(behavior & 0xFF);
    if (behaviour == 1 || behaviour == 3) bytes.b2 = 1;
    if (behaviour == 2 || behaviour == 3) bytes.b1 = 1;
    return bytes;
}

HandlePhoneTask::HandlePhoneTask(uint16_t handle) : DazaruBaseTask(handle, kHandlePhoneTaskRow) {}

void HandlePhoneTask::genTaskCmdList() {
    mTaskCmdList.clear();
    appendAgentCmd<HandlePhoneCmd>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)), mPhoneAction);
}

std::shared_ptr<BaseMessage> HandlePhoneTask::getResult() { return makeResult(static_cast<double>(mPhoneAction)); }
