#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "mmi/device_info.h"
#include "mmi/mmi_task.h"

// Names, firmware version, firmware information and address of the agent (or headset) and,
// through it, of the partner; the records replace the device's device-information list.
inline constexpr TaskRow kGetDeviceInfoTaskRow = {"GetDeviceInfoTask", 27, kMmiPriorityHigh, 1012};

class GetDeviceInfoTask final : public DazaruBaseTask {
public:
    explicit GetDeviceInfoTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    // The records the answers give, without storing them.
    std::vector<DeviceInfo> buildDeviceInfoList() const;

    MmiSideCmds mCmds;
};
