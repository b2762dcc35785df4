#include "libLinker/physical/hid_controller.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "platform/hid.h"
#include "platform/time.h"
#include "tests/sim/sim_device.h"
#include "tests/support/log_capture.h"

namespace {

constexpr uint16_t kHandle = 0x0100;
constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;

sim::SimInterface iface(uint16_t usagePage, const std::wstring& serial, bool hasSerial = true) {
    sim::SimInterface i;
    i.usagePage = usagePage;
    i.serial = serial;
    i.hasSerial = hasSerial;
    return i;
}

// Library time that moves only when a test says so.
class ManualClock : public platform::Clock {
public:
    int64_t monotonicTicks() override { return ticks; }
    void sleepMs(int64_t ms) override { ticks += ms * platform::kTicksPerMs; }
    std::chrono::nanoseconds realDuration(int64_t ms) override { return std::chrono::nanoseconds(0); }
    void advanceMs(int64_t ms) { ticks += ms * platform::kTicksPerMs; }
    int64_t ticks = 1000 * platform::kTicksPerMs;
};

class HidControllerTest : public ::testing::Test {
protected:
    void SetUp() override { sim::unplugAll(); }
    void TearDown() override { sim::unplugAll(); }

    std::shared_ptr<sim::SimDevice> plugDevice(std::vector<sim::SimInterface> ifaces) {
        auto d = sim::SimDevice::create(kVid, kPid, false);
        d->setInterfaces(std::move(ifaces));
        sim::plug(d);
        return d;
    }
    std::shared_ptr<LinkParam> param(const std::string& serial = "") {
        auto p = std::make_shared<LinkParam>(3, 59, kVid, kPid);
        p->serial = serial;
        return p;
    }

