#include "mmi/device_name_task.h"

#include <cstring>
#include <utility>

#include "mmi/mmi_task.h"

namespace {
constexpr size_t kNvKeyOffset = 7;
}  // namespace

bool deviceNameFromBlock(const void* block, std::string& name) {
    if (!block) return false;
    const char* text = static_cast<const char*>(block);
    const void* end = std::memchr(text, 0, kDeviceNameBlockSize);
    const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - text) : kDeviceNameBlockSize;
    name.assign(text, n);
    return true;
}

SetClassicDeviceNameCmd::SetClassicDeviceNameCmd(uint16_t handle, std::string name)
    : BaseVovePacket(handle), mDeviceName(std::move(name)) {
    mVoveCmdId = kNvWriteCmdId;
    mMinRespLength = 9;
    mName = mmiName("SetClassicDeviceNameCmd", handle);
}

void SetClassicDeviceNameCmd::genPacket(std::vector<uint8_t>& out) {
    mPayload = {static_cast<uint8_t>(kUserDeviceNameNvKey & 0xFF), static_cast<uint8_t>(kUserDeviceNameNvKey >> 8)};
    mPayload.insert(mPayload.end(), mDeviceName.begin(), mDeviceName.end());
    genRawVovePacket(out);
}

bool SetClassicDeviceNameCmd::respParser(const std::vector<uint8_t>& frame) {
    return BaseVovePacket::respParser(frame) &&
           answerWordIs(*this, kNvKeyOffset, kUserDeviceNameNvKey, "check nv id fail!");
}

SetDeviceNameTask::SetDeviceNameTask(uint16_t handle, std::string name)
    : DazaruBaseTask(handle, kSetDeviceNameTaskRow), mDeviceName(std::move(name)) {}

void SetDeviceNameTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                              {mmiCmdCopies<SetClassicDeviceNameCmd>(handle, "SetClassicDeviceNameCmd", mDeviceName)});
}

std::shared_ptr<BaseMessage> SetDeviceNameTask::getResult() { return makeResult(); }
