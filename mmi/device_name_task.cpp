#include "mmi/device_name_task.h"

#include <cstring>
#include <utility>

#include "mmi/mmi_task.h"

bool deviceNameFromBlock(const void* block, std::string& name) {
    if (!block) return false;
    const char* text = static_cast<const char*>(block);
    const void* end = std::memchr(text, 0, kDeviceNameBlockSize);
    const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - text) : kDeviceNameBlockSize;
    name.assign(text, n);
    return true;
}

SetDeviceNameTask::SetDeviceNameTask(uint16_t handle, std::string name)
    : DazaruBaseTask(handle, kSetDeviceNameTaskRow), mDeviceName(std::move(name)) {}

void SetDeviceNameTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::vector<uint8_t> name(mDeviceName.begin(), mDeviceName.end());
    appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                              {mmiNvWriteCopies<SetClassicDeviceNameCmd>(handle, "SetClassicDeviceNameCmd", name)});
}

std::shared_ptr<BaseMessage> SetDeviceNameTask::getResult() { return makeResult(); }
