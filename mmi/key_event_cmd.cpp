#include "mmi/key_event_cmd.h"

#include "mmi/module_setting_cmd.h"

void MmiKeyEventCmd::genOwnPacket(std::vector<uint8_t>& out) { genOneWordPacket(*this, mKeyCode, out); }

SetFactoryResetTask::SetFactoryResetTask(uint16_t handle) : DazaruBaseTask(handle, kSetFactoryResetTaskRow) {}

void SetFactoryResetTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                              {mmiCmdCopies<FactoryResetCmd>(handle, "FactoryResetCmd")});
}

std::shared_ptr<BaseMessage> SetFactoryResetTask::getResult() { return makeResult(); }
