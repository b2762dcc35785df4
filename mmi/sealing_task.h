#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/row_cmd.h"
#include "engine/vove_packet.h"
#include "mmi/mmi_task.h"

// The sealing measurement (0x0E13), answered by an indication up to 10 s later.

constexpr uint16_t kSealingCmdId = 0x0E13;

// Payload: the mode, then 0x01. The indication must echo the mode at 7; its bytes 19 and 20
// are the two results, kept in that order. Byte 6 is no status.
class SealingPacket : public BaseVovePacket {
public:
    explicit SealingPacket(uint16_t handle) : BaseVovePacket(handle) {}
    void genOwnPacket(std::vector<uint8_t>& out);
    bool respParser(const std::vector<uint8_t>& frame) override;

    uint8_t mMode = 0;
};

// One resend: the device takes its time to measure.
inline constexpr CmdRow kGetSealingStatusCmdRow = {"GetSealingStatusCmd", kSealingCmdId, 0x5D, 21, kNoStatusByte,
                                                   10000, 1, CmdPayload::Own, CmdRecord::None, -1, 0, 0};
using GetSealingStatusCmd = RowCmd<SealingPacket, kGetSealingStatusCmdRow>;

inline constexpr TaskRow kGetSealingStatusTaskRow = {"GetSealingStatusTask", 42, kMmiPriorityLow, 1010};

// Agent only. Value 1 is result byte 1 when the agent is on channel 1, else byte 2; value 2 the
// other byte.
class GetSealingStatusTask final : public DazaruBaseTask {
public:
    explicit GetSealingStatusTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetSealingStatusCmd> mCmd;
};
