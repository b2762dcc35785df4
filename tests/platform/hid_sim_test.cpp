// The simulated device itself: its frames against the byte examples, and its report behaviour.
#include <gtest/gtest.h>
#include <hidapi.h>

#include <cerrno>

#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/sim_device.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes outputReport(uint8_t channel, const Bytes& data) {
    Bytes r(64, 0);
    r[0] = 0x06;
    r[1] = static_cast<uint8_t>(data.size());
    r[2] = channel;
    std::copy(data.begin(), data.end(), r.begin() + 3);
    return r;
}

class SimDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::unplugAll();
        dev = sim::SimDevice::create(0x1111, 0x2222);
        sim::plug(dev);
        h = hid_open_path(dev->interface(0).path.c_str());
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override {
        if (h) hid_close(h);
        sim::unplugAll();
    }
    Bytes poll() {
        Bytes r(64, 0);
        r[0] = 0x07;
        const int n = hid_get_input_report(h, r.data(), r.size());
        r.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return r;
    }
    void send(uint8_t channel, const Bytes& frame) {
        for (size_t i = 0; i < frame.size(); i += 59) {
            const Bytes part(frame.begin() + i, frame.begin() + std::min(frame.size(), i + 59));
            const Bytes r = outputReport(channel, part);
            ASSERT_EQ(hid_write(h, r.data(), r.size()), 64);
        }
    }

    std::shared_ptr<sim::SimDevice> dev;
    hid_device* h = nullptr;
};

TEST(SimFrameTest, MatchesTheByteExamples) {
    // Command 0x2C80 without payload.
    EXPECT_EQ(sim::frame::command(0x2C80, {}), (Bytes{0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C}));
    // Inner frame of the relay example: command 0x0A0C, payload 01 02.
    EXPECT_EQ(sim::frame::command(0x0A0C, {0x01, 0x02}), (Bytes{0x05, 0x5A, 0x04, 0x00, 0x0C, 0x0A, 0x01, 0x02}));
    // ... and its wrapper: relay command 0x0D01 with destination 05 01 and the inner frame as payload.
    Bytes payload(2, 0x05);
    payload[1] = 0x01;
    for (uint8_t b : sim::frame::command(0x0A0C, {0x01, 0x02})) payload.push_back(b);
    EXPECT_EQ(sim::frame::command(0x0D01, payload),
              (Bytes{0x05, 0x5A, 0x0C, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x05, 0x5A, 0x04, 0x00, 0x0C, 0x0A, 0x01, 0x02}));
    EXPECT_EQ(sim::frame::response(0x0A0C, 0x00, {0x02, 0x10}), (Bytes{0x05, 0x5B, 0x05, 0x00, 0x0C, 0x0A, 0x00, 0x02, 0x10}));
    EXPECT_EQ(sim::frame::hciEvent(0x0E, {1}), (Bytes{0x04, 0x0E, 0x01, 0x01}));
    EXPECT_EQ(sim::frame::acl({9}), (Bytes{0x02, 0x00, 0x0F, 0x01, 0x00, 0x09}));
    EXPECT_EQ(sim::frame::inputReport(0x80, {1, 2}, 6), (Bytes{0x07, 0x02, 0x80, 0x01, 0x02, 0x00}));
}

TEST_F(SimDeviceTest, NvReadAcrossReports) {
    sim::EarbudPairSim earbud(dev);
    Bytes value(100);
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i);
    earbud.update([&](sim::EarbudPairSim& p) { p.agent.nv[0x1002] = value; });
    EXPECT_EQ(poll()[1], 0);  // nothing pending: L = 0
    // Command split over two output reports, with noise in front.
    const Bytes f = sim::frame::command(0x0A0C, {0x02, 0x10, 0xE8, 0x03});
    Bytes cmd(1, 0x33);
    for (uint8_t b : f) cmd.push_back(b);
    send(0x00, Bytes(cmd.begin(), cmd.begin() + 4));
    EXPECT_TRUE(dev->commands().empty());
    send(0x00, Bytes(cmd.begin() + 4, cmd.end()));
    ASSERT_EQ(dev->commands().size(), 1u);
    EXPECT_EQ(dev->commands()[0].bytes, f);
    EXPECT_EQ(dev->commands()[0].cmdId(), 0x0A0C);
    // 05 5B len 0C 0A 00 02 10 64 00 <100 bytes> = 111 bytes: 61 + 50.
    Bytes body(4, 0x00);
    body[0] = 0x02;
    body[1] = 0x10;
    body[2] = 100;
    for (uint8_t b : value) body.push_back(b);
    const Bytes expected = sim::frame::response(0x0A0C, 0x00, body);
    Bytes got;
    for (int i = 0; i < 2; ++i) {
        const Bytes r = poll();
        EXPECT_EQ(r[0], 0x07);
        EXPECT_EQ(r[2], 0x00);
        got.insert(got.end(), r.begin() + 3, r.begin() + 3 + r[1]);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(poll()[1], 0);
    // Unknown key: status 1, no data.
    send(0x00, sim::frame::command(0x0A0C, {0x34, 0x12, 0xE8, 0x03}));
    const Bytes r = poll();
    EXPECT_EQ(Bytes(r.begin() + 3, r.begin() + 3 + r[1]),
              sim::frame::response(0x0A0C, 0x01, {0x34, 0x12, 0x00, 0x00}));
}

