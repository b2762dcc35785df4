// Test programs link the hidapi stand-in in place of hidapi's Windows backend. This gives the
// Win32 HID layer what that backend would: a device handle (here the stand-in's device itself)
// and report calls that reach the simulated bus, failing with Windows error codes.
#include <windows.h>
#include <hidapi.h>

#include <cerrno>

#include "platform/win32/hid_report_calls.h"
#include "platform/win32/hidapi_handle.h"

extern "C" HANDLE dz_hidapi_os_handle(hid_device* dev) {
    return dev ? reinterpret_cast<HANDLE>(dev) : INVALID_HANDLE_VALUE;
}

namespace {

hid_device* deviceOf(HANDLE h) { return reinterpret_cast<hid_device*>(h); }

// The simulated bus fails with errno values; the ones meaning "gone" become Windows' code for it.
void setErrorFromErrno() {
    switch (errno) {
        case ENODEV:
        case ENXIO:
        case EPIPE:
        case ENOTCONN:
#ifdef ESHUTDOWN
        case ESHUTDOWN:
#endif
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            break;
        default:
            SetLastError(static_cast<DWORD>(errno));
            break;
    }
}

BOOLEAN __stdcall simGetInputReport(HANDLE h, PVOID report, ULONG length) {
    errno = 0;
    auto* bytes = static_cast<unsigned char*>(report);
    const int n = hid_get_input_report(deviceOf(h), bytes, length);
    if (n < 0) {
        setErrorFromErrno();
        return FALSE;
    }
    // The class driver always hands over a whole report.
    for (ULONG i = static_cast<ULONG>(n); i < length; ++i) bytes[i] = 0;
    return TRUE;
}

BOOLEAN __stdcall simSetOutputReport(HANDLE h, PVOID report, ULONG length) {
    errno = 0;
    const int n = hid_write(deviceOf(h), static_cast<const unsigned char*>(report), length);
    if (n < 0 || static_cast<ULONG>(n) != length) {
        if (n >= 0 && errno == 0) errno = EIO;
        setErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOLEAN __stdcall simGetSerialNumberString(HANDLE h, PVOID buffer, ULONG lengthBytes) {
    const size_t chars = lengthBytes / sizeof(wchar_t);
    if (hid_get_serial_number_string(deviceOf(h), static_cast<wchar_t*>(buffer), chars) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

const platform::win32::HidReportCalls kSimCalls = {&simGetInputReport, &simSetOutputReport,
                                                   &simGetSerialNumberString};

const bool kInstalled = [] {
    platform::win32::setHidReportCalls(&kSimCalls);
    return true;
}();

}  // namespace
