#include "engine/answer_reader.h"

#include "engine/codes.h"
#include "engine/vove_packet.h"

AnswerReader::AnswerReader(BaseVovePacket& packet) : mBytes(packet.mPureResp), mResultCode(packet.mResultCode) {}

AnswerReader::AnswerReader(const std::vector<uint8_t>& bytes, int32_t& resultCode)
    : mBytes(bytes), mResultCode(resultCode) {}

bool AnswerReader::tooShort() {
    mResultCode = ResultCode::UnexpectedResponseVoveLength;
    return false;
}

bool AnswerReader::holds(uint64_t n) { return n <= mBytes.size() || tooShort(); }

bool AnswerReader::u8(size_t at, uint8_t& out) {
    if (at >= mBytes.size()) return tooShort();
    out = mBytes[at];
    return true;
}

bool AnswerReader::u16le(size_t at, uint16_t& out) {
    if (at >= mBytes.size() || mBytes.size() - at < 2) return tooShort();
    out = static_cast<uint16_t>(mBytes[at] | mBytes[at + 1] << 8);
    return true;
}

bool AnswerReader::u32le(size_t at, uint32_t& out) {
    if (at >= mBytes.size() || mBytes.size() - at < 4) return tooShort();
    out = static_cast<uint32_t>(mBytes[at]) | static_cast<uint32_t>(mBytes[at + 1]) << 8 |
          static_cast<uint32_t>(mBytes[at + 2]) << 16 | static_cast<uint32_t>(mBytes[at + 3]) << 24;
    return true;
}

bool AnswerReader::bytes(size_t at, size_t n, std::vector<uint8_t>& out) {
    if (at > mBytes.size() || mBytes.size() - at < n) return tooShort();
    const auto begin = mBytes.begin() + static_cast<std::ptrdiff_t>(at);
    out.assign(begin, begin + static_cast<std::ptrdiff_t>(n));
    return true;
}

bool AnswerReader::bytesFrom(size_t at, std::vector<uint8_t>& out) {
    if (at > mBytes.size()) return tooShort();
    return bytes(at, mBytes.size() - at, out);
}

bool AnswerReader::lengthPrefixed8(size_t at, std::vector<uint8_t>& out) {
    uint8_t n = 0;
    return u8(at, n) && bytes(at + 1, n, out);
}

bool AnswerReader::lengthPrefixed16(size_t at, std::vector<uint8_t>& out) {
    uint16_t n = 0;
    return u16le(at, n) && bytes(at + 2, n, out);
}