TEST_F(SimDeviceTest, PackingSplittingAndInterleaving) {
    const Bytes a = sim::frame::indication(0x0001, {1, 1}), b = sim::frame::indication(0x0002, {2, 2});
    // Two frames of one channel share a report.
    dev->queueFrame(0x80, a);
    dev->queueFrame(0x80, b);
    Bytes r = poll();
    EXPECT_EQ(r[1], a.size() + b.size());
    // Splitting and alternating channels.
    dev->setMaxDataPerReport(5);
    dev->setInterleave(true);
    dev->queueFrame(0x80, a);
    dev->queueFrame(0x81, b);
    const uint8_t channels[] = {0x81, 0x80, 0x81, 0x80};  // the last report was of 0x80
    for (uint8_t ch : channels) {
        r = poll();
        EXPECT_EQ(r[2], ch);
        EXPECT_LE(r[1], 5);
    }
    EXPECT_EQ(dev->pendingBytes(), 0u);
}

TEST_F(SimDeviceTest, AnswerFaults) {
    dev->onCommand(0x0101, [](sim::SimDevice& d, const sim::SimFrame& f) { d.answer(f, 0, {0xAB}); });
    dev->delayAnswers(2);
    send(0x00, sim::frame::command(0x0101, {}));
    EXPECT_EQ(poll()[1], 0);
    EXPECT_EQ(poll()[1], 0);
    EXPECT_EQ(poll()[1], 8);
    dev->delayAnswers(0);
    dev->dropAnswers(1);
    send(0x00, sim::frame::command(0x0101, {}));
    EXPECT_EQ(poll()[1], 0);
    dev->failCommand(0x0101, 0x05);
    send(0x00, sim::frame::command(0x0101, {}));
    const Bytes r = poll();
    EXPECT_EQ(Bytes(r.begin() + 3, r.begin() + 3 + r[1]), sim::frame::response(0x0101, 0x05, {}));
    // Raw reports go first, exactly as given.
    dev->queueFrame(0x80, sim::frame::indication(0x0001, {}));
    dev->queueRawReport({0x07, 0xFF, 0x80, 0x01});
    const Bytes raw = poll();
    EXPECT_EQ(raw.size(), 64u);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 5), (Bytes{0x07, 0xFF, 0x80, 0x01, 0x00}));
    EXPECT_EQ(poll()[1], 6);
}

TEST_F(SimDeviceTest, ReadWriteErrorsAndPlugging) {
    uint8_t buf[64] = {0x07};
    dev->failReads(EIO, 2);
    EXPECT_EQ(hid_get_input_report(h, buf, sizeof buf), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(hid_get_input_report(h, buf, sizeof buf), -1);
    EXPECT_EQ(hid_get_input_report(h, buf, sizeof buf), 64);
    dev->failWrites(EPROTO, -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hid_write(h, buf, sizeof buf), -1);
    dev->failWrites(0, 0);
    EXPECT_EQ(hid_write(h, buf, sizeof buf), 64);

    dev->unplug();
    EXPECT_EQ(hid_enumerate(0x1111, 0x2222), nullptr);
    EXPECT_EQ(hid_get_input_report(h, buf, sizeof buf), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(hid_open_path(dev->interface(0).path.c_str()), nullptr);
    dev->replug();
    EXPECT_EQ(hid_write(h, buf, sizeof buf), -1);  // the old handle stays dead
    hid_device* again = hid_open_path(dev->interface(0).path.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(hid_get_input_report(again, buf, sizeof buf), 64);
    EXPECT_EQ(dev->openHandles(0), 2);
    hid_close(again);
    EXPECT_EQ(dev->openHandles(0), 1);
}

}  // namespace