    LogCapture log{kHandle >> 8};
    HidController link{kHandle};
};

TEST(LinkParamTest, MtuIsRaisedTo23) {
    const struct { int32_t in, out; } cases[] = {{10, 23}, {-5, 23}, {22, 23}, {23, 23}, {59, 59}};
    for (const auto& c : cases) EXPECT_EQ(LinkParam(3, c.in, 1, 2).mtu, c.out) << c.in;
    LinkParam p(3, 59, 0x1234, 0x5678);
    EXPECT_EQ(p.linkType, 3);
    EXPECT_EQ(p.vid, 0x1234);
    EXPECT_EQ(p.pid, 0x5678);
    EXPECT_TRUE(p.serial.empty());
}

TEST_F(HidControllerTest, OpensTheVendorInterfaceWhateverTheOrder) {
    for (bool vendorFirst : {true, false}) {
        sim::unplugAll();
        std::vector<sim::SimInterface> ifaces = {iface(0x0001, L"D"), iface(0x000C, L"D")};
        ifaces.insert(vendorFirst ? ifaces.begin() : ifaces.end(), iface(0xFF13, L"V"));
        auto d = plugDevice(ifaces);
        const size_t vendor = vendorFirst ? 0 : 2;
        ASSERT_EQ(link.open(param()), 0);
        EXPECT_TRUE(link.isOpened());
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(d->openCount(i), i == vendor ? 1 : 0) << i;
        link.close();
    }
    EXPECT_TRUE(log.contains("tag = HidController(0x0100), step = [UsbHidPhy] open: 1234:5678"));
    EXPECT_TRUE(log.contains("tag = HidController(0x0100), step = [UsbHidPhy] open [1234:5678] serial[]"));
}

TEST_F(HidControllerTest, SerialRules) {
    const struct {
        const char* name;
        std::vector<sim::SimInterface> ifaces;
        std::string wanted;
        int expectedIndex;  // -1: open fails
    } cases[] = {
        {"empty takes first", {iface(0xFF13, L"A"), iface(0xFF13, L"B")}, "", 0},
        {"wanted second", {iface(0xFF13, L"A"), iface(0xFF13, L"B")}, "B", 1},
        {"case sensitive", {iface(0xFF13, L"abc")}, "ABC", -1},
        {"nobody has it", {iface(0xFF13, L"A"), iface(0xFF13, L"B")}, "C", -1},
        {"no serial never matches", {iface(0xFF13, L"A", false), iface(0xFF13, L"A")}, "A", 1},
        {"serial on other usage page", {iface(0x0001, L"A"), iface(0xFF13, L"B")}, "A", -1},
        {"empty takes one without serial", {iface(0xFF13, L"", false)}, "", 0},
    };
    for (const auto& c : cases) {
        sim::unplugAll();
        log.clear();
        auto d = plugDevice(c.ifaces);
        const int r = link.open(param(c.wanted));
        if (c.expectedIndex < 0) {
            EXPECT_EQ(r, -1) << c.name;
            EXPECT_FALSE(link.isOpened()) << c.name;
            EXPECT_TRUE(log.contains("tag = HidController(0x0100), error = unable to get device path")) << c.name;
        } else {
            EXPECT_EQ(r, 0) << c.name;
            for (size_t i = 0; i < c.ifaces.size(); ++i)
                EXPECT_EQ(d->openCount(i), static_cast<int>(i) == c.expectedIndex ? 1 : 0) << c.name << " " << i;
        }
        link.close();
    }
}

TEST_F(HidControllerTest, CallerParamReceivesTheDeviceSerial) {
    plugDevice({iface(0xFF13, L"SN-\u00dc42")});
    auto p = param();
    ASSERT_EQ(link.open(p), 0);
    EXPECT_EQ(p->serial, "SN-\xC3\x9C" "42");
    EXPECT_TRUE(log.contains("step = [UsbHidPhy] get [1234:5678] serial[SN-\xC3\x9C" "42]"));
}

TEST_F(HidControllerTest, SerialConversionFailures) {
    // A device serial that is no text leaves the serial empty; opening goes on.
    plugDevice({iface(0xFF13, std::wstring(1, static_cast<wchar_t>(0x110000)))});
    auto p = param();
    ASSERT_EQ(link.open(p), 0);
    EXPECT_EQ(p->serial, "");
    link.close();
    // A wanted serial that is not UTF-8 cannot match anything: refused before enumerating.
    log.clear();
    EXPECT_EQ(link.open(param("\xFF\xFE")), -1);
    EXPECT_FALSE(link.isOpened());
    EXPECT_TRUE(log.contains("tag = HidController(0x0100), error = unable to convert serial"));
}

TEST_F(HidControllerTest, RefusesInputReportsLongerThan64) {
    sim::SimInterface big = iface(0xFF13, L"A");
    big.inputReportLength = 65;
    auto d = plugDevice({big});
    EXPECT_EQ(link.open(param()), -1);
    EXPECT_FALSE(link.isOpened());
    EXPECT_EQ(d->openCount(0), 1);
    EXPECT_EQ(d->openHandles(0), 0);  // released again
    EXPECT_TRUE(log.contains("step = [UsbHidPhy] input_report_length=65. size=64"));
}

TEST_F(HidControllerTest, OpenWhileOpenChangesNothing) {
    auto d = plugDevice({iface(0xFF13, L"A")});
    ASSERT_EQ(link.open(param()), 0);
    auto p = param("other");
    EXPECT_EQ(link.open(p), 0);
    EXPECT_EQ(p->serial, "other");
    EXPECT_EQ(d->openCount(0), 1);
    EXPECT_TRUE(log.contains("step = open: isOpened"));
}

TEST_F(HidControllerTest, ClosedLinkRefusesReadAndWrite) {
    std::vector<uint8_t> out;
    EXPECT_EQ(link.read(out), -1);
    EXPECT_EQ(link.write({1, 2, 3}), -1);
    EXPECT_TRUE(log.contains("tag = HidController(0x0100), error = [UsbHidPhy] no device to read"));
    EXPECT_TRUE(log.contains("tag = HidController(0x0100), error = [UsbHidPhy] no object"));
    EXPECT_EQ(link.close(), 0);
    EXPECT_EQ(link.reserved(), 0);
}

TEST_F(HidControllerTest, ReadByLengthByte) {
    sim::SimInterface small = iface(0xFF13, L"A");
    small.inputReportLength = 32;
    const struct {
        const char* name;
        size_t reportLength;
        uint8_t length;
        int expected;  // result with an empty out
        bool warned;
    } cases[] = {
        {"nothing pending", 64, 0, 0, false},
        {"five bytes", 64, 5, 8, false},
        {"full report", 64, 61, 64, false},
        {"past the report", 64, 62, 0, true},
        {"above 64", 64, 65, 0, true},
        {"fills a short report", 32, 29, 32, false},
        {"past a short report", 32, 30, 0, true},
        {"255", 64, 255, 0, true},
    };
    for (const auto& c : cases) {
        sim::unplugAll();
        log.clear();
        sim::SimInterface i = iface(0xFF13, L"A");
        i.inputReportLength = c.reportLength;
        auto d = plugDevice({i});
        ASSERT_EQ(link.open(param()), 0);
        std::vector<uint8_t> report(c.reportLength, 0xAA);  // stale bytes behind the data
        report[0] = 0x07;
        report[1] = c.length;
        report[2] = 0x80;
        d->queueRawReport(report);
        std::vector<uint8_t> out;
        EXPECT_EQ(link.read(out), c.expected) << c.name;
        EXPECT_EQ(out.size(), static_cast<size_t>(c.expected)) << c.name;
        if (c.expected > 0) {
            EXPECT_EQ(out, std::vector<uint8_t>(report.begin(), report.begin() + c.expected)) << c.name;
        }
        const std::string warning = "tag = HidController(0x0100), warning = [UsbHidPhy] drop invalid hid data: " +
                                    std::to_string(c.length);
        EXPECT_EQ(log.contains(warning), c.warned) << c.name;
        link.close();
    }
}

TEST_F(HidControllerTest, ReadAppendsToTheCallersVectorAndLogsTheReport) {
    auto d = plugDevice({iface(0xFF13, L"A")});
    ASSERT_EQ(link.open(param()), 0);
    d->queueRawReport(sim::frame::inputReport(0x81, {0x11, 0x22, 0x33, 0x44, 0x55}));
    std::vector<uint8_t> out = {0xEE};
    EXPECT_EQ(link.read(out), 9);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xEE, 0x07, 0x05, 0x81, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_TRUE(log.contains("tag = HidController(0x0100), step = [1234:5678] Read(5) : 0705811122334455"));
}

TEST_F(HidControllerTest, RepeatedErrorIsReportedOnce) {
    auto d = plugDevice({iface(0xFF13, L"A")});
    ASSERT_EQ(link.open(param()), 0);
    std::vector<uint8_t> out;
    d->failReads(EIO, 4);
    EXPECT_EQ(link.read(out), -3);
    EXPECT_EQ(link.getLastOsError(), static_cast<uint32_t>(EIO));
    EXPECT_EQ(link.read(out), 0);
    d->failReads(EPROTO, 1);
    EXPECT_EQ(link.read(out), -3);
    EXPECT_EQ(link.getLastOsError(), static_cast<uint32_t>(EPROTO));
    // A success in between does not clear the remembered code.
    d->queueRawReport(sim::frame::inputReport(0x80, {0x01}));
    EXPECT_EQ(link.read(out), 4);
    d->failWrites(EPROTO, 1);
    EXPECT_EQ(link.write({0x06}), 0);
    d->failWrites(EIO, 1);
    EXPECT_EQ(link.write({0x06}), -3);
    EXPECT_TRUE(link.isOpened());
    EXPECT_TRUE(log.contains("error = [UsbHidPhy] Unable to read, err " + std::to_string(EIO) + "."));
    EXPECT_TRUE(log.contains("error = [1234:5678] Unable to write, err " + std::to_string(EIO) + "."));
}

TEST_F(HidControllerTest, DeviceGoneClosesTheLink) {
    for (bool onRead : {true, false}) {
        sim::unplugAll();
        auto d = plugDevice({iface(0xFF13, L"A")});
        ASSERT_EQ(link.open(param()), 0);
        d->unplug();
        std::vector<uint8_t> out;
        EXPECT_EQ(onRead ? link.read(out) : link.write({0x06, 1, 0, 5}), -2);
        EXPECT_FALSE(link.isOpened());
        EXPECT_EQ(link.getLastOsError(), platform::kHidErrorDeviceNotConnected);
        EXPECT_EQ(d->openHandles(0), 0);
        EXPECT_EQ(link.read(out), -1);
    }
    EXPECT_TRUE(log.contains("error = [UsbHidPhy] Unable to read, err 1167."));
    EXPECT_TRUE(log.contains("error = [1234:5678] Unable to write, err 1167."));
    EXPECT_TRUE(log.contains("step = [UsbHidPhy] Close Success."));
}

TEST_F(HidControllerTest, WritePadsToTheOutputReportLength) {
    sim::SimInterface shortOut = iface(0xFF13, L"A");
    shortOut.outputReportLength = 8;
    auto d = plugDevice({iface(0xFF13, L"A")});
    ASSERT_EQ(link.open(param()), 0);
    const std::vector<uint8_t> ten = {0x06, 7, 0x80, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(link.write(ten), 0);
    ASSERT_EQ(d->writtenReports().size(), 1u);
    const std::vector<uint8_t> sent = d->writtenReports()[0];
    ASSERT_EQ(sent.size(), 64u);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 10), ten);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 10, sent.end()), std::vector<uint8_t>(54, 0));
    EXPECT_TRUE(log.contains("step = [1234:5678] Write(10) : 06078001020304050607"));
    link.close();

    // A report longer than the device's is sent whole.
    sim::unplugAll();
    d = plugDevice({shortOut});
    ASSERT_EQ(link.open(param()), 0);
    EXPECT_EQ(link.write(ten), 0);
    EXPECT_EQ(d->writtenReports().at(0), ten);
}

