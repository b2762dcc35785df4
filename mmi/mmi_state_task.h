#pragma once
#include <cstdint>

#include "engine/row_cmd.h"
#include "engine/vove_packet.h"
#include "mmi/mmi_task.h"

constexpr uint16_t kMmiStateCmdId = 0x2C80;

// MMI state (0x2C80), no payload: the answer's byte 6 is the state, not a status.
inline constexpr CmdRow kGetMmiStateCmdRow = {"GetMmiStateCmd", kMmiStateCmdId, 0x5B, 7, kNoStatusByte, 2000, 3,
                                              CmdPayload::None, CmdRecord::ByteAt6, -1, 0, 0};
using GetMmiStateCmd = RowCmd<BaseVovePacket, kGetMmiStateCmdRow>;

inline constexpr TaskRow kGetMmiStateTaskRow = {"GetMmiStateTask", 49, kMmiPriorityLow, 5002};

// Value 1 is the agent's (or the device's) state, 0 to 255.
using GetMmiStateTask = AgentCmdTask<kGetMmiStateTaskRow, GetMmiStateCmd, AgentCmdValue::RecordByte>;
