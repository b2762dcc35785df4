#include "libLinker/transport/h4_transport.h"

#include <gtest/gtest.h>

#include "tests/sim/sim_device.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class H4TransportTest : public ::testing::Test {
protected:
    std::deque<uint8_t> queue(const Bytes& b) { return std::deque<uint8_t>(b.begin(), b.end()); }
    LogCapture log{0};
    H4Transport t{0x0001};
};

TEST_F(H4TransportTest, ItemsGoOutUnchanged) {
    const Bytes item = {0x00, 0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C};
    EXPECT_TRUE(t.parseTxDataToPacket(item, 59));
    ASSERT_EQ(t.getTxPacketQueueSize(), 1u);
    EXPECT_EQ(t.frontTxPacket(), item);
}

TEST_F(H4TransportTest, UartRecognisers) {
    const struct {
        const char* name;
        Bytes data;
        int kind;  // 0 Vove, 1 ACL, 2 HCI
        bool accepted;
        size_t left;  // bytes left in the queue afterwards
        std::string line;
    } cases[] = {
        {"Vove 5A", sim::frame::vove(0x05, 0x5A, 1, {}), 0, true, 0, ""},
        {"Vove 5D", sim::frame::vove(0x15, 0x5D, 1, {}), 0, true, 0, ""},
        {"Vove unknown type", sim::frame::vove(0x05, 0x33, 1, {}), 0, false, 5,
         "tag = H4Transport(0x0001), <<Noise?>> Unknown vove_type=0x33"},
        {"Vove 5000", sim::frame::vove(0x05, 0x5B, 1, Bytes(4994, 1)), 0, true, 0, ""},
        {"Vove 5001", sim::frame::vove(0x05, 0x5B, 1, Bytes(4995, 1)), 0, false, 5000,
         "tag = H4Transport(0x0001), warning = <<Noise?>> VOVE lenght > 5000"},
        {"Vove waits", {0x05, 0x5B, 0x08}, 0, false, 3, ""},
        {"ACL 5000", sim::frame::acl(Bytes(4995, 2)), 1, true, 0, ""},
        {"ACL 5001", sim::frame::acl(Bytes(4996, 2)), 1, false, 5000,
         "tag = H4Transport(0x0001), warning = <<Noise?>> ACL lenght > 5000"},
        {"HCI", sim::frame::hciEvent(0x0F, {4, 4, 4, 4}), 2, true, 0, ""},
        {"HCI waits", {0x04}, 2, false, 1, ""},
    };
    for (const auto& c : cases) {
        log.clear();
        t.clearRxPacketQueue();
        std::deque<uint8_t> q = queue(c.data);
        const bool r = c.kind == 0 ? t.parseVoveFrame(q) : c.kind == 1 ? t.parseAcl(q) : t.parseHciEvent(q);
        EXPECT_EQ(r, c.accepted) << c.name;
        EXPECT_EQ(q.size(), c.left) << c.name;
        EXPECT_EQ(t.getRxPacketQueueSize(), c.accepted ? 1u : 0u) << c.name;
        if (c.accepted) {
            Bytes expected(1, 0x00);  // current channel, none seen yet
            for (uint8_t b : c.data) expected.push_back(b);
            EXPECT_EQ(t.frontRxPacket(), expected) << c.name;
        }
        if (!c.line.empty()) {
            EXPECT_TRUE(log.contains(c.line)) << c.name;
        } else {
            EXPECT_EQ(log.count("warning"), 0u) << c.name;
        }
    }
}

}  // namespace
