#include "libLinker/physical/uart_phy.h"

#include "platform/serial.h"
#include "platform/time.h"
#include "tests/sim/uart_pty_sim.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kPort = 42;
constexpr uint16_t kHandle = 0x0100;

std::shared_ptr<LinkParam> comParam(int handshake, uint32_t baud = 115200, bool dtr = false) {
    auto p = std::make_shared<LinkParam>(2, 59, 0, 0);
    p->comPort = kPort;
    p->baudRate = baud;
    p->handshake = handshake;
    p->dtr = dtr;
    return p;
}

class UartPhyPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        platform::setSerialPortPath(kPort, sim.slavePath());
        // Only the simulated port is listed: no test ever reaches a real one.
        platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>& out) {
            out.push_back({L"SIM\\UART\\42", L"Simulated UART", L"Simulated UART (COM42)", kPort, ""});
            return true;
        });
    }
    void TearDown() override {
        phy.close();
        platform::clearSerialPortPaths();
        platform::setSerialPortLister(nullptr);
    }
    // Reads until `raw` bytes were taken from the port; the pty hands bytes over asynchronously.
    int readRaw(Bytes& out, int raw) {
        int total = 0;
        for (int i = 0; i < 3000 && total < raw; ++i) {
            const int n = phy.read(out);
            EXPECT_GE(n, 0);
            if (n < 0) return total;
            total += n;
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return total;
    }
    LogCapture log{1};
    UartPtySim sim;
    UartPhy phy{kHandle};
};

TEST_F(UartPhyPty, ConstructionValuesOpenPortZero) {
    platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>&) { return true; });
    EXPECT_EQ(phy.open(std::make_shared<LinkParam>(2, 59, 0, 0)), -1);
    EXPECT_FALSE(phy.isOpened());
    EXPECT_TRUE(log.contains("class = UartPhy, port = 0, baud = 115200, handshake = 0, read/timeout = (3, 2048)"));
    EXPECT_TRUE(log.contains("class = UartPhy, buffer_size = 262144"));
    EXPECT_TRUE(log.contains("class = UartPhy, error = Unable to open COM0. " + std::to_string(ENOENT)));
    EXPECT_FALSE(log.contains("desc = "));

    log.clear();
    EXPECT_EQ(phy.close(), 0);
    EXPECT_TRUE(log.lines().empty());
    Bytes out;
    EXPECT_EQ(phy.read(out), -1);
    EXPECT_EQ(phy.write({1, 2}), -1);
    EXPECT_TRUE(log.contains("class = UartPhy, error = no device to read"));
    EXPECT_TRUE(log.contains("class = UartPhy, error_message = no device to write"));
}

TEST_F(UartPhyPty, OpenNamesThePortAndAppliesEachHandshakeMode) {
    const struct {
        int mode;
        uint32_t baud;
        speed_t speed;
        bool rtscts;
        bool xonxoff;
    } cases[] = {{0, 115200, B115200, false, false}, {1, 460800, B460800, true, false}, {2, 921600, B921600, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        log.clear();
        ASSERT_EQ(phy.open(comParam(c.mode, c.baud)), 0);
        EXPECT_TRUE(phy.isOpened());
        EXPECT_EQ(phy.open(comParam(c.mode, c.baud)), 0);  // already open
        EXPECT_TRUE(log.contains("class = UartPhy, desc = Simulated UART (COM42)"));
        EXPECT_TRUE(log.contains("class = UartPhy, instance_id = SIM\\UART\\42"));
        EXPECT_TRUE(log.contains("class = UartPhy, state = open"));
        EXPECT_FALSE(log.contains("SETDTR"));
        termios t{};
        ASSERT_TRUE(sim.settings(t));
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ(t.c_iflag & INPCK, 0u);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonxoff);
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonxoff);
        if (c.xonxoff) {
            EXPECT_EQ(t.c_cc[VSTART], 0x11);
            EXPECT_EQ(t.c_cc[VSTOP], 0x13);
        }
        EXPECT_EQ(phy.close(), 0);
        EXPECT_TRUE(log.contains("class = UartPhy, state = close"));
    }
}

