#pragma once
// The NV read and write commands that the common queries and several features share.
#include <cstdint>
#include <vector>

#include "engine/row_cmd.h"
#include "engine/vove_packet.h"

// NV read (0x0A0C) of mNvKey, 0x1002 until its task sets another; the answer's byte 6 is not a
// status. Its one record is the value.
inline constexpr CmdRow kVoveReadNVRow = {"VoveReadNV", kNvReadCmdId, 0x5B, 11, kNoStatusByte, 2000, 3,
                                          CmdPayload::NvRead, CmdRecord::NvValue, -1, 0x1002, 0x1002};
using VoveReadNV = RowCmd<NvReadPacket, kVoveReadNVRow>;

// NV writes (0x0A0D): a key, then the data; the answer carries the status at byte 6 and the
// key at bytes 7-8. The writes of one shape are rows of one template.

class NvWriteCmd;

struct NvWriteRow {
    const char* name;  // the class name; the command is named name(handle)
    // The key sent first, its bytes as they stand.
    std::vector<uint8_t> (*key)(const NvWriteCmd& cmd);
    // The data after the key; may log under the command's name.
    std::vector<uint8_t> (*data)(const NvWriteCmd& cmd);
    // The answer must carry the key sent, else "check nv id fail!".
    bool checksKey;
};

class NvWriteCmd : public BaseVovePacket {
public:
    NvWriteCmd(uint16_t handle, const NvWriteRow& row);
    bool respParser(const std::vector<uint8_t>& frame) override;
    // Payload: the row's key, then its data; then the frame.
    void genPacket(std::vector<uint8_t>& out);

    // The key as sent.
    std::vector<uint8_t> mKey;
    // Bytes the command was given, for the rows that send them.
    std::vector<uint8_t> mData;

private:
    const NvWriteRow& mRow;
};

template <const NvWriteRow& Row>
class NvWriteRowCmd final : public NvWriteCmd {
public:
    explicit NvWriteRowCmd(uint16_t handle) : NvWriteCmd(handle, Row) {}
};

// For the rows whose data is what the command was given.
std::vector<uint8_t> nvWriteOwnData(const NvWriteCmd& cmd);
// For the rows whose key is the one the command was given (in mKey, as it is sent).
std::vector<uint8_t> nvWriteOwnKey(const NvWriteCmd& cmd);
