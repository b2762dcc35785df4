// The hid.dll report calls the Win32 HID layer makes on the handle of an open hidapi device.
// Tests put calls on the simulated bus in their place; nothing else changes them.
#pragma once
#include <windows.h>

namespace platform {
namespace win32 {

struct HidReportCalls {
    BOOLEAN(__stdcall* getInputReport)(HANDLE device, PVOID report, ULONG length);
    BOOLEAN(__stdcall* setOutputReport)(HANDLE device, PVOID report, ULONG length);
    BOOLEAN(__stdcall* getSerialNumberString)(HANDLE device, PVOID buffer, ULONG lengthBytes);
};

// nullptr restores hid.dll's calls. Swap only while no device is in use.
void setHidReportCalls(const HidReportCalls* calls);

}  // namespace win32
}  // namespace platform
