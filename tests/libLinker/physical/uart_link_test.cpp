// The COM-port link and its transport together over a pseudo-terminal, driven the way the
// host's threads drive them.
#include "libLinker/physical/uart_phy.h"
#include "libLinker/transport/h4_transport.h"

#include "platform/serial.h"
#include "tests/sim/uart_pty_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kPort = 43;

// A Vove answer whose body holds every byte the XON/XOFF escaping has to deal with.
Bytes voveFrame() {
    Bytes f = {0x05, 0x5B, 0x08, 0x00, 0x0C, 0x0A, 0x77, 0x11, 0x13, 0x88, 0xEE, 0xEC};
    return f;
}

Bytes escaped(const Bytes& data) { return xonXoffEscaped(data); }

class UartLink : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        platform::setSerialPortPath(kPort, sim.slavePath());
        platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>&) { return true; });
        auto p = std::make_shared<LinkParam>(2, 59, 0, 0);
        p->comPort = kPort;
        p->handshake = GetParam();
        ASSERT_EQ(phy.open(p), 0);
    }
    void TearDown() override {
        phy.close();
        platform::clearSerialPortPaths();
        platform::setSerialPortLister(nullptr);
    }
    bool xonxoff() const { return GetParam() == 2; }
    // One receive pass per millisecond, as the receive thread does every cycle, until a frame completes.
    std::vector<Bytes> receiveFrames(size_t count) {
        std::vector<Bytes> frames;
        for (int i = 0; i < 3000 && frames.size() < count; ++i) {
            Bytes chunk;
            if (phy.read(chunk) > 0 && transport.parseRxData(chunk)) {
                while (transport.getRxPacketQueueSize() != 0) {
                    frames.push_back(transport.frontRxPacket());
                    transport.popRxPacket();
                }
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }
    UartPtySim sim;
    UartPhy phy{0x0100};
    H4Transport transport{0x0100};
};

TEST_P(UartLink, FrameFromTheDeviceArrivesAsChannelZeroPacket) {
    const Bytes frame = voveFrame();
    const Bytes wire = xonxoff() ? escaped(frame) : frame;
    // Split inside an escape pair when there is one.
    ASSERT_TRUE(sim.send(Bytes(wire.begin(), wire.begin() + 7)));
    ASSERT_TRUE(sim.send(Bytes(wire.begin() + 7, wire.end())));
    Bytes expected = {0x00};
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(receiveFrames(1), std::vector<Bytes>{expected});
}

TEST_P(UartLink, ItemGoesOutWholeAndEscapedInXonXoffMode) {
    Bytes item = {0x06};
    const Bytes frame = voveFrame();
    item.insert(item.end(), frame.begin(), frame.end());
    ASSERT_TRUE(transport.parseTxDataToPacket(item, 59));
    ASSERT_EQ(transport.getTxPacketQueueSize(), 1u);
    const Bytes wire = xonxoff() ? escaped(item) : item;
    {
        std::lock_guard<std::mutex> lock(phy.getWriteMutex());
        EXPECT_EQ(phy.write(transport.frontTxPacket()), static_cast<int>(wire.size()));
        transport.popTxPacket();
    }
    EXPECT_EQ(sim.receive(wire.size()), wire);
}

INSTANTIATE_TEST_SUITE_P(Handshake, UartLink, ::testing::Values(0, 2));

}  // namespace