TEST_F(HidControllerTest, ReportLengthsFallBackTo64WithoutADescriptor) {
    sim::SimInterface i = iface(0xFF13, L"A");
    i.outputReportLength = 20;
    auto d = plugDevice({i});
    d->setDescriptorReadable(false);
    ASSERT_EQ(link.open(param()), 0);
    EXPECT_EQ(link.write({0x06}), 0);
    EXPECT_EQ(d->writtenReports().at(0).size(), 64u);
}

TEST_F(HidControllerTest, RateLinesEvery200Ms) {
    ManualClock clock;
    platform::setClock(&clock);
    auto d = plugDevice({iface(0xFF13, L"A")});
    ASSERT_EQ(link.open(param()), 0);
    std::vector<uint8_t> out;
    for (int i = 0; i < 3; ++i) {
        d->queueRawReport(sim::frame::inputReport(0x80, {1, 2, 3, 4, 5}));
        EXPECT_GT(link.read(out), 0);
        EXPECT_EQ(link.write({0x06, 1}), 0);
        if (i < 2) clock.advanceMs(100);  // 0, 100 and 200 ms: never more than 200
    }
    EXPECT_FALSE(log.contains("data_rate"));
    EXPECT_FALSE(log.contains("write_rate"));
    clock.advanceMs(50);  // 250 ms since open
    d->queueRawReport(sim::frame::inputReport(0x80, {1, 2, 3, 4, 5}));
    EXPECT_GT(link.read(out), 0);
    EXPECT_EQ(link.write({0x06, 1}), 0);
    // 15 payload bytes and 3 padded reports of 64 in 250 ms.
    EXPECT_TRUE(log.contains("class = HidController, port = 1234:5678, state = read, data_rate = 60.00 B/s"));
    EXPECT_TRUE(log.contains("class = HidController, port = 1234:5678, write_rate = 768.00 B/s"));
    // The report that triggered the line was not counted.
    clock.advanceMs(500);
    d->queueRawReport(sim::frame::inputReport(0x80, {1, 2, 3, 4, 5}));
    EXPECT_GT(link.read(out), 0);
    EXPECT_TRUE(log.contains("state = read, data_rate = 0.00 B/s"));
    platform::setClock(nullptr);
}

