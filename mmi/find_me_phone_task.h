#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/row_cmd.h"
#include "engine/vove_packet.h"
#include "mmi/key_event_cmd.h"
#include "mmi/mmi_task.h"

// Find-me (0x2C01) and phone handling (a key event), each one command to the agent or the
// device itself: the partner is never asked.

constexpr uint16_t kFindMeCmdId = 0x2C01;

// The three bytes as the find-me handler made them, sent in that order.
class FindMePacket : public BaseVovePacket {
public:
    FindMePacket(uint16_t handle, uint8_t b1, uint8_t b2, uint8_t b3) : BaseVovePacket(handle), mBytes{b1, b2, b3} {}
    void genOwnPacket(std::vector<uint8_t>& out);

    const uint8_t mBytes[3];
};

// The host's find-me channel and behaviour as those bytes: the channel gives the third
// alone, the behaviour (its signed low byte) the first two.
struct FindMeBytes {
    uint8_t b1 = 0;
    uint8_t b2 = 0;
    uint8_t b3 = 0;
};
FindMeBytes findMeBytes(int32_t channel, int32_t behavior);

// clang-format off
inline constexpr CmdRow kSetFindMeCmdRow = {"SetFindMeCmd", kFindMeCmdId, 0x5B, 7, 6, 2000, 3,
                                            CmdPayload::Own, CmdRecord::None, -1, 0, 0};
// clang-format on
using SetFindMeCmd = RowCmd<FindMePacket, kSetFindMeCmdRow>;

inline constexpr TaskRow kSetFindMeTaskRow = {"SetFindMeTask", 39, kMmiPriorityLow, 1007};
inline constexpr TaskRow kHandlePhoneTaskRow = {"HandlePhoneTask", 50, kMmiPriorityHigh, 5003};

using SetFindMeTask = AgentCmdTask<kSetFindMeTaskRow, SetFindMeCmd, AgentCmdValue::None, uint8_t, uint8_t, uint8_t>;

// Value 1 echoes the phone action, also one without a key code. The action is set after the
// task is made and before it is queued.
class HandlePhoneTask final : public DazaruBaseTask {
public:
    explicit HandlePhoneTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mPhoneAction = 0;
};
