#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class BaseVovePacket;

// Reads the bytes of an answer and never past their end. A read that would go past it sets the
// result code to UNEXPECTED_RESPONSE_VOVE_LENGTH (34) and returns false, leaving its output as
// it was. Offsets count from the answer's first byte; multi-byte values are little-endian.
class AnswerReader {
public:
    // The packet's pure answer; a short read marks the packet.
    explicit AnswerReader(BaseVovePacket& packet);
    AnswerReader(const std::vector<uint8_t>& bytes, int32_t& resultCode);

    size_t size() const { return mBytes.size(); }
    // At least n bytes.
    bool holds(uint64_t n);
    bool u8(size_t at, uint8_t& out);
    bool u16le(size_t at, uint16_t& out);
    bool u32le(size_t at, uint32_t& out);
    // n bytes from at.
    bool bytes(size_t at, size_t n, std::vector<uint8_t>& out);
    // Everything from at to the end, possibly nothing.
    bool bytesFrom(size_t at, std::vector<uint8_t>& out);
    // A length byte at at, then that many bytes.
    bool lengthPrefixed8(size_t at, std::vector<uint8_t>& out);
    // A u16 length at at, then that many bytes from at + 2.
    bool lengthPrefixed16(size_t at, std::vector<uint8_t>& out);

private:
    bool tooShort();

    const std::vector<uint8_t>& mBytes;
    int32_t& mResultCode;
};
