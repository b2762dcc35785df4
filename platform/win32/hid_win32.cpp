#include "platform/hid.h"

#include <windows.h>
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

#include <atomic>
#include <climits>
#include <cwchar>
#include <string>

#include "platform/win32/hid_report_calls.h"
#include "platform/win32/hidapi_handle.h"

namespace platform {
namespace {

thread_local uint32_t tLastError = 0;

const win32::HidReportCalls kSystemCalls = {&HidD_GetInputReport, &HidD_SetOutputReport,
                                            &HidD_GetSerialNumberString};
std::atomic<const win32::HidReportCalls*> gCalls{&kSystemCalls};

// A failure that leaves no code still is an error.
void recordLastError() {
    const DWORD code = GetLastError();
    tLastError = code != 0 ? code : ERROR_GEN_FAILURE;
}

HANDLE osHandle(hid_device* device) {
    return device ? dz_hidapi_os_handle(device) : INVALID_HANDLE_VALUE;
}

std::wstring widePath(const char* path) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, &wide[0], n) != n) return std::wstring();
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

// Report lengths as the HID class driver states them (report id byte included).
bool osReportLengths(const char* path, HidReportLengths& lengths) {
    if (!path || !*path) return false;
    const std::wstring wide = widePath(path);
    if (wide.empty()) return false;
    // No access rights are needed to read the capabilities, and a device held by others still answers.
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (HidD_GetPreparsedData(h, &preparsed)) {
        HIDP_CAPS caps{};
        if (HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS) {
            lengths.input = caps.InputReportByteLength;
            lengths.output = caps.OutputReportByteLength;
            ok = true;
        }
        HidD_FreePreparsedData(preparsed);
    }
    CloseHandle(h);
    return ok;
}

// nullptr: ask the HID class driver.
std::atomic<HidDescriptorReader> gDescriptorReader{nullptr};

}  // namespace

namespace win32 {
void setHidReportCalls(const HidReportCalls* calls) { gCalls.store(calls ? calls : &kSystemCalls); }
}  // namespace win32

int hidGetInputReport(hid_device* device, uint8_t* buffer, size_t length) {
    const HANDLE h = osHandle(device);
    if (h == INVALID_HANDLE_VALUE || !buffer || length == 0 || length > static_cast<size_t>(INT_MAX)) {
        tLastError = ERROR_INVALID_PARAMETER;
        return -1;
    }
    SetLastError(0);
    if (!gCalls.load()->getInputReport(h, buffer, static_cast<ULONG>(length))) {
        recordLastError();
        return -1;
    }
    // The driver fills the whole buffer on success.
    return static_cast<int>(length);
}

bool hidSetOutputReport(hid_device* device, const uint8_t* data, size_t length) {
    const HANDLE h = osHandle(device);
    if (h == INVALID_HANDLE_VALUE || !data || length == 0 || length > MAXDWORD) {
        tLastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    SetLastError(0);
    // The call takes a non-const buffer but only reads it.
    if (!gCalls.load()->setOutputReport(h, const_cast<uint8_t*>(data), static_cast<ULONG>(length))) {
        recordLastError();
        return false;
    }
    return true;
}

bool hidGetSerialNumber(hid_device* device, std::wstring& serial, size_t maxChars) {
    serial.clear();
    const HANDLE h = osHandle(device);
    if (h == INVALID_HANDLE_VALUE || maxChars == 0 || maxChars > MAXDWORD / sizeof(wchar_t)) return false;
    // One more character than offered to the call, so the text always ends.
    std::wstring buffer(maxChars + 1, L'\0');
    if (!gCalls.load()->getSerialNumberString(h, &buffer[0], static_cast<ULONG>(maxChars * sizeof(wchar_t))))
        return false;
    serial.assign(buffer.c_str(), wcsnlen(buffer.c_str(), maxChars));
    return true;
}

uint32_t hidLastError() { return tLastError; }

HidReportLengths hidReportLengths(const char* path) {
    HidReportLengths lengths{64, 64};
    HidReportLengths found{0, 0};
    HidDescriptorReader reader = gDescriptorReader.load();
    if (reader) {
        std::vector<uint8_t> descriptor;
        if (reader(path, descriptor) && hidReportLengthsFromDescriptor(descriptor.data(), descriptor.size(), found))
            lengths = found;
    } else if (osReportLengths(path, found)) {
        lengths = found;
    }
    return lengths;
}

void setHidDescriptorReader(HidDescriptorReader reader) { gDescriptorReader.store(reader); }

}  // namespace platform
