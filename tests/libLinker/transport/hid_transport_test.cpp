#include "libLinker/transport/hid_transport.h"

#include <gtest/gtest.h>

#include "libLinker/common/log_sink_registry.h"
#include "tests/sim/sim_device.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t kHandle = 0x0100;
const std::string kWarn = "tag = HidTransport(0x0100), warning = ";

Bytes chunk(uint8_t channel, const Bytes& data) {
    Bytes c{0x07, static_cast<uint8_t>(data.size()), channel};
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes withChannel(uint8_t channel, const Bytes& frame) {
    Bytes out(1, channel);
    for (uint8_t b : frame) out.push_back(b);
    return out;
}

Bytes voveFrame(size_t total, uint8_t start = 0x05) {
    Bytes payload(total - 6);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(0x40 + (i * 7) % 0x30);  // never a start byte
    return sim::frame::vove(start, 0x5B, 0x0A0C, payload);
}

// Feeds data to one channel in chunks of at most 61 bytes; returns whether any call completed a frame.
bool feed(HidTransport& t, uint8_t channel, const Bytes& data) {
    bool any = false;
    for (size_t i = 0; i < data.size(); i += 61) {
        const size_t n = std::min<size_t>(61, data.size() - i);
        any |= t.parseRxData(chunk(channel, Bytes(data.begin() + i, data.begin() + i + n)));
    }
    return any;
}

std::vector<Bytes> drain(HidTransport& t) {
    std::vector<Bytes> out;
    while (t.getRxPacketQueueSize() > 0) {
        out.push_back(t.frontRxPacket());
        t.popRxPacket();
    }
    return out;
}

class HidTransportTest : public ::testing::Test {
protected:
    LogCapture log{kHandle >> 8};
    HidTransport t{kHandle};
};

TEST_F(HidTransportTest, CutsItemsIntoReports) {
    const struct {
        size_t dataLength;
        int mtu;
        std::vector<uint8_t> lengths;
        size_t reportSize;
    } cases[] = {
        {120, 59, {59, 59, 2}, 62}, {59, 59, {59}, 62}, {60, 59, {59, 1}, 62},
        {1, 59, {1}, 62},           {0, 59, {}, 62},    {30, 23, {23, 7}, 26},
        {300, 300, {255, 45}, 258},  // the length byte cannot say more than 255
    };
    for (const auto& c : cases) {
        Bytes item{0x81};
        for (size_t i = 0; i < c.dataLength; ++i) item.push_back(static_cast<uint8_t>(i + 1));
        EXPECT_TRUE(t.parseTxDataToPacket(item, c.mtu));
        ASSERT_EQ(t.getTxPacketQueueSize(), c.lengths.size()) << c.dataLength;
        size_t offset = 1;
        for (uint8_t n : c.lengths) {
            const Bytes r = t.frontTxPacket();
            t.popTxPacket();
            ASSERT_EQ(r.size(), c.reportSize);
            EXPECT_EQ(r[0], 0x06);
            EXPECT_EQ(r[1], n);
            EXPECT_EQ(r[2], 0x81);
            EXPECT_EQ(Bytes(r.begin() + 3, r.begin() + 3 + n), Bytes(item.begin() + offset, item.begin() + offset + n));
            EXPECT_EQ(Bytes(r.begin() + 3 + n, r.end()), Bytes(r.size() - 3 - n, 0));
            offset += n;
        }
    }
    EXPECT_TRUE(t.parseTxDataToPacket({}, 59));  // no channel byte: nothing to send
    EXPECT_EQ(t.getTxPacketQueueSize(), 0u);
    EXPECT_TRUE(t.frontTxPacket().empty());
    t.popTxPacket();
}

TEST_F(HidTransportTest, FrameAcrossTwoChunks) {
    const Bytes f = voveFrame(70);
    EXPECT_FALSE(t.parseRxData(chunk(0x80, Bytes(f.begin(), f.begin() + 61))));
    EXPECT_EQ(t.getRxPacketQueueSize(), 0u);
    EXPECT_TRUE(t.parseRxData(chunk(0x80, Bytes(f.begin() + 61, f.end()))));
    EXPECT_EQ(drain(t), std::vector<Bytes>{withChannel(0x80, f)});
    EXPECT_TRUE(log.contains("tag = HidTransport(0x0100), step = [RXP 70] " + toHexString(f)));
}

TEST_F(HidTransportTest, TwoFramesInOneChunk) {
    const Bytes a = sim::frame::response(0x2C80, 0, {1});
    const Bytes b = sim::frame::indication(0x0CD6, {2, 3});
    EXPECT_TRUE(t.parseRxData(chunk(0x00, concat({a, b}))));
    EXPECT_EQ(drain(t), (std::vector<Bytes>{withChannel(0, a), withChannel(0, b)}));
}

TEST_F(HidTransportTest, ChannelsReassembleIndependently) {
    const Bytes a = voveFrame(100), b = voveFrame(80);
    // 0x80 and 0x81 interleaved.
    EXPECT_FALSE(t.parseRxData(chunk(0x80, Bytes(a.begin(), a.begin() + 50))));
    EXPECT_FALSE(t.parseRxData(chunk(0x81, Bytes(b.begin(), b.begin() + 40))));
    EXPECT_TRUE(t.parseRxData(chunk(0x80, Bytes(a.begin() + 50, a.end()))));
    EXPECT_TRUE(t.parseRxData(chunk(0x81, Bytes(b.begin() + 40, b.end()))));
    EXPECT_EQ(drain(t), (std::vector<Bytes>{withChannel(0x80, a), withChannel(0x81, b)}));
    // 0x00 and 0x90 share the default queue: the frame completes under the later channel byte.
    EXPECT_FALSE(t.parseRxData(chunk(0x00, Bytes(a.begin(), a.begin() + 50))));
    EXPECT_FALSE(t.parseRxData(chunk(0x82, Bytes(b.begin(), b.begin() + 40))));
    EXPECT_TRUE(t.parseRxData(chunk(0x90, Bytes(a.begin() + 50, a.end()))));
    EXPECT_EQ(drain(t), std::vector<Bytes>{withChannel(0x90, a)});
}

TEST_F(HidTransportTest, RecognitionRules) {
    const Bytes good = sim::frame::response(0x0A0C, 0, {9});
    const struct {
        const char* name;
        Bytes data;
        std::vector<Bytes> frames;  // completed, in order (good is appended to data in every case)
        std::string warning;        // expected warning; empty = none at all
    } cases[] = {
        {"unknown byte", {0x33}, {good}, ""},
        {"HCI event", sim::frame::hciEvent(0x0E, {1, 2}), {sim::frame::hciEvent(0x0E, {1, 2}), good}, ""},
        {"HCI event FF", sim::frame::hciEvent(0xFF, {}), {sim::frame::hciEvent(0xFF, {}), good}, ""},
        {"HCI bad code", {0x04, 0x01}, {good}, "<<Noise?>> parsing_hci_event"},
        {"ACL", sim::frame::acl({7, 8}), {sim::frame::acl({7, 8}), good}, ""},
        {"ACL bad header", {0x02, 0x01, 0x0F}, {good}, "<<Noise?>> parsing_acl"},
        {"ACL empty body", {0x02, 0x00, 0x0F, 0x00, 0x00}, {good}, "<<Noise?>> ACL body_len == 0"},
        {"ACL too long", {0x02, 0x00, 0x0F, 0x00, 0x09}, {good}, "<<Noise?>> ACL lenght > 2000"},
        {"Vove too short", {0x05, 0x5B, 0x01, 0x00}, {good}, "<<Noise?>> VOVE lenght < 6, wrong format"},
        {"Vove start 0x07", sim::frame::vove(0x07, 0x5B, 0x0102, {}), {sim::frame::vove(0x07, 0x5B, 0x0102, {}), good}, ""},
        {"Vove start 0x15", sim::frame::vove(0x15, 0x5D, 0x0102, {}), {sim::frame::vove(0x15, 0x5D, 0x0102, {}), good}, ""},
    };
    for (const auto& c : cases) {
        log.clear();
        t.clearRxPacketQueue();
        // A refused frame loses only its first byte; the rest is tried again with the next chunk.
        t.parseRxData(chunk(0x80, c.data));
        t.parseRxData(chunk(0x80, good));
        EXPECT_EQ(drain(t).size(), c.frames.size()) << c.name;
        t.clearRxPacketQueue();
        t.parseRxData(chunk(0x80, concat({c.data, good})));
        t.parseRxData(chunk(0x80, {}));
        std::vector<Bytes> expected;
        for (const auto& f : c.frames) expected.push_back(withChannel(0x80, f));
        EXPECT_EQ(drain(t), expected) << c.name;
        if (c.warning.empty()) {
            EXPECT_EQ(log.count("warning"), 0u) << c.name;
        } else {
            EXPECT_TRUE(log.contains(kWarn + c.warning)) << c.name;
        }
    }
}

TEST_F(HidTransportTest, LengthLimits) {
    const struct {
        size_t total;
        bool accepted;
    } cases[] = {{6, true}, {2000, true}, {2001, false}};
    for (const auto& c : cases) {
        log.clear();
        t.clearRxPacketQueue();
        const Bytes f = voveFrame(c.total);
        feed(t, 0x81, f);
        EXPECT_EQ(drain(t), c.accepted ? std::vector<Bytes>{withChannel(0x81, f)} : std::vector<Bytes>{})
            << c.total;
        EXPECT_EQ(log.contains(kWarn + "<<Noise?>> VOVE lenght > 2000"), !c.accepted) << c.total;
    }
    // ACL: total = body + 5.
    t.clearRxPacketQueue();
    const Bytes acl = sim::frame::acl(Bytes(1995, 0x42));
    feed(t, 0x81, acl);
    EXPECT_EQ(drain(t), std::vector<Bytes>{withChannel(0x81, acl)});
}

TEST_F(HidTransportTest, IncompleteFramesWait) {
    const Bytes f = sim::frame::response(0x0A0C, 0, {1, 2, 3, 4});  // 05 5B 07 00 ...
    for (size_t cut : {size_t(1), size_t(3), size_t(4), f.size() - 1}) {
        t.clearRxPacketQueue();
        log.clear();
        EXPECT_FALSE(t.parseRxData(chunk(0x00, Bytes(f.begin(), f.begin() + cut)))) << cut;
        EXPECT_EQ(log.count("warning"), 0u);
        EXPECT_TRUE(t.parseRxData(chunk(0x00, Bytes(f.begin() + cut, f.end())))) << cut;
        EXPECT_EQ(drain(t), std::vector<Bytes>{withChannel(0, f)}) << cut;
    }
}

TEST_F(HidTransportTest, ShortAndOverlongChunks) {
    const Bytes f = sim::frame::response(0x0A0C, 0, {1});
    EXPECT_FALSE(t.parseRxData({}));
    EXPECT_FALSE(t.parseRxData({0x07, 0x05}));
    // L says more than the chunk holds: only the bytes present are taken.
    Bytes c = chunk(0x80, f);
    c[1] = 200;
    EXPECT_TRUE(t.parseRxData(c));
    EXPECT_EQ(drain(t), std::vector<Bytes>{withChannel(0x80, f)});
    // L says less: the rest of the chunk is ignored.
    Bytes padded = concat({chunk(0x80, f), Bytes(20, 0x05)});
    EXPECT_TRUE(t.parseRxData(padded));
    EXPECT_EQ(drain(t), std::vector<Bytes>{withChannel(0x80, f)});
    EXPECT_FALSE(t.parseRxData(chunk(0x80, {})));
}

TEST_F(HidTransportTest, ClearingDropsHalfFrames) {
    const Bytes f = voveFrame(70);
    const Bytes g = sim::frame::response(0x0A0C, 0, {1});
    EXPECT_FALSE(t.parseRxData(chunk(0x80, Bytes(f.begin(), f.begin() + 30))));
    EXPECT_TRUE(t.parseRxData(chunk(0x81, g)));
    EXPECT_TRUE(t.clearRxPacketQueue());
    EXPECT_EQ(t.getRxPacketQueueSize(), 0u);
    // The rest of the old frame is examined as the start of a new one; the next frame still arrives.
    t.parseRxData(chunk(0x80, Bytes(f.begin() + 30, f.end())));
    EXPECT_TRUE(drain(t).empty());
    t.clearRxPacketQueue();
    EXPECT_TRUE(t.parseRxData(chunk(0x80, g)));
    EXPECT_EQ(drain(t), std::vector<Bytes>{withChannel(0x80, g)});
    t.popRxPacket();  // empty queue: nothing happens
    EXPECT_TRUE(t.frontRxPacket().empty());
}

TEST_F(HidTransportTest, QueueOperations) {
    EXPECT_TRUE(t.pushTxPacket({1, 2}));
    EXPECT_TRUE(t.pushTxPacket({3}));
    EXPECT_EQ(t.getTxPacketQueueSize(), 2u);
    EXPECT_EQ(t.frontTxPacket(), (Bytes{1, 2}));
    EXPECT_TRUE(t.clearTxPacketQueue());
    EXPECT_EQ(t.getTxPacketQueueSize(), 0u);
    t.parseRxData(chunk(0x83, {0x33}));  // sets the current channel
    EXPECT_TRUE(t.pushRxPacket({9, 9}));
    EXPECT_EQ(t.frontRxPacket(), (Bytes{0x83, 9, 9}));
    EXPECT_EQ(t.getTag(), "HidTransport(0x0100)");
}

}  // namespace