TEST_F(HidControllerTest, ReopenBindsTheSameUnit) {
    auto a = sim::SimDevice::create(kVid, kPid, false);
    a->addInterface(iface(0xFF13, L"UNIT-A"));
    auto b = sim::SimDevice::create(kVid, kPid, false);
    b->addInterface(iface(0xFF13, L"UNIT-B"));
    sim::plug(a);
    sim::plug(b);
    ASSERT_EQ(link.open(param()), 0);
    EXPECT_EQ(a->openCount(0), 1);
    // Both reboot; the other unit now enumerates first.
    sim::unplugAll();
    sim::plug(b);
    sim::plug(a);
    link.reopen();
    EXPECT_TRUE(link.isOpened());
    EXPECT_EQ(a->openCount(0), 2);
    EXPECT_EQ(b->openCount(0), 0);
    EXPECT_EQ(a->openHandles(0), 1);

    // Gone for good: the link stays closed.
    sim::unplugAll();
    sim::plug(b);
    link.reopen();
    EXPECT_FALSE(link.isOpened());
}

TEST_F(HidControllerTest, ReopenWithoutSerialTakesAnyUnit) {
    auto a = plugDevice({iface(0xFF13, L"", false)});
    ASSERT_EQ(link.open(param()), 0);
    sim::unplugAll();
    auto b = plugDevice({iface(0xFF13, L"OTHER")});
    link.reopen();
    EXPECT_TRUE(link.isOpened());
    EXPECT_EQ(b->openCount(0), 1);
}

