#include "platform/serial.h"

#include "tests/sim/uart_pty_sim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPort = 71;

class SerialPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        platform::setSerialPortPath(kPort, sim.slavePath());
    }
    void TearDown() override {
        if (h) platform::serialClose(h);
        platform::clearSerialPortPaths();
        platform::setSerialPortLister(nullptr);
    }
    // Reads until `count` bytes came (the pty hands them over asynchronously).
    std::vector<uint8_t> readSome(size_t count) {
        std::vector<uint8_t> got;
        uint8_t buf[256];
        for (int i = 0; i < 2000 && got.size() < count; ++i) {
            size_t n = 0;
            EXPECT_EQ(platform::serialRead(h, buf, sizeof buf, n), 0);
            got.insert(got.end(), buf, buf + n);
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
    UartPtySim sim;
    platform::SerialHandle h = nullptr;
};

TEST_F(SerialPty, OpensByPortNumberAndMovesBytesBothWays) {
    ASSERT_EQ(platform::serialOpen(kPort, h), 0);
    ASSERT_NE(h, nullptr);

    // Nothing arrived: the read returns at once with nothing.
    uint8_t buf[16];
    size_t n = 99;
    EXPECT_EQ(platform::serialRead(h, buf, sizeof buf, n), 0);
    EXPECT_EQ(n, 0u);

    // Raw line: bytes that a cooked tty would eat or translate pass untouched.
    const std::vector<uint8_t> in = {0x03, 0x0D, 0x0A, 0x1A, 0x7F, 0x00, 0xFF};
    ASSERT_TRUE(sim.send(in));
    EXPECT_EQ(readSome(in.size()), in);

    const std::vector<uint8_t> out = {0x0A, 0x0D, 0x77, 0x00};
    size_t written = 0;
    EXPECT_EQ(platform::serialWrite(h, out.data(), out.size(), written), 0);
    EXPECT_EQ(written, out.size());
    EXPECT_EQ(sim.receive(out.size()), out);
}

TEST_F(SerialPty, UnknownPortNumberFailsWithAnOsCode) {
    platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>&) { return true; });
    EXPECT_EQ(platform::serialOpen(kPort + 1, h), ENOENT);
    EXPECT_EQ(h, nullptr);
    platform::setSerialPortPath(kPort + 1, "/nonexistent/tty");
    EXPECT_EQ(platform::serialOpen(kPort + 1, h), ENOENT);
    // A file that is no terminal is refused.
    platform::setSerialPortPath(kPort + 1, "/dev/null");
    EXPECT_NE(platform::serialOpen(kPort + 1, h), 0);
    EXPECT_EQ(h, nullptr);
}

TEST_F(SerialPty, PortOpensExclusivelyAndReopensAfterClose) {
    ASSERT_EQ(platform::serialOpen(kPort, h), 0);
    platform::SerialHandle second = nullptr;
    if (geteuid() != 0) {
        EXPECT_EQ(platform::serialOpen(kPort, second), EBUSY);
    }
    if (second) platform::serialClose(second);
    EXPECT_EQ(platform::serialClose(h), 0);
    h = nullptr;
    ASSERT_EQ(platform::serialOpen(kPort, h), 0);
}

struct StateCase {
    const char* name;
    uint32_t baud;
    speed_t speed;
    bool cts;
    platform::SerialLineControl rts;
    bool xonxoff;
};

TEST_F(SerialPty, AppliedStateIsWhatTheOtherEndSees) {
    const StateCase cases[] = {
        {"none", 115200, B115200, false, platform::SerialLineControl::Disable, false},
        {"hardware", 921600, B921600, true, platform::SerialLineControl::Handshake, false},
        {"xonxoff", 9600, B9600, false, platform::SerialLineControl::Disable, true},
    };
    ASSERT_EQ(platform::serialOpen(kPort, h), 0);
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SerialState s;
        ASSERT_EQ(platform::serialGetState(h, s), 0);
        s.baudRate = c.baud;
        s.byteSize = 8;
        s.parity = platform::SerialParity::None;
        s.stopBits = platform::SerialStopBits::One;
        s.outCtsFlow = c.cts;
        s.outDsrFlow = c.cts;
        s.rtsControl = c.rts;
        s.dtrControl = c.cts ? platform::SerialLineControl::Handshake : platform::SerialLineControl::Disable;
        s.outXonXoff = s.inXonXoff = c.xonxoff;
        s.xonChar = 0x11;
        s.xoffChar = 0x13;
        s.xonLimit = 32768;
        s.xoffLimit = 8192;
        ASSERT_EQ(platform::serialSetState(h, s), 0);  // modem lines of a pty are tolerated

        termios t{};
        ASSERT_TRUE(sim.settings(t));
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.cts);
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonxoff);
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonxoff);
        EXPECT_EQ(t.c_cc[VSTART], 0x11);
        EXPECT_EQ(t.c_cc[VSTOP], 0x13);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);

        platform::SerialState back;
        ASSERT_EQ(platform::serialGetState(h, back), 0);
        EXPECT_EQ(back.baudRate, c.baud);
        EXPECT_EQ(back.outXonXoff, c.xonxoff);
        EXPECT_EQ(back.outDsrFlow, c.cts);
        EXPECT_EQ(back.xonLimit, 32768);
        EXPECT_EQ(back.xoffLimit, 8192);
    }
}

