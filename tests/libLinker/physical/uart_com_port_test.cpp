/*
 * Checks how a port number is read from a friendly name, how the port list is filled from a
 * replaceable platform lister, and that wide-string formatting does not cut long text.
 */
#include "libLinker/physical/com_port.h"

#include "platform/serial.h"

#include <gtest/gtest.h>

namespace {

// Zero means that no number was found. With the automatic base the 0x prefix selects hexadecimal,
// so 0x1A gives 16 + 10 = 26.
TEST(UartComPort, PortNumberComesFromTheFriendlyName) {
    const struct {
        const wchar_t* name;
        int32_t port;
    } cases[] = {
        {L"USB Serial Device (COM12)", 12},
        {L"Communications Port (COM1)", 1},
        {L"Bluetooth link", 0},
        {L"CO", 0},
        {L"", 0},
        {L"COM", 0},
        {L"Port COM7 (COM9)", 7},  // the first "COM" counts
        {L"X (COM0x1A)", 26},       // automatic base
    };
    for (const auto& c : cases) EXPECT_EQ(comPortNumberOf(c.name), c.port) << std::string(c.name, c.name + wcslen(c.name));
}

TEST(UartComPort, EnumerationReplacesTheListFromThePlatformListing) {
    platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>& out) {
        out.push_back({L"FTDIBUS\\1", L"USB Serial Port", L"USB Serial Port (COM12)", 12, "/dev/null"});
        out.push_back({L"BTHENUM\\2", L"Standard Serial over Bluetooth link", L"", 0, "/dev/null"});
        return true;
    });
    // Starting with three blank entries shows that old contents are discarded, not appended to.
    std::vector<ComPortInfo> list(3);
    EXPECT_EQ(enumerateComPorts(list), 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].instanceId, L"FTDIBUS\\1");
    EXPECT_EQ(list[0].description, L"USB Serial Port");
    EXPECT_EQ(list[0].port, 12);
    EXPECT_EQ(list[1].port, 0);
    EXPECT_TRUE(list[1].friendlyName.empty());

    platform::setSerialPortLister([](std::vector<platform::SerialPortEntry>&) { return false; });
    // A failing lister gives -1, distinct from a count of zero, and the two entries from the
    // earlier call must not survive it.
    EXPECT_EQ(enumerateComPorts(list), -1);
    EXPECT_TRUE(list.empty());
    // The lister is process-wide, so the failing one must not stay in place for later tests.
    platform::setSerialPortLister(nullptr);
}

TEST(UartComPort, FormatWStringKeepsTheWholeText) {
    EXPECT_EQ(formatWString(L"\\\\.\\COM%d", 12), L"\\\\.\\COM12");
    for (size_t len : {size_t(10), size_t(7167), size_t(7168), size_t(20000)}) {
        const std::wstring text(len, L'x');
        const std::wstring got = formatWString(L"%ls", text.c_str());
        EXPECT_EQ(got.size(), len);
        EXPECT_EQ(got, text);
    }
    EXPECT_EQ(formatWString(L"%ls-%d", std::wstring(9000, L'y').c_str(), 5), std::wstring(9000, L'y') + L"-5");
}

}  // namespace
