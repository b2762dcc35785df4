#include "platform/hid.h"

#include <gtest/gtest.h>
#include <hidapi.h>
#include <link.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/sim/sim_device.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(HidStandInTest, TestsTalkToTheStandInNotTheSystemHidapi) {
    EXPECT_STREQ(hid_version_str(), "dazaru-sim-hidapi");
    EXPECT_STREQ(sim::standInName(), "dazaru-sim-hidapi");
    // No hidapi shared object is loaded into the test program.
    int hidapiObjects = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* count) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "hidapi")) ++*static_cast<int*>(count);
            return 0;
        },
        &hidapiObjects);
    EXPECT_EQ(hidapiObjects, 0);
    // And enumeration lists the simulated bus.
    sim::unplugAll();
    auto d = sim::SimDevice::create(0xAAAA, 0xBBBB);
    sim::plug(d);
    hid_device_info* list = hid_enumerate(0xAAAA, 0xBBBB);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->usage_page, 0xFF13);
    EXPECT_EQ(std::wstring(list->serial_number), L"SIM0001");
    EXPECT_EQ(list->next, nullptr);
    hid_free_enumeration(list);
    sim::unplugAll();
}

TEST(HidPlatformTest, ReportLengthsFromDescriptors) {
    const struct {
        const char* name;
        Bytes descriptor;
        bool ok;
        size_t input, output;
    } cases[] = {
        // Vendor page FF13, report 7: 63 bytes in, report 6: 63 bytes out.
        {"vendor 64/64",
         {0x06, 0x13, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x85, 0x07, 0x95, 0x3F, 0x09, 0x01, 0x81, 0x02,
          0x85, 0x06, 0x95, 0x3F, 0x09, 0x01, 0x91, 0x02, 0xC0},
         true, 64, 64},
        // Two input reports: the longer counts; a 2-byte count.
        {"longest report",
         {0x75, 0x08, 0x85, 0x01, 0x95, 0x10, 0x81, 0x02, 0x85, 0x02, 0x96, 0x00, 0x01, 0x81, 0x02}, true, 257, 0},
        // Report ids absent: still one byte in front; bits round up.
        {"bits round up", {0x75, 0x01, 0x95, 0x0C, 0x81, 0x02, 0x91, 0x02}, true, 3, 3},
        // Items of one report id add up.
        {"items add up", {0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x95, 0x03, 0x81, 0x02}, true, 6, 0},
        // Push/pop restore the globals.
        {"push pop", {0x75, 0x08, 0x95, 0x04, 0xA4, 0x95, 0x20, 0x91, 0x02, 0xB4, 0x81, 0x02}, true, 5, 33},
        {"long item skipped", {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, true, 2, 0},
        {"truncated item", {0x75, 0x08, 0x96, 0x01}, false, 0, 0},
        {"truncated long item", {0xFE, 0x05, 0x10, 0x01}, false, 0, 0},
        {"pop without push", {0xB4}, false, 0, 0},
        {"absurd size", {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}, false, 0, 0},
        {"empty", {}, true, 0, 0},
    };
    for (const auto& c : cases) {
        platform::HidReportLengths l{0, 0};
        EXPECT_EQ(platform::hidReportLengthsFromDescriptor(c.descriptor.data(), c.descriptor.size(), l), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(l.input, c.input) << c.name;
            EXPECT_EQ(l.output, c.output) << c.name;
        }
    }
}

TEST(HidPlatformTest, ReportLengthsOfAPathFallBackTo64) {
    sim::unplugAll();
    auto d = sim::SimDevice::create(1, 2, false);
    sim::SimInterface i;
    i.inputReportLength = 33;
    i.outputReportLength = 300;
    d->addInterface(i);
    sim::plug(d);
    const std::string path = d->interface(0).path;
    platform::HidReportLengths l = platform::hidReportLengths(path.c_str());
    EXPECT_EQ(l.input, 33u);
    EXPECT_EQ(l.output, 300u);
    d->setDescriptorReadable(false);
    l = platform::hidReportLengths(path.c_str());
    EXPECT_EQ(l.input, 64u);
    EXPECT_EQ(l.output, 64u);
    l = platform::hidReportLengths("/nonexistent/hidraw99");
    EXPECT_EQ(l.input, 64u);
    sim::unplugAll();
}

TEST(HidPlatformTest, OperatingSystemReaderFallsBackTo64) {
    platform::setHidDescriptorReader(nullptr);
    for (const char* path : {"/dev/null", "/dev/hidraw-none", "", "hidraw250"}) {
        const platform::HidReportLengths l = platform::hidReportLengths(path);
        EXPECT_EQ(l.input, 64u) << path;
        EXPECT_EQ(l.output, 64u) << path;
    }
    EXPECT_EQ(platform::hidReportLengths(nullptr).input, 64u);
    sim::installDescriptorReader();
}

TEST(HidPlatformTest, OsErrorsMapToDeviceNotConnected) {
    sim::unplugAll();
    auto d = sim::SimDevice::create(1, 2);
    sim::plug(d);
    hid_device* h = hid_open_path(d->interface(0).path.c_str());
    ASSERT_NE(h, nullptr);
    const struct {
        int err;
        uint32_t code;
    } cases[] = {{ENODEV, 1167}, {EPIPE, 1167}, {ESHUTDOWN, 1167}, {ENXIO, 1167}, {ENOTCONN, 1167},
                 {EIO, EIO},     {ETIMEDOUT, ETIMEDOUT}, {EPROTO, EPROTO}, {0, EIO}};
    uint8_t buffer[64] = {0x07};
    for (const auto& c : cases) {
        d->failReads(c.err, 1);
        EXPECT_EQ(platform::hidGetInputReport(h, buffer, sizeof buffer), -1) << c.err;
        EXPECT_EQ(platform::hidLastError(), c.code) << c.err;
        d->failWrites(c.err, 1);
        EXPECT_FALSE(platform::hidSetOutputReport(h, buffer, sizeof buffer)) << c.err;
        EXPECT_EQ(platform::hidLastError(), c.code) << c.err;
    }
    EXPECT_EQ(platform::hidGetInputReport(h, buffer, sizeof buffer), 64);
    EXPECT_TRUE(platform::hidSetOutputReport(h, buffer, sizeof buffer));
    std::wstring serial;
    EXPECT_TRUE(platform::hidGetSerialNumber(h, serial, 255));
    EXPECT_EQ(serial, L"SIM0001");
    EXPECT_TRUE(platform::hidGetSerialNumber(h, serial, 4));  // cut to the buffer
    EXPECT_EQ(serial, L"SIM");
    hid_close(h);
    sim::unplugAll();
}

}  // namespace
