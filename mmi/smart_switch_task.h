#pragma once
#include <cstdint>

#include "engine/base_task.h"
#include "mmi/key_event_cmd.h"
#include "mmi/mmi_task.h"
#include "mmi/module_query_cmd.h"

// The smart-switch setting: read by module query 6, changed by a key code. Agent only.

inline constexpr TaskRow kGetSmartSwitchStatusTaskRow = {"GetSmartSwitchStatusTask", 43, kMmiPriorityLow, 1016};
inline constexpr TaskRow kSetSmartSwitchStatusTaskRow = {"SetSmartSwitchStatusTask", 44, kMmiPriorityLow, 1017};

// Value 1 is the device's byte, 0 to 255.
using GetSmartSwitchStatusTask =
    AgentCmdTask<kGetSmartSwitchStatusTaskRow, GetSmartSwitchStatusCmd, AgentCmdValue::RecordByte>;
// Made with the setting value: 0 for host setting 1, 1 for host setting 2.
using SetSmartSwitchStatusTask =
    AgentCmdTask<kSetSmartSwitchStatusTaskRow, SetSmartSwitchStatusCmd, AgentCmdValue::None, uint8_t>;
