#include "engine/answer_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/vove_packet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every read at the last offset it fits and one past it: the first succeeds, the second sets
// result code 34, returns false and leaves its output alone.
TEST(AnswerReader, ReadsUpToTheEndAndRefusesPastIt) {
    const Bytes answer{0x05, 0x5B, 0x03, 0x12, 0x34, 0x56, 0x78};  // 7 bytes
    struct Case {
        const char* what;
        std::function<bool(AnswerReader&, Bytes&)> read;
        bool ok;
        Bytes value;  // what the read gave, byte by byte
    };
    auto u8 = [](size_t at) {
        return [at](AnswerReader& r, Bytes& out) {
            uint8_t v = 0xEE;
            const bool ok = r.u8(at, v);
            out = {v};
            return ok;
        };
    };
    auto u16 = [](size_t at) {
        return [at](AnswerReader& r, Bytes& out) {
            uint16_t v = 0xEEEE;
            const bool ok = r.u16le(at, v);
            out = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
            return ok;
        };
    };
    auto u32 = [](size_t at) {
        return [at](AnswerReader& r, Bytes& out) {
            uint32_t v = 0xEEEEEEEE;
            const bool ok = r.u32le(at, v);
            out = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                   static_cast<uint8_t>(v >> 24)};
            return ok;
        };
    };
    auto bytes = [](size_t at, size_t n) {
        return [at, n](AnswerReader& r, Bytes& out) {
            out = {0xEE};
            return r.bytes(at, n, out);
        };
    };
    // The reads of a run of bytes that an offset alone describes.
    using RunRead = bool (AnswerReader::*)(size_t, std::vector<uint8_t>&);
    auto run = [](RunRead read, size_t at) {
        return [read, at](AnswerReader& r, Bytes& out) {
            out = {0xEE};
            return (r.*read)(at, out);
        };
    };
    auto from = [run](size_t at) { return run(&AnswerReader::bytesFrom, at); };
    auto prefixed8 = [run](size_t at) { return run(&AnswerReader::lengthPrefixed8, at); };
    auto prefixed16 = [run](size_t at) { return run(&AnswerReader::lengthPrefixed16, at); };
    auto holds = [](uint64_t n) {
        return [n](AnswerReader& r, Bytes& out) {
            out.clear();
            return r.holds(n);
        };
    };
    const Case cases[] = {
        {"u8 last", u8(6), true, {0x78}},
        {"u8 past", u8(7), false, {0xEE}},
        {"u8 far past", u8(size_t(-1)), false, {0xEE}},
        {"u16 last", u16(5), true, {0x56, 0x78}},
        {"u16 half past", u16(6), false, {0xEE, 0xEE}},
        {"u16 far past", u16(size_t(-1)), false, {0xEE, 0xEE}},
        {"u32 last", u32(3), true, {0x12, 0x34, 0x56, 0x78}},
        {"u32 past", u32(4), false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"bytes to the end", bytes(5, 2), true, {0x56, 0x78}},
        {"no bytes at the end", bytes(7, 0), true, {}},
        {"bytes one past", bytes(5, 3), false, {0xEE}},
        {"bytes starting past", bytes(8, 0), false, {0xEE}},
        {"bytes of a huge count", bytes(1, size_t(-1)), false, {0xEE}},
        {"the rest", from(3), true, {0x12, 0x34, 0x56, 0x78}},
        {"the empty rest", from(7), true, {}},
        {"a rest past the end", from(8), false, {0xEE}},
        {"length byte 3, three bytes", prefixed8(2), true, {0x12, 0x34, 0x56}},
        {"length byte 0x12, too few bytes", prefixed8(3), false, {0xEE}},
        {"length byte past the end", prefixed8(7), false, {0xEE}},
        {"u16 length 0x1203, too few bytes", prefixed16(2), false, {0xEE}},
        {"u16 length cut", prefixed16(6), false, {0xEE}},
        {"holds all", holds(7), true, {}},
        {"holds one more", holds(8), false, {}},
        {"holds beyond 32 bits", holds(uint64_t{1} << 32), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t code = ResultCode::ResponseTimeout;
        AnswerReader reader(answer, code);
        Bytes value;
        EXPECT_EQ(c.read(reader, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(code, c.ok ? ResultCode::ResponseTimeout : ResultCode::UnexpectedResponseVoveLength);
    }

    // A length byte of 0 reads no bytes, even at the very end.
    int32_t code = ResultCode::ResponseTimeout;
    const Bytes zero{0x00};
    AnswerReader reader(zero, code);
    Bytes out{0xEE};
    EXPECT_TRUE(reader.lengthPrefixed8(0, out));
    EXPECT_TRUE(out.empty());
}

TEST(AnswerReader, APacketsReaderMarksThatPacket) {
    BaseVovePacket packet(0x0100);
    packet.mPureResp = {0x05, 0x5B};
    AnswerReader reader(packet);
    EXPECT_EQ(reader.size(), 2u);
    uint8_t v = 0;
    EXPECT_TRUE(reader.u8(1, v));
    EXPECT_EQ(packet.mResultCode, ResultCode::ResponseTimeout);
    EXPECT_FALSE(reader.u8(2, v));
    EXPECT_EQ(packet.mResultCode, ResultCode::UnexpectedResponseVoveLength);
    EXPECT_EQ(v, 0x5B);
}

}  // namespace
