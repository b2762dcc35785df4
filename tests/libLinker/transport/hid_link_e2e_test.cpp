// A frame goes out through the HID transport and link into the simulated device, and its answer
// comes back through GET_REPORT and reassembly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/nv_cmds.h"
#include "engine/result.h"
#include "libLinker/physical/hid_controller.h"
#include "libLinker/transport/hid_transport.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/sim_device.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Waits on the real clock, not on a number of yields: a loaded machine can run a yield loop
// out long before the other threads have been scheduled. The deadline is only a safety net,
// generous enough for a sanitizer build on a machine running many tests at once.
bool waitUntil(const std::function<bool()>& done, int realMs = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class HidLinkEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::unplugAll();
        dev = sim::SimDevice::create(0x1234, 0x5678);
        earbud = std::make_unique<sim::EarbudPairSim>(dev);
        sim::plug(dev);
        ASSERT_EQ(link.open(std::make_shared<LinkParam>(3, 59, 0x1234, 0x5678)), 0);
    }
    void TearDown() override { sim::unplugAll(); }

    void setNv(uint16_t key, const Bytes& value) {
        earbud->update([&](sim::EarbudPairSim& p) { p.agent.nv[key] = value; });
    }

    void sendItem(const Bytes& item) {
        ASSERT_TRUE(transport.parseTxDataToPacket(item, 59));
        std::lock_guard<std::mutex> lock(link.getWriteMutex());
        while (transport.getTxPacketQueueSize() > 0) {
            ASSERT_EQ(link.write(transport.frontTxPacket()), 0);
            transport.popTxPacket();
        }
    }
    // Polls like the receive thread until a frame is complete; empty when none comes.
    std::vector<Bytes> receive(int maxPolls = 20) {
        std::vector<Bytes> frames;
        for (int i = 0; i < maxPolls && frames.empty(); ++i) {
            Bytes chunk;
            if (link.read(chunk) > 0 && transport.parseRxData(chunk)) {
                while (transport.getRxPacketQueueSize() > 0) {
                    frames.push_back(transport.frontRxPacket());
                    transport.popRxPacket();
                }
            }
        }
        return frames;
    }

    LogCapture log{1};
    std::shared_ptr<sim::SimDevice> dev;
    std::unique_ptr<sim::EarbudPairSim> earbud;  // answers the NV reads
    HidController link{0x0100};
    HidTransport transport{0x0100};
};

TEST_F(HidLinkEndToEndTest, NvReadRoundTrip) {
    Bytes value;
    for (int i = 0; i < 130; ++i) value.push_back(static_cast<uint8_t>(0xC0 ^ i));
    setNv(0x1002, value);

    // The library builds the command...
    auto packet = std::make_shared<VoveReadNV>(0x0100);
    packet->mNvKey = 0x1002;
    Bytes item;
    packet->genReadNvPacket(item);
    // ... which must be what the layout says: local prefix 00, 05 5A, length 6, command 0C 0A,
    // key 02 10, read length E8 03.
    ASSERT_EQ(item, (Bytes{0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x02, 0x10, 0xE8, 0x03}));
    sendItem(item);
    ASSERT_EQ(dev->commands().size(), 1u);
    EXPECT_EQ(dev->commands()[0].channel, 0x00);
    EXPECT_EQ(dev->commands()[0].bytes, Bytes(item.begin() + 1, item.end()));
    for (const Bytes& r : dev->writtenReports()) EXPECT_EQ(r.size(), 64u);

    // 05 5B, length 137 (2 + status + key + n + 130), 0C 0A, status 00, key 02 10, n 82 00, value.
    Bytes expected = {0x00, 0x05, 0x5B, 0x89, 0x00, 0x0C, 0x0A, 0x00, 0x02, 0x10, 0x82, 0x00};
    for (uint8_t b : value) expected.push_back(b);
    dev->setMaxDataPerReport(50);  // the answer spreads over three reports
    const std::vector<Bytes> frames = receive();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], expected);
    // And the packet takes it as its answer.
    ASSERT_TRUE(packet->respParser(frames[0]));
    ASSERT_EQ(packet->mResults.size(), 1u);
    EXPECT_EQ(packet->mResults[0]->mData, value);
}

