/*
 * Pins down the byte stuffing that keeps 0x11 and 0x13 off a line with software flow control.
 * Escaping writes 0x77 and then the complement of the special byte, so 0x11 becomes 77 EE.
 * Decoding moves finished bytes from a pending buffer to the output and leaves a trailing 0x77
 * there until its partner arrives. The receiver keeps that buffer between chunks, and the last
 * test runs escaping and receiving against each other.
 */
#include "libLinker/physical/uart_phy.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(UartCodec, EscapesFlowControlAndEscapeBytes) {
    Bytes out = {0xAA};  // replaced, not appended to
    uart::escapeXonXoff({0x01, 0x77, 0x11, 0x13, 0x02}, out);
    EXPECT_EQ(out, (Bytes{0x01, 0x77, 0x88, 0x77, 0xEE, 0x77, 0xEC, 0x02}));
    uart::escapeXonXoff({}, out);
    EXPECT_TRUE(out.empty());
    // The second halves of the pairs need no escape themselves, because they are special only
    // after a 0x77.
    uart::escapeXonXoff({0x88, 0xEE, 0xEC, 0x12}, out);
    EXPECT_EQ(out, (Bytes{0x88, 0xEE, 0xEC, 0x12}));
}

// Here pending is what must stay in the input buffer and plainEnd is the expected return value. It
// is true only when the last byte taken was an ordinary one, so a completed pair, a held 0x77 and
// empty input give false.
struct DecodeCase {
    const char* name;
    Bytes in;
    Bytes out;
    Bytes pending;
    bool plainEnd;
};

TEST(UartCodec, DecodesOneBuffer) {
    const DecodeCase cases[] = {
        {"pair in the middle", {0x01, 0x77, 0x88, 0x02}, {0x01, 0x77, 0x02}, {}, true},
        {"all three pairs", {0x77, 0x88, 0x77, 0xEE, 0x77, 0xEC}, {0x77, 0x11, 0x13}, {}, false},
        {"escape before a data byte", {0x77, 0x41}, {0x77, 0x41}, {}, true},
        {"escape before an escape pair", {0x77, 0x77, 0x88}, {0x77, 0x77}, {}, false},
        {"trailing lone escape", {0x05, 0x77}, {0x05}, {0x77}, false},
        {"lone escape only", {0x77}, {}, {0x77}, false},
        {"two escapes", {0x77, 0x77}, {0x77}, {0x77}, false},
        {"empty", {}, {}, {}, false},
        {"one plain byte", {0x13}, {0x13}, {}, true},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pending = c.in;
        Bytes out = {0xFE};  // appended to
        EXPECT_EQ(uart::decodeXonXoff(pending, out), c.plainEnd);
        Bytes expected = {0xFE};
        expected.insert(expected.end(), c.out.begin(), c.out.end());
        EXPECT_EQ(out, expected);
        EXPECT_EQ(pending, c.pending);
    }
}

TEST(UartCodec, PairSplitAcrossChunksDecodesOnceTheSecondArrives) {
    uart::XonXoffReceiver rx;
    Bytes out;
    const uint8_t first[] = {0x01, 0x77};
    const uint8_t second[] = {0xEE};
    EXPECT_FALSE(rx.feed(first, sizeof first, out));
    EXPECT_EQ(out, Bytes{0x01});
    EXPECT_EQ(rx.pending(), Bytes{0x77});
    EXPECT_EQ(rx.heldCount(), 1);
    EXPECT_FALSE(rx.feed(second, sizeof second, out));
    EXPECT_EQ(out, (Bytes{0x01, 0x11}));
    EXPECT_TRUE(rx.pending().empty());
}

TEST(UartCodec, LoneEscapeIsPassedOnWhenTheHeldCountRunsOut) {
    uart::XonXoffReceiver rx;
    Bytes out;
    const uint8_t esc = 0x77;
    // Each new 0x77 pushes out the one before it and is held in turn, so N feeds give N - 1 bytes.
    // Feed N + 1 releases the held byte as well, which makes N + 1.
    for (int i = 0; i < uart::kMaxHeldDecodes; ++i) EXPECT_FALSE(rx.feed(&esc, 1, out));
    EXPECT_EQ(out.size(), static_cast<size_t>(uart::kMaxHeldDecodes - 1));
    EXPECT_EQ(rx.pending(), Bytes{0x77});
    EXPECT_TRUE(rx.feed(&esc, 1, out));
    EXPECT_EQ(out, Bytes(uart::kMaxHeldDecodes + 1, 0x77));
    EXPECT_TRUE(rx.pending().empty());
    EXPECT_EQ(rx.heldCount(), 0);

    // A plain byte at the end of a decode starts the count again.
    for (int i = 0; i < 100; ++i) rx.feed(&esc, 1, out);
    const uint8_t plain = 0x41;
    rx.feed(&plain, 1, out);
    EXPECT_EQ(rx.heldCount(), 0);
    EXPECT_TRUE(rx.pending().empty());
}

TEST(UartCodec, EscapedDataSurvivesAnyChunking) {
    // With a fixed seed the data and chunk sizes repeat on each run, so the round number is enough
    // to find a failure again.
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        Bytes data(rng() % 300);
        // Mostly the special bytes, so pairs straddle chunk edges often.
        const uint8_t pool[] = {0x77, 0x11, 0x13, 0x88, 0xEE, 0xEC, 0x00, 0x42};
        for (auto& b : data) b = pool[rng() % sizeof pool];
        Bytes wire;
        uart::escapeXonXoff(data, wire);
        for (uint8_t b : wire) ASSERT_TRUE(b != 0x11 && b != 0x13);
        uart::XonXoffReceiver rx;
        Bytes out;
        size_t pos = 0;
        while (pos < wire.size()) {
            const size_t n = std::min<size_t>(1 + rng() % 7, wire.size() - pos);
            rx.feed(wire.data() + pos, n, out);
            pos += n;
        }
        ASSERT_EQ(out, data) << "round " << round;
        ASSERT_TRUE(rx.pending().empty());
    }
}

}  // namespace
