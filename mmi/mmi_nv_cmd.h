#pragma once
#include <cstdint>
#include <vector>

#include "engine/nv_cmds.h"
#include "engine/row_cmd.h"
#include "engine/vove_packet.h"
#include "mmi/mmi_task.h"

// The NV commands of the MMI features: reads (0x0A0C) as rows of one template, and the
// one-word reload (0x0A09) and reclaim (0x0A03). The writes are NvWriteCmd rows.

constexpr uint16_t kNvReloadCmdId = 0x0A09;
constexpr uint16_t kNvReclaimCmdId = 0x0A03;

// What an accepted read keeps: the NV data, or the six address bytes at 21-26.
enum class NvRecordForm : uint8_t { Data, Address };

struct MmiNvReadRow {
    const char* className;  // the command is named className(handle)
    uint16_t oldKey;        // at KVFS version 100 or less; the only key when newKey is the same
    uint16_t newKey;
    // The shortest answer that carries data. An empty item is answered with the 11 header
    // bytes alone, and that answer is taken whatever this says.
    uint32_t minRespLength;
    bool checkStatus;  // byte 6 must be 0
    bool keepEmpty;    // a data length of 0 still files an empty record
    NvRecordForm form;
};

// Every read of the family: the key is chosen when the command is made. The answer must echo
// the key ("check nv id fail!") and hold the bytes its length states (else code 34).
class MmiNvReadCmd : public NvReadPacket {
public:
    MmiNvReadCmd(uint16_t handle, const MmiNvReadRow& row);
    // Key, then the read length 1000, both little-endian.
    void genPacket(std::vector<uint8_t>& out) { genReadNvPacket(out); }
    bool respParser(const std::vector<uint8_t>& frame) override;

    const NvRecordForm mForm;
    const bool mKeepEmpty;
    // The row's minimum, asked of an answer that carries data; mMinRespLength is the header's.
    const uint32_t mMinDataRespLength;
};

template <const MmiNvReadRow& Row>
class MmiNvRead final : public MmiNvReadCmd {
public:
    explicit MmiNvRead(uint16_t handle) : MmiNvReadCmd(handle, Row) {}
};

// The key of an NV write that always writes the same item.
template <uint16_t Key>
std::vector<uint8_t> fixedNvKey(const NvWriteCmd&) {
    return {static_cast<uint8_t>(Key & 0xFF), static_cast<uint8_t>(Key >> 8)};
}

// Reload of the NV item whose key it carries; the task sets the key before the frame is built.
class NvKeyPacket : public BaseVovePacket {
public:
    explicit NvKeyPacket(uint16_t handle) : BaseVovePacket(handle) {}
    void genOwnPacket(std::vector<uint8_t>& out);

    uint16_t mNvKey = 0;
};

// Room for an NV item: the low 16 bits of the argument.
class NvReclaimPacket : public BaseVovePacket {
public:
    NvReclaimPacket(uint16_t handle, uint32_t argument) : BaseVovePacket(handle), mReclaimArgument(argument) {}
    void genOwnPacket(std::vector<uint8_t>& out);

    const uint32_t mReclaimArgument;
};

// clang-format off
inline constexpr CmdRow kReloadNvCmdRow = {"ReloadNvCmd", kNvReloadCmdId, 0x5B, 7, 6, 2000, 3,
                                           CmdPayload::Own, CmdRecord::None, -1, 0, 0};
inline constexpr CmdRow kReclaimMmiNvKeyCmdRow = {"ReclaimMmiNvKeyCmd", kNvReclaimCmdId, 0x5B, 7, kNoStatusByte,
                                                  2000, 3, CmdPayload::Own, CmdRecord::None, -1, 0, 0};
// clang-format on

using ReloadNvCmd = RowCmd<NvKeyPacket, kReloadNvCmdRow>;
using ReclaimMmiNvKeyCmd = RowCmd<NvReclaimPacket, kReclaimMmiNvKeyCmdRow>;

// Copies of the reload of one key.
MmiCmdCopies mmiReloadCopies(uint16_t handle, uint16_t nvKey);
