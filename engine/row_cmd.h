// Commands of one shape: every constant is a field of their row, and one template makes the
// class of a row. The answer check is the base's, then the row's record.
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/vove_packet.h"

// NV read: the NV key and the read length in the request, the key, length and value back.
constexpr uint16_t kNvReadCmdId = 0x0A0C;
// NV write: the NV key and the value in the request, the status and the key back
// (engine/nv_cmds.h).
constexpr uint16_t kNvWriteCmdId = 0x0A0D;

// The answer has no status byte: its byte 6 is data.
constexpr int32_t kNoStatusByte = -1;

// What the command sends after its header.
enum class CmdPayload : uint8_t {
    None,
    NvRead,   // the NV key, then the read length 1000 (NvReadPacket)
    Byte,     // the packet's one value byte (ValuePacket)
    Own,      // the base class's own: Base::genOwnPacket(out)
};

// What the answer check keeps as the command's one record once the base check accepted.
enum class CmdRecord : uint8_t {
    None,     // nothing: the answer's acceptance is all that counts
    ByteAt6,  // byte 6
    ByteAt7,  // byte 7; an answer without it is refused with a line of its own
    From6,    // bytes 6 to the end, possibly none
    NvValue,  // the NV value (NvReadPacket)
    From7,    // bytes 7 to the end, possibly none
    Own,      // the base class's own check after the base check: Base::keepOwnRecord()
};

struct CmdRow {
    const char* name;  // the class name; the command is named name(handle)
    uint16_t cmdId;
    uint8_t respType;  // type of the answer
    uint32_t minRespLength;
    int32_t statusIndex;  // or kNoStatusByte
    uint32_t timeout;     // ms
    uint32_t maxRetry;
    CmdPayload payload;
    CmdRecord record;
    int32_t resultType;
    // NV reads: the key; when newerNvKey differs, the key is chosen by the handle's KVFS version.
    uint16_t nvKey;
    uint16_t newerNvKey;
};

// The packets that read one NV key with command 0x0A0C: they share the request builder and
// the answer check.
class NvReadPacket : public BaseVovePacket {
public:
    explicit NvReadPacket(uint16_t handle);

    // Payload: mNvKey, then the read length 1000, both little-endian; then the frame.
    void genReadNvPacket(std::vector<uint8_t>& out);

    uint16_t mNvKey = 0x1002;

protected:
    // After the base check: the echoed key must be mNvKey, the length n not 0 and the n bytes
    // present; the value becomes the packet's one record.
    bool keepNvValue();

    friend bool keepCmdRecord(BaseVovePacket& packet, const CmdRow& row);
};

// A packet whose payload is one value byte (CmdPayload::Byte).
class ValuePacket : public BaseVovePacket {
public:
    explicit ValuePacket(uint16_t handle) : BaseVovePacket(handle) {}

    uint8_t mValue = 0;
};

// Appends a record holding data to the packet's records: what an answer check keeps.
void keepAnswerBytes(BaseVovePacket& packet, std::vector<uint8_t> data);

// Gives the packet the row's constants and its name (for NV reads also the key).
void applyCmdRow(BaseVovePacket& packet, const CmdRow& row);
// The part of the answer check after the base check.
bool keepCmdRecord(BaseVovePacket& packet, const CmdRow& row);

template <class Base, const CmdRow& Row>
class RowCmd final : public Base {
    static_assert(std::is_base_of_v<BaseVovePacket, Base>, "a packet");
    static_assert((Row.payload != CmdPayload::NvRead && Row.record != CmdRecord::NvValue) ||
                      std::is_base_of_v<NvReadPacket, Base>,
                  "NV reads are NvReadPackets");
    static_assert(Row.payload != CmdPayload::Byte || std::is_base_of_v<ValuePacket, Base>,
                  "one-byte payloads come from a ValuePacket");

public:
    // The base takes the handle and any inputs of its own.
    template <class... Inputs>
    explicit RowCmd(uint16_t handle, Inputs&&... inputs) : Base(handle, std::forward<Inputs>(inputs)...) {
        applyCmdRow(*this, Row);
    }
    bool respParser(const std::vector<uint8_t>& frame) override {
        if (!Base::respParser(frame)) return false;
        if constexpr (Row.record == CmdRecord::Own)
            return this->keepOwnRecord();
        else
            return keepCmdRecord(*this, Row);
    }
    // The payload of the row, then the frame.
    void genPacket(std::vector<uint8_t>& out) {
        if constexpr (Row.payload == CmdPayload::NvRead) {
            this->genReadNvPacket(out);
        } else if constexpr (Row.payload == CmdPayload::Byte) {
            this->mPayload.assign(1, this->mValue);
            this->genRawVovePacket(out);
        } else if constexpr (Row.payload == CmdPayload::Own) {
            this->genOwnPacket(out);
        } else {
            this->mPayload.clear();
            this->genRawVovePacket(out);
        }
    }
};
