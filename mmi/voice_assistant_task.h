#pragma once
#include <cstdint>
#include <memory>

#include "engine/nv_cmds.h"
#include "engine/base_task.h"
#include "mmi/mmi_nv_cmd.h"
#include "mmi/mmi_task.h"

// The voice-assistant index: one byte under NV key 0xF2EA, read from the agent; written and
// reloaded on the agent and then, relayed, on the partner.

constexpr uint16_t kVaIndexNvKey = 0xF2EA;

inline constexpr MmiNvReadRow kGetVaIndexCmdRow = {"GetVaIndexCmd", kVaIndexNvKey, kVaIndexNvKey, 12,
                                                   true, false, NvRecordForm::Data};
using GetVaIndexCmd = MmiNvRead<kGetVaIndexCmdRow>;

// Payload EA F2 and the index byte (mData).
inline constexpr NvWriteRow kSetVaIndexCmdRow = {"SetVaIndexCmd", fixedNvKey<kVaIndexNvKey>, nvWriteOwnData, true};
using SetVaIndexCmd = NvWriteRowCmd<kSetVaIndexCmdRow>;

inline constexpr TaskRow kGetMultiAiStatusTaskRow = {"GetMultiAiStatusTask", 36, kMmiPriorityLow, 1004};
inline constexpr TaskRow kSetMultiAiStatusTaskRow = {"SetMultiAiStatusTask", 37, kMmiPriorityLow, 1005};

// Value 1 is the index as a signed byte (0xFF reads -1). An answer without data ends in a
// failure: no index to report.
class GetMultiAiStatusTask final : public DazaruBaseTask {
public:
    explicit GetMultiAiStatusTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetVaIndexCmd> mCmd;
};

// Write and reload on the agent, then on the partner when it exists. No values.
class SetMultiAiStatusTask final : public DazaruBaseTask {
public:
    SetMultiAiStatusTask(uint16_t handle, uint8_t index);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const uint8_t mIndex;
};