TEST_F(HidLinkEndToEndTest, AnswersOfTwoChannelsAndNoiseBetweenThem) {
    setNv(0x1002, {0x41});
    dev->setInterleave(true);
    dev->setMaxDataPerReport(7);
    dev->queueBytes(0x80, {0x33, 0x04, 0x01});  // noise on another channel, split across the answer
    sendItem({0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x02, 0x10, 0xE8, 0x03});
    dev->queueFrame(0x80, sim::frame::hciEvent(0x0E, {0x01, 0x02}));
    std::vector<Bytes> all;
    for (int i = 0; i < 5 && all.size() < 2; ++i)
        for (const Bytes& f : receive()) all.push_back(f);
    ASSERT_EQ(all.size(), 2u);
    std::sort(all.begin(), all.end());  // channels complete in either order
    EXPECT_EQ(all[0], (Bytes{0x00, 0x05, 0x5B, 0x08, 0x00, 0x0C, 0x0A, 0x00, 0x02, 0x10, 0x01, 0x00, 0x41}));
    EXPECT_EQ(all[1], (Bytes{0x80, 0x04, 0x0E, 0x02, 0x01, 0x02}));
    EXPECT_TRUE(log.contains("warning = <<Noise?>> parsing_hci_event"));
}

TEST_F(HidLinkEndToEndTest, MissingAndDelayedAnswers) {
    setNv(0x1002, {0x41});
    const Bytes item = {0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x02, 0x10, 0xE8, 0x03};
    dev->dropAnswers(1);
    sendItem(item);
    EXPECT_TRUE(receive(10).empty());
    dev->delayAnswers(5);
    sendItem(item);
    EXPECT_TRUE(receive(5).empty());
    EXPECT_EQ(receive(1).size(), 1u);
}

}  // namespace

namespace {

// The receive and transmit sides on threads of their own, as the host runs them.
TEST_F(HidLinkEndToEndTest, ConcurrentReaderAndWriter) {
    setNv(0x1002, Bytes(90, 0x5A));
    constexpr int kCommands = 40;
    std::atomic<int> answers{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            Bytes chunk;
            if (link.read(chunk) > 0 && transport.parseRxData(chunk)) {
                while (transport.getRxPacketQueueSize() > 0) {
                    if (transport.frontRxPacket().size() == 1 + 101) ++answers;
                    transport.popRxPacket();
                }
            }
            std::this_thread::yield();
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < kCommands; ++i) {
            transport.parseTxDataToPacket({0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x02, 0x10, 0xE8, 0x03}, 59);
            std::lock_guard<std::mutex> lock(link.getWriteMutex());
            while (transport.getTxPacketQueueSize() > 0) {
                link.write(transport.frontTxPacket());
                transport.popTxPacket();
            }
        }
    });
    writer.join();
    EXPECT_TRUE(waitUntil([&] { return answers.load() >= kCommands; }));
    stop = true;
    reader.join();
    EXPECT_EQ(answers.load(), kCommands);
    EXPECT_EQ(dev->commands().size(), static_cast<size_t>(kCommands));
}

}  // namespace

namespace {

// The device vanishes while both sides are busy: whichever side meets it first closes the link,
// and the other one must not touch the released device.
TEST_F(HidLinkEndToEndTest, UnplugWhileReadingAndWriting) {
    std::atomic<int> readerGone{0}, writerGone{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            Bytes chunk;
            const int r = link.read(chunk);
            if (r == -2 || r == -1) ++readerGone;
        }
    });
    std::thread writer([&] {
        while (!stop.load()) {
            std::lock_guard<std::mutex> lock(link.getWriteMutex());
            const int r = link.write({0x06, 0x01, 0x00, 0x33});
            if (r == -2 || r == -1) ++writerGone;
        }
    });
    for (int spin = 0; spin < 1000; ++spin) std::this_thread::yield();
    dev->unplug();
    waitUntil([&] { return readerGone.load() > 0 && writerGone.load() > 0; });
    stop = true;
    reader.join();
    writer.join();
    EXPECT_FALSE(link.isOpened());
    EXPECT_GT(readerGone.load(), 0);
    EXPECT_GT(writerGone.load(), 0);
    EXPECT_EQ(link.getLastOsError(), 1167u);
    EXPECT_EQ(dev->openHandles(0), 0);
}

}  // namespace
