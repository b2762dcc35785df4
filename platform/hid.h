// HID report calls of the USB link. hidapi finds and opens the device; the report requests, the
// serial number, the report lengths and the error codes of a failed request go through here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct hid_device_ hid_device;

namespace platform {

// Error code of a request to a device that is no longer connected.
constexpr uint32_t kHidErrorDeviceNotConnected = 1167;

struct HidReportLengths {
    size_t input;   // bytes, report id included
    size_t output;  // bytes, report id included
};

// Requests one input report; buffer[0] holds the report id. Returns the number of bytes
// delivered (report id included, at most length), or -1 (see hidLastError).
int hidGetInputReport(hid_device* device, uint8_t* buffer, size_t length);
// Sends one output report whole; buffer[0] is the report id. false on failure (see hidLastError).
bool hidSetOutputReport(hid_device* device, const uint8_t* data, size_t length);
// Reads the serial-number string (at most maxChars characters). false when the request fails.
bool hidGetSerialNumber(hid_device* device, std::wstring& serial, size_t maxChars = 255);
// Error code of the last failed request on this thread; a vanished device gives
// kHidErrorDeviceNotConnected.
uint32_t hidLastError();

// Input and output report lengths of the interface at path, from its report descriptor;
// 64/64 when the descriptor cannot be read or parsed.
HidReportLengths hidReportLengths(const char* path);
// Longest input and output report of a report descriptor, plus the report id byte.
// false when the descriptor is malformed.
bool hidReportLengthsFromDescriptor(const uint8_t* descriptor, size_t size, HidReportLengths& lengths);

// Where report descriptors come from; replaced by simulated devices in tests.
using HidDescriptorReader = bool (*)(const char* path, std::vector<uint8_t>& descriptor);
// nullptr restores the operating system's reader.
void setHidDescriptorReader(HidDescriptorReader reader);

}  // namespace platform