TEST_F(UartPhyPty, DescriptionStandsInForAMissingFriendlyName) {
    platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>& out) {
        out.push_back({L"SIM\\OTHER", L"Other", L"Other (COM7)", 7, ""});
        out.push_back({L"SIM\\UART\\42", L"Simulated UART", L"", kPort, ""});
        return true;
    });
    // The friendly name is empty, so the record's port is 0: the port goes unnamed but opens.
    ASSERT_EQ(phy.open(comParam(0)), 0);
    EXPECT_FALSE(log.contains("desc = "));
    phy.close();
    platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>& out) {
        out.push_back({L"SIM\\UART\\42", L"Simulated UART", L"", kPort, ""});
        return true;
    });
    platform::setSerialPortPath(0, sim.slavePath());
    auto p = comParam(0);
    p->comPort = 0;
    log.clear();
    ASSERT_EQ(phy.open(p), 0);
    EXPECT_TRUE(log.contains("class = UartPhy, desc = Simulated UART"));
}

TEST_F(UartPhyPty, XonXoffModeEscapesWhatItWrites) {
    ASSERT_EQ(phy.open(comParam(2)), 0);
    EXPECT_EQ(phy.write({0x01, 0x77, 0x11, 0x13, 0x02}), 8);
    EXPECT_EQ(sim.receive(8), (Bytes{0x01, 0x77, 0x88, 0x77, 0xEE, 0x77, 0xEC, 0x02}));
    EXPECT_TRUE(log.contains("[COM42] Write(8)"));
}

TEST_F(UartPhyPty, XonXoffModeDecodesWhatItReads) {
    ASSERT_EQ(phy.open(comParam(2)), 0);
    const struct {
        const char* name;
        Bytes wire;
        Bytes data;
    } cases[] = {
        {"pair", {0x01, 0x77, 0x88, 0x02}, {0x01, 0x77, 0x02}},
        {"escape before data", {0x77, 0x41}, {0x77, 0x41}},
        {"ends in a pair", {0x05, 0x77, 0xEC}, {0x05, 0x13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        ASSERT_TRUE(sim.send(c.wire));
        EXPECT_EQ(readRaw(out, static_cast<int>(c.wire.size())), static_cast<int>(c.wire.size()));
        EXPECT_EQ(out, c.data);
    }
    // A pair split across two chunks decodes once the second arrives.
    Bytes out;
    ASSERT_TRUE(sim.send({0x77}));
    EXPECT_EQ(readRaw(out, 1), 1);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(sim.send({0xEE}));
    EXPECT_EQ(readRaw(out, 1), 1);
    EXPECT_EQ(out, Bytes{0x11});
}

TEST_F(UartPhyPty, LoneEscapeIsPassedOnAfterTheHeldCountRunsOut) {
    ASSERT_EQ(phy.open(comParam(2)), 0);
    Bytes out;
    for (int i = 0; i <= uart::kMaxHeldDecodes; ++i) {
        ASSERT_TRUE(sim.send({0x77}));
        ASSERT_EQ(readRaw(out, 1), 1);
    }
    EXPECT_EQ(out, Bytes(uart::kMaxHeldDecodes + 1, 0x77));
    EXPECT_EQ(log.count("class = UartPhy, msg = <<Noise?>> timeout: get 0x77 only, pop"), 1u);
}

TEST_F(UartPhyPty, NoHandshakePassesEscapeBytesUnchanged) {
    ASSERT_EQ(phy.open(comParam(0)), 0);
    Bytes out;
    ASSERT_TRUE(sim.send({0x77, 0x88, 0x11}));
    EXPECT_EQ(readRaw(out, 3), 3);
    EXPECT_EQ(out, (Bytes{0x77, 0x88, 0x11}));
    EXPECT_EQ(phy.write({0x77, 0x11, 0x13}), 3);
    EXPECT_EQ(sim.receive(3), (Bytes{0x77, 0x11, 0x13}));
}

// Descriptors of this process that are pty masters.
std::set<int> ptyMasters() {
    std::set<int> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            char link[64] = {};
            const std::string path = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(path.c_str(), link, sizeof link - 1) > 0 && std::string(link).find("ptmx") != std::string::npos)
                fds.insert(std::atoi(e->d_name));
        }
        closedir(d);
    }
    return fds;
}

