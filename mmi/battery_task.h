#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "mmi/device_info_cmd.h"
#include "mmi/mmi_task.h"

constexpr uint16_t kBatteryInfoCmdId = 0x0CD6;

inline constexpr TaskRow kGetBatteryInfoTaskRow = {"GetBatteryInfoTask", 29, kMmiPriorityHigh, 1013};

// Battery level of one side (role 0 agent, 1 partner); answered by an indication whose byte 8
// is the level.
class GetBatteryInfoCmd final : public RoleQueryCmd {
public:
    GetBatteryInfoCmd(uint16_t handle, uint8_t role);
    bool respParser(const std::vector<uint8_t>& frame) override;
};

// Value 1 the agent's level, value 2 the partner's (0 without a partner); both copies go to
// the agent.
class GetBatteryInfoTask final : public DazaruBaseTask {
public:
    explicit GetBatteryInfoTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    MmiSideCmds mCmds;
};
