// A host whose connection is a COM port, against the device simulator on a pseudo-terminal.
#include "libLinker/host/general_host.h"
#include "libLinker/host/host_listener.h"
#include "libLinker/host/host_listener_mgr.h"
#include "libLinker/physical/uart_phy.h"
#include "libLinker/transport/h4_transport.h"

#include "platform/serial.h"
#include "tests/sim/uart_pty_sim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using Bytes = std::vector<uint8_t>;
// Only a key: SetUp maps it to the simulator's terminal path, and the link parameter must carry
// the same number.
constexpr int kPort = 44;

// The link-type-2 hook of openBus: the COM-port link with its transport.
class UartHost : public GeneralHost {
public:
    using GeneralHost::GeneralHost;

protected:
    bool createLink(int linkType, std::unique_ptr<AbstractPhysical>& physical,
                    std::unique_ptr<AbstractTransport>& transport) override {
        if (linkType != LinkParam::kLinkTypeUart) return GeneralHost::createLink(linkType, physical, transport);
        physical = std::make_unique<UartPhy>(0x0100);
        transport = std::make_unique<H4Transport>(0x0100);
        return true;
    }
};

// Collects frames and errors for the test thread. The mutex guards both lists, since callbacks can
// arrive on the host's own threads while the test is waiting.
class Recorder : public IHostDataListener, public IHostStateListener {
public:
    bool onHostPacketReceived(const std::vector<uint8_t> frame) override {
        std::lock_guard<std::mutex> lock(m);
        frames.push_back(frame);
        cv.notify_all();
        return true;
    }
    void onHostScheduleTimeout(ITxScheduledData*) override {}
    void onHostConnected() override {}
    void onHostDisconnected() override {}
    void onHostWaitingConnectable() override {}
    void onHostInitialized() override {}
    void onHostError(int code) override {
        std::lock_guard<std::mutex> lock(m);
        errors.push_back(code);
        cv.notify_all();
    }
    uint16_t getHandle() override { return 0x0100; }
    // Bounded only so that a fault fails the test instead of hanging the suite.
    template <class Pred>
    bool waitFor(Pred done) {
        std::unique_lock<std::mutex> lock(m);
        // The predicate runs with the mutex held, so it may read the lists but must not lock
        // again. The lock is released on return, which is why tests take it once more before
        // comparing.
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return done(); });
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<Bytes> frames;
    std::vector<int> errors;
};

Bytes escaped(const Bytes& data) { return xonXoffEscaped(data); }

// Runs the whole host once per handshake value: 2 puts escaped bytes on the wire, 0 sends them
// unchanged.
class UartHostPty : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        platform::setSerialPortPath(kPort, sim.slavePath());
        // An empty but successful listing keeps the test independent of the serial ports on the
        // machine, and the port must still open by number.
        platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>&) { return true; });
        auto param = std::make_shared<LinkParam>(LinkParam::kLinkTypeUart, 59, 0, 0);
        param->comPort = kPort;
        param->handshake = GetParam();
        host = std::make_unique<UartHost>(0x0100, param);
        recorder = std::make_shared<Recorder>();
        // Listeners are added before the host starts, so that an early frame or error is not
        // missed.
        host->getDataListenerMgr().addListener("UartRecorder", recorder);
        host->getStateListenerMgr().addListener("UartRecorder", recorder);
        ASSERT_TRUE(host->openBus());
        ASSERT_TRUE(host->start());
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the host may not have been
        // created yet.
        if (host) host->closeBus();
        host.reset();
        platform::clearSerialPortPaths();
        platform::setSerialPortLister(nullptr);
    }
    Bytes wire(const Bytes& data) const { return GetParam() == 2 ? escaped(data) : data; }

    UartPtySim sim;
    std::unique_ptr<UartHost> host;
    std::shared_ptr<Recorder> recorder;
};

TEST_P(UartHostPty, DeviceFrameReachesTheListener) {
    const Bytes frame = {0x05, 0x5B, 0x06, 0x00, 0x0C, 0x0A, 0x00, 0x77, 0x11, 0x13};
    const Bytes w = wire(frame);
    // In escaped mode the eighth byte is the 0x77 that opens a pair, so its partner 0x88 arrives
    // in the second send. In plain mode the cut falls inside the ten-byte frame.
    ASSERT_TRUE(sim.send(Bytes(w.begin(), w.begin() + 8)));
    ASSERT_TRUE(sim.send(Bytes(w.begin() + 8, w.end())));
    ASSERT_TRUE(recorder->waitFor([&] { return !recorder->frames.empty(); }));
    Bytes expected = {0x00};
    expected.insert(expected.end(), frame.begin(), frame.end());
    std::lock_guard<std::mutex> lock(recorder->m);
    EXPECT_EQ(recorder->frames, std::vector<Bytes>{expected});
}

TEST_P(UartHostPty, SentItemReachesTheDeviceByteForByte) {
    const Bytes item = {0x06, 0x05, 0x5A, 0x05, 0x00, 0x0C, 0x0A, 0x13, 0x11, 0x77};
    ASSERT_TRUE(host->send(item));
    const Bytes w = wire(item);
    const Bytes got = sim.receive(w.size());
    EXPECT_EQ(got, w);
    // Decoded the way the device does, it is the item itself.
    if (GetParam() == 2) {
        std::vector<uint8_t> pending(got), decoded;
        // The result is ignored on purpose: the item ends in 0x77, which travels as a pair, so the
        // decoder returns false although it has decoded everything.
        uart::decodeXonXoff(pending, decoded);
        EXPECT_EQ(decoded, item);
    }
}

TEST_P(UartHostPty, FailedWriteIsReportedAsAHostError) {
    sim.hangUp();
    // Sending still succeeds after the hang-up, because the write happens later and its failure
    // comes back only through onHostError.
    ASSERT_TRUE(host->send({0x06, 0x05, 0x5A, 0x02, 0x00, 0x01, 0x02}));
    ASSERT_TRUE(recorder->waitFor([&] { return !recorder->errors.empty(); }));
    std::lock_guard<std::mutex> lock(recorder->m);
    // Only the first error is compared, so further failed writes do not break the test.
    EXPECT_EQ(recorder->errors.front(), EIO);
}

INSTANTIATE_TEST_SUITE_P(Handshake, UartHostPty, ::testing::Values(0, 2));

}  // namespace