TEST_F(UartPhyPty, FailedFirstReadGivesZero) {
    // The port is a pty master; once its slave has been opened and closed, every read fails.
    platform::setSerialPortPath(kPort, "/dev/ptmx");
    const std::set<int> before = ptyMasters();
    ASSERT_EQ(phy.open(comParam(0)), 0);
    int master = -1;
    for (int fd : ptyMasters())
        if (!before.count(fd)) master = fd;
    ASSERT_GE(master, 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    close(slave);

    Bytes out;
    EXPECT_EQ(phy.read(out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(log.contains("class = UartPhy, error = Unable to read from COM-port. " + std::to_string(EIO)));
    EXPECT_EQ(phy.getLastOsError(), 0u);
}

TEST_F(UartPhyPty, FailedWriteRecordsTheOsErrorAndReportsIt) {
    ASSERT_EQ(phy.open(comParam(2)), 0);
    sim.hangUp();
    EXPECT_EQ(phy.write({0x01, 0x02}), -3);
    EXPECT_EQ(phy.getLastOsError(), static_cast<uint32_t>(EIO));
    EXPECT_TRUE(log.contains("class = UartPhy, error = Unable to write." + std::to_string(EIO)));
}

TEST_F(UartPhyPty, ReopenKeepsTheConnectionsSettings) {
    ASSERT_EQ(phy.open(comParam(2, 9600, true)), 0);
    EXPECT_TRUE(log.contains("class = UartPhy, state = SETDTR"));
    log.clear();
    phy.reopen();
    ASSERT_TRUE(phy.isOpened());
    EXPECT_TRUE(log.contains("class = UartPhy, state = CLRDTR"));
    EXPECT_TRUE(log.contains("class = UartPhy, port = 42, baud = 9600, handshake = 2"));
    EXPECT_TRUE(log.contains("class = UartPhy, state = SETDTR"));
    termios t{};
    ASSERT_TRUE(sim.settings(t));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_NE(t.c_iflag & IXON, 0u);
    EXPECT_EQ(phy.write({0x11}), 2);
    EXPECT_EQ(sim.receive(2), (Bytes{0x77, 0xEE}));
}

TEST_F(UartPhyPty, UnsupportedBaudRateFailsTheOpen) {
    EXPECT_EQ(phy.open(comParam(0, 12345)), -1);
    EXPECT_FALSE(phy.isOpened());
    EXPECT_TRUE(log.contains("class = UartPhy, error_code = " + std::to_string(EINVAL) +
                             ", error_message = Unable to set DCB information"));
    EXPECT_TRUE(log.contains("class = UartPhy, error = Unable to set COM-port setting. " + std::to_string(EINVAL)));
    // The port was released: it opens again.
    EXPECT_EQ(phy.open(comParam(0)), 0);
}

class ManualClock : public platform::Clock {
public:
    int64_t monotonicTicks() override { return ticks.load(); }
    void sleepMs(int64_t ms) override { ticks += ms * platform::kTicksPerMs; }
    std::chrono::nanoseconds realDuration(int64_t ms) override { return std::chrono::milliseconds(ms); }
    std::atomic<int64_t> ticks{1000 * platform::kTicksPerMs};
};

TEST_F(UartPhyPty, RateLinesCountTheBytesSinceTheLastLine) {
    ManualClock clock;
    platform::setClock(&clock);
    ASSERT_EQ(phy.open(comParam(0)), 0);
    EXPECT_EQ(phy.write(Bytes(10, 0x41)), 10);
    Bytes out;
    ASSERT_TRUE(sim.send(Bytes(20, 0x42)));
    EXPECT_EQ(readRaw(out, 20), 20);
    EXPECT_FALSE(log.contains("rate"));
    clock.sleepMs(250);
    EXPECT_EQ(phy.write({0x43}), 1);
    ASSERT_TRUE(sim.send({0x44}));
    EXPECT_EQ(readRaw(out, 1), 1);
    platform::setClock(nullptr);
    EXPECT_TRUE(log.contains("class = UartPhy, port = COM42, write_rate = 40.00 B/s"));
    EXPECT_TRUE(log.contains("class = UartPhy, port = COM42, state = read, data_rate = 80.00 B/s"));
}

}  // namespace

namespace {

TEST_F(UartPhyPty, ReopenWhileTheHostThreadsRunIsSafe) {
    ASSERT_EQ(phy.open(comParam(2)), 0);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        Bytes out;
        while (!stop) {
            out.clear();
            phy.read(out);
        }
    });
    std::thread writer([&] {
        while (!stop) {
            std::lock_guard<std::mutex> lock(phy.getWriteMutex());
            phy.write({0x01, 0x77});
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // never fill the line
        }
    });
    for (int i = 0; i < 20; ++i) {
        phy.reopen();
        ASSERT_TRUE(phy.isOpened());
        sim.send({0x41});
        sim.drain();
    }
    stop = true;
    reader.join();
    writer.join();
}

}  // namespace
