#pragma once
// NV writes (0x0A0D): a key, then the data; the answer carries the status at byte 6 and the
// key at bytes 7-8. The writes of one shape are rows of one template.
#include <cstdint>
#include <vector>

#include "engine/row_cmd.h"
#include "engine/vove_packet.h"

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
