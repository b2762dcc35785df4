/*
 * Pins down the exact text and byte order produced by the hex helpers, and how they treat short,
 * odd-length or malformed input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hex_util.h"

namespace {
using Bytes = std::vector<uint8_t>;

TEST(HexUtilTest, PrefixedHexTexts) {
    EXPECT_EQ(toPrefixedHex({}), "0x");
    EXPECT_EQ(toPrefixedHex({0x00, 0x05, 0x5A, 0xAB}), "0x00055AAB");
    EXPECT_EQ(uint16ToHex(0x0100, false), "0x0100");
    // With the flag set the low byte is printed first, so 0x2C80 becomes 80 then 2C.
    EXPECT_EQ(uint16ToHex(0x2C80, true), "0x802C");
    EXPECT_EQ(uint32ToLittleEndianHex(4096), "0x00100000");
    EXPECT_EQ(uint32ToLittleEndianHex(1), "0x01000000");
    EXPECT_EQ(uint32ToLittleEndianHex(0), "0x00000000");
    EXPECT_EQ(uint32ToLittleEndianHex(0xDEADBEEF), "0xEFBEADDE");
}

TEST(HexUtilTest, BytesToUint16TakesMissingBytesAsZero) {
    EXPECT_EQ(bytesToUint16({0x01, 0x0D}), 0x0D01);
    EXPECT_EQ(bytesToUint16({0x7F}), 0x007F);
    EXPECT_EQ(bytesToUint16({}), 0);
    // Only the first two bytes count, low byte first; the third is ignored.
    EXPECT_EQ(bytesToUint16({0x34, 0x12, 0xFF}), 0x1234);
}

// Text is read in pairs. In 0xDEF the leftover F becomes 0x0F, not 0xF0.
TEST(HexUtilTest, HexStringToBytes) {
    struct Case {
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"0x0A1b", {0x0A, 0x1B}},
        {"0X0A", {0x00, 0x0A}},  // only a lower-case x is a prefix
        {"0xDEF", {0xDE, 0x0F}},
        {"0A1B", {0x0A, 0x1B}},
        {"", {}},
        {"0x", {}},
        {"zz12", {0x00, 0x12}},  // no valid digit gives 0
        {"1z", {0x01}},          // leading valid digits count
        {"F", {0x0F}},
    };
    for (const auto& c : cases) EXPECT_EQ(hexStringToBytes(c.text), c.bytes) << c.text;
}

TEST(HexUtilTest, RedactedHexKeepsTheHeaderOnly) {
    EXPECT_EQ(redactedHex({0x05, 0x5A, 0x04, 0x00, 0x0C, 0x0A, 0x01, 0x02}, 6), "0x055A04000C0A<2 bytes redacted>");
    // The count is of bytes beyond the header, so input shorter than the header gives 0 and does
    // not wrap below zero.
    EXPECT_EQ(redactedHex({0x01, 0x02}, 6), "0x0102<0 bytes redacted>");
    EXPECT_EQ(redactedHex({0x01, 0x02}, 0), "0x<2 bytes redacted>");
}

}  // namespace