TEST_F(SerialPty, UnsupportedStateIsRefused) {
    ASSERT_EQ(platform::serialOpen(kPort, h), 0);
    platform::SerialState s;
    ASSERT_EQ(platform::serialGetState(h, s), 0);
    s.baudRate = 12345;
    EXPECT_EQ(platform::serialSetState(h, s), EINVAL);
    s.baudRate = 115200;
    s.byteSize = 9;
    EXPECT_EQ(platform::serialSetState(h, s), EINVAL);
}

TEST_F(SerialPty, DtrOnAPseudoTerminalIsNotAnError) {
    ASSERT_EQ(platform::serialOpen(kPort, h), 0);
    EXPECT_EQ(platform::serialSetDtr(h, true), 0);
    EXPECT_EQ(platform::serialSetDtr(h, false), 0);
}

TEST_F(SerialPty, WriteGivesUpAtItsTimeoutAndReportsWhatWentOut) {
    ASSERT_EQ(platform::serialOpen(kPort, h), 0);
    platform::SerialTimeouts t;
    t.writeConstant = 20;  // the other end never reads: the line fills up
    ASSERT_EQ(platform::serialSetTimeouts(h, t), 0);
    platform::SerialTimeouts back;
    ASSERT_EQ(platform::serialGetTimeouts(h, back), 0);
    EXPECT_EQ(back.writeConstant, 20u);
    const std::vector<uint8_t> big(4 * 1024 * 1024, 0x55);
    size_t written = 0;
    EXPECT_EQ(platform::serialWrite(h, big.data(), big.size(), written), 0);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
}

TEST_F(SerialPty, WriteToAHungUpLineFails) {
    ASSERT_EQ(platform::serialOpen(kPort, h), 0);
    sim.hangUp();
    const uint8_t b[3] = {1, 2, 3};
    size_t written = 7;
    EXPECT_NE(platform::serialWrite(h, b, sizeof b, written), 0);
    EXPECT_EQ(written, 0u);
}

TEST_F(SerialPty, CallsOnAClosedHandleFail) {
    size_t n = 0;
    uint8_t b[1];
    platform::SerialState s;
    platform::SerialTimeouts t;
    EXPECT_EQ(platform::serialRead(nullptr, b, 1, n), EBADF);
    EXPECT_EQ(platform::serialWrite(nullptr, b, 1, n), EBADF);
    EXPECT_EQ(platform::serialGetState(nullptr, s), EBADF);
    EXPECT_EQ(platform::serialSetState(nullptr, s), EBADF);
    EXPECT_EQ(platform::serialGetTimeouts(nullptr, t), EBADF);
    EXPECT_EQ(platform::serialSetTimeouts(nullptr, t), EBADF);
    EXPECT_EQ(platform::serialSetupQueues(nullptr, 1, 1), EBADF);
    EXPECT_EQ(platform::serialSetEventMask(nullptr, 0), EBADF);
    EXPECT_EQ(platform::serialSetDtr(nullptr, true), EBADF);
    EXPECT_EQ(platform::serialClose(nullptr), EBADF);
}

TEST_F(SerialPty, SuppliedListingMapsNumbersToPaths) {
    const std::string path = sim.slavePath();
    platform::clearSerialPortPaths();
    platform::setSerialPortLister([path](std::vector<platform::SerialPortEntry>& out) {
        out.push_back({L"SIM\\1", L"Sim UART", L"Sim UART (COM9)", 9, path});
        return true;
    });
    std::vector<platform::SerialPortEntry> list;
    ASSERT_TRUE(platform::listSerialPorts(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(platform::serialPortPath(9), path);
    EXPECT_EQ(platform::serialPortPath(10), "");
    ASSERT_EQ(platform::serialOpen(9, h), 0);
    // An explicit mapping wins over the listing.
    platform::setSerialPortPath(9, "/nonexistent/tty");
    EXPECT_EQ(platform::serialPortPath(9), "/nonexistent/tty");

    platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>&) { return false; });
    EXPECT_FALSE(platform::listSerialPorts(list));
    EXPECT_TRUE(list.empty());
}

TEST(SerialListing, SystemListingNamesEachPortByItsNumber) {
    platform::setSerialPortLister(nullptr);
    std::vector<platform::SerialPortEntry> list;
    if (!platform::listSerialPorts(list)) GTEST_SKIP() << "no tty class on this machine";
    for (const auto& e : list) {
        const std::wstring suffix = L"(COM" + std::to_wstring(e.port) + L")";
        EXPECT_GT(e.port, 0);
        ASSERT_GE(e.friendlyName.size(), suffix.size());
        EXPECT_EQ(e.friendlyName.substr(e.friendlyName.size() - suffix.size()), suffix);
        EXPECT_EQ(e.devicePath.compare(0, 8, "/dev/tty"), 0);
        EXPECT_FALSE(e.instanceId.empty());
    }
}

}  // namespace