TEST_F(HidControllerTest, SensitiveTrafficHidesDataBytesInDumps) {
    auto d = plugDevice({iface(0xFF13, L"A")});
    ASSERT_EQ(link.open(param()), 0);
    std::vector<uint8_t> out;
    link.setSensitiveInFlight(true);
    link.setSensitiveInFlight(true);
    link.setSensitiveInFlight(false);  // one still in flight
    EXPECT_TRUE(link.isSensitiveInFlight());
    d->queueRawReport(sim::frame::inputReport(0x80, {0xDE, 0xAD}));
    EXPECT_EQ(link.read(out), 5);
    EXPECT_EQ(link.write({0x06, 0x02, 0x80, 0xBE, 0xEF}), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x07, 0x02, 0x80, 0xDE, 0xAD}));  // the data itself is untouched
    EXPECT_TRUE(log.contains("step = [1234:5678] Read(2) : 070280"));
    EXPECT_TRUE(log.contains("step = [1234:5678] Write(5) : 060280"));
    EXPECT_FALSE(log.contains("DEAD"));
    EXPECT_FALSE(log.contains("BEEF"));
    link.setSensitiveInFlight(false);
    link.setSensitiveInFlight(false);  // never below zero
    EXPECT_FALSE(link.isSensitiveInFlight());
    link.setSensitiveInFlight(true);
    EXPECT_TRUE(link.isSensitiveInFlight());
    link.setSensitiveInFlight(false);
    d->queueRawReport(sim::frame::inputReport(0x80, {0xDE, 0xAD}));
    EXPECT_GT(link.read(out), 0);
    EXPECT_TRUE(log.contains("Read(2) : 070280DEAD"));
}

TEST(FormatStringTest, KeepsLongTexts) {
    for (size_t n : {size_t(0), size_t(15359), size_t(15360), size_t(20000)}) {
        const std::string text(n, 'x');
        EXPECT_EQ(formatString("%s", text.c_str()), text) << n;
    }
    EXPECT_EQ(formatString("[%04X:%04x] %d %.2f", 0xAB, 0xCD, -7, 1.005), "[00AB:00cd] -7 1.00");
}

TEST(WstringToUtf8Test, ConvertsAndRejects) {
    EXPECT_EQ(wstringToUtf8(L"A\u00dc\u20ac"), "A\xC3\x9C\xE2\x82\xAC");
    EXPECT_EQ(wstringToUtf8(std::wstring(1, static_cast<wchar_t>(0x1F600))), "\xF0\x9F\x98\x80");
    EXPECT_EQ(wstringToUtf8(L""), "");
    EXPECT_THROW(wstringToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), std::range_error);
    EXPECT_EQ(utf8ToWstring("A\xC3\x9C"), L"A\u00dc");
    EXPECT_THROW(utf8ToWstring("\xC3"), std::range_error);
}

}  // namespace
