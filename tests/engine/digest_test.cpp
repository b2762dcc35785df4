/*
 * Checks the SHA-256, CRC-8 and CRC-32 routines against fixed expected values. The SHA-256 cases
 * turn a digest into lower-case hex and compare it with a literal, either through a new context or
 * through one the caller passes in and uses again. Other cases cut one message into pieces in many
 * ways and require the same digest each time, which exercises the carry of partly filled blocks
 * between updates.
 */
#include "engine/digest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "libLinker/common/log_sink_registry.h"

namespace {

// The pointer is borrowed from the string, so it is good only while that string lives and stays
// unmodified.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Lowering the text lets the expected digests be written in lower case. The cast to unsigned char
// comes first because tolower is undefined for negative char values.
std::string hex(const uint8_t* d, size_t n) {
    std::string s = toHexString(d, n);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Does not prepare ctx itself: it relies on a newly constructed context or on one that an earlier
// final has reset.
std::string sha256Hex(Sha256& ctx, const std::string& message) {
    Sha256::update(ctx, bytes(message), static_cast<uint32_t>(message.size()));
    uint8_t digest[32];
    Sha256::final(ctx, digest);
    return hex(digest, 32);
}

std::string sha256Hex(const std::string& message) {
    Sha256 ctx;
    return sha256Hex(ctx, message);
}

TEST(Sha256, Fips180Examples) {
    struct Case {
        std::string message, digest;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The one-million-byte case fills exactly 15625 blocks of 64, so its padding takes a block of
    // its own. The message's size is logged instead of its text to keep a failure readable.
    for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
}

// Lengths around the padding edges: 55 bytes pad within one block, 56 need a second.
TEST(Sha256, PaddingBoundaries) {
    // Padding adds one marker byte and an 8-byte length: 55 + 9 = 64 fills one block, 119 + 9 =
    // 128 fills two, and 120 spills into a third.
    struct Case {
        size_t length;
        const char* digest;
    } cases[] = {
        {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {119, "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {120, "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const auto& c : cases) EXPECT_EQ(sha256Hex(std::string(c.length, 'a')), c.digest) << c.length;
}

TEST(Sha256, SameDigestHoweverTheInputIsSplit) {
    std::string message;
    // The step 37 is odd, so the 200 byte values are all different and a lost, repeated or swapped
    // piece changes the input.
    for (int i = 0; i < 200; ++i) message.push_back(static_cast<char>(i * 37 + 11));
    const std::string whole = sha256Hex(message);

    // The first cut visits each position and the second moves in steps of 7 to limit the work.
    // With i = 60 and j = 67, the middle piece completes the first block with 4 bytes and leaves 3
    // for the next.
    for (size_t i = 0; i <= message.size(); ++i)
        for (size_t j = i; j <= message.size(); j += 7) {
            Sha256 ctx;
            Sha256::update(ctx, bytes(message), static_cast<uint32_t>(i));
            // An empty update in mid-message must disturb neither the buffered bytes nor the
            // running length.
            Sha256::update(ctx, bytes(message) + i, 0);
            Sha256::update(ctx, bytes(message) + i, static_cast<uint32_t>(j - i));
            Sha256::update(ctx, bytes(message) + j, static_cast<uint32_t>(message.size() - j));
            uint8_t digest[32];
            Sha256::final(ctx, digest);
            ASSERT_EQ(hex(digest, 32), whole) << "split at " << i << " and " << j;
        }

    Sha256 ctx;
    for (char c : message) Sha256::update(ctx, reinterpret_cast<const uint8_t*>(&c), 1);
    uint8_t digest[32];
    Sha256::final(ctx, digest);
    EXPECT_EQ(hex(digest, 32), whole) << "byte by byte";
}

TEST(Sha256, FinalLeavesTheContextReadyForTheNextDigest) {
    Sha256 ctx;
    const std::string first = sha256Hex(ctx, std::string(100, 'x'));
    EXPECT_EQ(sha256Hex(ctx, std::string(100, 'x')), first);
    // The earlier 100-byte messages end 36 bytes into a block, so stale bytes or a stale length
    // would spoil this short digest.
    EXPECT_EQ(sha256Hex(ctx, "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Crc8, KnownValues) {
    struct Case {
        std::vector<uint8_t> data;
        uint8_t crc;
    } cases[] = {
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x45},
        {{}, 0x00},
        {{'a', 'b', 'c'}, 0x95},
        {{0x01}, 0x8C},
        {{0x80}, 0x5E},
    };
    // An empty vector may return a null data pointer, so the empty case also needs a zero length
    // to be handled without reading.
    for (const auto& c : cases)
        EXPECT_EQ(calcCrc8(c.data.data(), static_cast<uint32_t>(c.data.size())), c.crc)
            << toHexString(c.data);
}

// The empty text gives 0 because the usual all-ones start value and the final inversion cancel
// out, so calcCrc32 has to apply both itself.
TEST(Crc32, KnownValues) {
    struct Case {
        std::string data;
        uint32_t crc;
    } cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calcCrc32(bytes(c.data), static_cast<uint32_t>(c.data.size())), c.crc) << c.data;
}

}  // namespace
