#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/row_cmd.h"
#include "engine/vove_packet.h"
#include "mmi/mmi_nv_cmd.h"
#include "mmi/mmi_task.h"

constexpr uint16_t kUserDeviceNameNvKey = 0xF203;
// The parameter block of the renaming request.
constexpr size_t kDeviceNameBlockSize = 1024;

// The name in a renaming request's parameter block: the bytes before the first zero byte,
// never looking past the block's 1024 bytes. False for a null block.
bool deviceNameFromBlock(const void* block, std::string& name);

// NV write of the user device name: payload 03 F2 and the name's bytes (mData), nothing else;
// the answer must echo 0xF203.
inline constexpr NvWriteRow kSetClassicDeviceNameCmdRow = {"SetClassicDeviceNameCmd", fixedNvKey<kUserDeviceNameNvKey>,
                                                           nvWriteOwnData, true};
using SetClassicDeviceNameCmd = NvWriteRowCmd<kSetClassicDeviceNameCmdRow>;

inline constexpr TaskRow kSetDeviceNameTaskRow = {"SetDeviceNameTask", 28, kMmiPriorityLow, 1002};

// Writes the name into the agent (or headset) and then, relayed, into the partner.
class SetDeviceNameTask final : public DazaruBaseTask {
public:
    SetDeviceNameTask(uint16_t handle, std::string name);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const std::string mDeviceName;
};
