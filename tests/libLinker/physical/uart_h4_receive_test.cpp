/*
 * Feeds raw bytes to the H4 transport and checks which packets come out and what stays in its
 * reassembly queue. Parsing returns true when a chunk completes at least one frame, and finished
 * packets then wait in a separate queue until they are popped. An incomplete frame stays in the
 * reassembly queue for the next chunk, while noise is dropped so that a later frame is still
 * found.
 */
#include "libLinker/transport/h4_transport.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Exposes the shared reassembly queue, to show that noise cannot pile up in it.
class ProbedH4 : public H4Transport {
public:
    using H4Transport::H4Transport;
    size_t pendingBytes() { return reassemblyQueue(0).size(); }
};

// Builds a frame with a four-byte header: 0x05, the type, and the body length with its low byte
// first. A 66-byte body gives 05 5B 42 00 and 70 bytes in all. The body counts up from fill, so a
// lost or swapped byte shows in a comparison.
Bytes vove(uint8_t type, size_t bodyLen, uint8_t fill = 0xA0) {
    Bytes f = {0x05, type, static_cast<uint8_t>(bodyLen & 0xFF), static_cast<uint8_t>(bodyLen >> 8)};
    for (size_t i = 0; i < bodyLen; ++i) f.push_back(static_cast<uint8_t>(fill + i));
    return f;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The transport puts a 0x00 in front of each frame it hands out, so expected packets need it too.
Bytes rxPacket(const Bytes& frame) { return cat({{0x00}, frame}); }

std::vector<Bytes> drain(H4Transport& t) {
    std::vector<Bytes> out;
    while (t.getRxPacketQueueSize() != 0) {
        out.push_back(t.frontRxPacket());
        t.popRxPacket();
    }
    return out;
}

TEST(UartH4Receive, FrameSpreadOverChunksIsReportedWhenComplete) {
    ProbedH4 t(0x0100);
    // The cuts give chunks of 1, 2, 58 and 9 bytes. The second one ends between the two length
    // bytes, when the full size cannot be known yet.
    const Bytes frame = vove(0x5B, 66);  // 70 bytes
    EXPECT_FALSE(t.parseRxData(Bytes(frame.begin(), frame.begin() + 1)));
    EXPECT_FALSE(t.parseRxData(Bytes(frame.begin() + 1, frame.begin() + 3)));  // 05 5B 42: waits
    EXPECT_FALSE(t.parseRxData(Bytes(frame.begin() + 3, frame.begin() + 61)));
    EXPECT_EQ(t.getRxPacketQueueSize(), 0u);
    EXPECT_TRUE(t.parseRxData(Bytes(frame.begin() + 61, frame.end())));
    EXPECT_EQ(drain(t), std::vector<Bytes>{rxPacket(frame)});
    EXPECT_EQ(t.pendingBytes(), 0u);
}

struct StreamCase {
    const char* name;
    Bytes stream;
    std::vector<Bytes> frames;
    size_t leftOver;
};

TEST(UartH4Receive, RecognisesFramesInARawStream) {
    // Frame a is six bytes long, the shortest accepted, whereas the refused five-byte case below
    // declares a body of one.
    const Bytes a = vove(0x5A, 2), b = vove(0x5D, 5, 0x10), hci = {0x04, 0x0E, 0x02, 0x01, 0x02};
    const Bytes acl = {0x02, 0x00, 0x0F, 0x03, 0x00, 0x07, 0x08, 0x09};
    const StreamCase cases[] = {
        {"two frames in one chunk", cat({a, b}), {a, b}, 0},
        {"noise before a frame", cat({{0x33, 0x00, 0xFF}, a}), {a}, 0},
        {"hci event and acl packet", cat({hci, acl}), {hci, acl}, 0},
        // Bytes a recogniser refuses are dropped one by one and the rest is tried at once.
        {"unknown vove type, then a frame", cat({{0x05, 0x99, 0x01, 0x00}, a}), {a}, 0},
        {"vove shorter than six, then a frame", cat({{0x05, 0x5A, 0x01, 0x00, 0x00}, b}), {b}, 0},
        {"bad hci event code, then a frame", cat({{0x04, 0x33}, a}), {a}, 0},
        {"acl with length 0, then a frame", cat({{0x02, 0x00, 0x0F, 0x00, 0x00}, a}), {a}, 0},
        {"frame then a partial one", cat({a, {0x05, 0x5B, 0x08}}), {a}, 3},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbedH4 t(0x0100);
        // A partial frame at the end does not turn the result false if an earlier frame was
        // completed.
        EXPECT_EQ(t.parseRxData(c.stream), !c.frames.empty());
        std::vector<Bytes> expected;
        for (const Bytes& f : c.frames) expected.push_back(rxPacket(f));
        EXPECT_EQ(drain(t), expected);
        EXPECT_EQ(t.pendingBytes(), c.leftOver);
    }
}

TEST(UartH4Receive, RefusedBytesAreWarnedAbout) {
    LogCapture log(1);
    ProbedH4 t(0x0100);
    t.parseRxData({0x05, 0x99, 0x01, 0x00});
    EXPECT_TRUE(log.contains("<<Noise?>> Unknown vove_type=0x99"));
    EXPECT_FALSE(log.contains("Parsing HID Packet Failed"));
}

TEST(UartH4Receive, NoiseDoesNotPileUp) {
    ProbedH4 t(0x0100);
    Bytes noise;
    for (int i = 0; i < 100000; ++i) {
        noise.push_back(0x04);  // each looks like an HCI event start and is refused
        noise.push_back(0x33);
    }
    EXPECT_FALSE(t.parseRxData(noise));
    // The bound does not depend on the 200000 bytes fed in, and the real frame that follows must
    // still be recognised.
    EXPECT_LE(t.pendingBytes(), 1u);
    const Bytes a = vove(0x5C, 3);
    EXPECT_TRUE(t.parseRxData(a));
    EXPECT_EQ(drain(t), std::vector<Bytes>{rxPacket(a)});
}

TEST(UartH4Receive, ClearingForgetsAHalfReceivedFrame) {
    ProbedH4 t(0x0100);
    const Bytes a = vove(0x5A, 10);
    EXPECT_FALSE(t.parseRxData(Bytes(a.begin(), a.begin() + 6)));
    EXPECT_FALSE(t.parseRxData({}));
    // Without this call the remaining eight bytes would complete the frame. On their own they are
    // A2 to A9, none of which starts a frame.
    t.clearRxPacketQueue();
    EXPECT_EQ(t.pendingBytes(), 0u);
    // The rest arrives and is examined as the start of a new frame: nothing comes of it.
    EXPECT_FALSE(t.parseRxData(Bytes(a.begin() + 6, a.end())));
    EXPECT_EQ(t.getRxPacketQueueSize(), 0u);
}

}  // namespace
