/*
 * Supplies the key codes of phone actions, the one-word payload that the key-event packets share,
 * and the factory reset task, which queues its key code for the agent and any partner.
 */
#include "mmi/key_event_cmd.h"

#include "mmi/module_setting_cmd.h"

namespace {
struct PhoneActionRow {
    uint32_t action;
    uint16_t keyCode;
};
constexpr PhoneActionRow kPhoneActions[] = {{0, 0x003B}, {1, 0x0038}, {2, 0x003C}};
}  // namespace

uint16_t phoneKeyCode(uint32_t action) {
    for (const PhoneActionRow& row : kPhoneActions)
        if (row.action == action) return row.keyCode;
    // Action 1 returns 0x0038 from the table; action 3 matches no row and ends here.
    return 0x0000;
}

void MmiKeyEventCmd::genOwnPacket(std::vector<uint8_t>& out) { genOneWordPacket(*this, mKeyCode, out); }

SetFactoryResetTask::SetFactoryResetTask(uint16_t handle) : DazaruBaseTask(handle, kSetFactoryResetTaskRow) {}

void SetFactoryResetTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                              {mmiCmdCopies<FactoryResetCmd>(handle, "FactoryResetCmd")});
}

std::shared_ptr<BaseMessage> SetFactoryResetTask::getResult() { return makeResult(); }
