#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One present port of the Ports device class.
struct ComPortInfo {
    std::wstring instanceId;
    std::wstring description;
    std::wstring friendlyName;  // ends in the port name in brackets, such as (COM5)
    int32_t port = 0;           // the number after the first "COM" of the friendly name; 0 if none
};

// Replaces `list` with the present COM ports; the number of records, or -1 when the device
// list cannot be obtained.
int enumerateComPorts(std::vector<ComPortInfo>& list);

// The port number a friendly name carries: the number after its first "COM", 0 without one.
int32_t comPortNumberOf(const std::wstring& friendlyName);

// printf-style formatting of wide text; the result always holds the whole text.
std::wstring formatWString(const wchar_t* format, ...);
