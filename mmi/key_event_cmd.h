#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/row_cmd.h"
#include "engine/vove_packet.h"
#include "mmi/mmi_task.h"

// The key-event command (0x1101): the device carries out the action bound to the 16-bit key
// code it is sent. Factory reset, the smart-switch setting and phone handling travel over it.

constexpr uint16_t kKeyEventCmdId = 0x1101;

constexpr uint16_t kFactoryResetKeyCode = 0x0095;
// Host smart-switch setting 1 reaches the packet as 0 and sends 0x00A5; setting 2 as 1, 0x00A4.
constexpr uint16_t kSmartSwitchKeyCodeOfOne = 0x00A4;
constexpr uint16_t kSmartSwitchKeyCodeOther = 0x00A5;

constexpr uint16_t smartSwitchKeyCode(uint8_t setting) {
    return setting == 1 ? kSmartSwitchKeyCodeOfOne : kSmartSwitchKeyCodeOther;
}

// Every packet of the family: the key code is its one-word payload; the answer is checked by
// the base alone and keeps nothing.
class MmiKeyEventCmd : public BaseVovePacket {
public:
    MmiKeyEventCmd(uint16_t handle, uint16_t keyCode) : BaseVovePacket(handle), mKeyCode(keyCode) {}
    void genOwnPacket(std::vector<uint8_t>& out);

    uint16_t mKeyCode;
};

// A packet that starts with a fixed key code.
template <uint16_t KeyCode>
class FixedKeyEventCmd : public MmiKeyEventCmd {
public:
    explicit FixedKeyEventCmd(uint16_t handle) : MmiKeyEventCmd(handle, KeyCode) {}
};

// The smart-switch packet picks its key code from the setting value it is made with.
class SmartSwitchKeyEventCmd : public MmiKeyEventCmd {
public:
    SmartSwitchKeyEventCmd(uint16_t handle, uint8_t setting) : MmiKeyEventCmd(handle, smartSwitchKeyCode(setting)) {}
};

// The key code of a phone action; 0x0000 for an action without one.
uint16_t phoneKeyCode(uint32_t action);

// A key event carrying the code of a phone action; made with the handle alone it carries 0x0000.
class PhoneKeyEventCmd : public MmiKeyEventCmd {
public:
    explicit PhoneKeyEventCmd(uint16_t handle) : MmiKeyEventCmd(handle, 0x0000) {}
    PhoneKeyEventCmd(uint16_t handle, uint32_t action) : MmiKeyEventCmd(handle, phoneKeyCode(action)) {}
};

// clang-format off
inline constexpr CmdRow kFactoryResetCmdRow = {"FactoryResetCmd", kKeyEventCmdId, 0x5B, 7, 6, 2000, 3,
                                               CmdPayload::Own, CmdRecord::None, -1, 0, 0};
inline constexpr CmdRow kSetSmartSwitchStatusCmdRow = {"SetSmartSwitchStatusCmd", kKeyEventCmdId, 0x5B, 7, 6, 2000, 3,
                                                       CmdPayload::Own, CmdRecord::None, -1, 0, 0};
inline constexpr CmdRow kHandlePhoneCmdRow = {"HandlePhoneCmd", kKeyEventCmdId, 0x5B, 7, 6, 2000, 3,
                                              CmdPayload::Own, CmdRecord::None, -1, 0, 0};
// clang-format on

using FactoryResetCmd = RowCmd<FixedKeyEventCmd<kFactoryResetKeyCode>, kFactoryResetCmdRow>;
using SetSmartSwitchStatusCmd = RowCmd<SmartSwitchKeyEventCmd, kSetSmartSwitchStatusCmdRow>;
using HandlePhoneCmd = RowCmd<PhoneKeyEventCmd, kHandlePhoneCmdRow>;

inline constexpr TaskRow kSetFactoryResetTaskRow = {"SetFactoryResetTask", 51, kMmiPriorityLow, 5004};

// The reset key code to the agent, then, relayed, to the partner when one exists.
class SetFactoryResetTask final : public DazaruBaseTask {
public:
    explicit SetFactoryResetTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};
