/*
 * Lists the present COM ports and finds each one's number in its friendly name, so that a port can
 * be matched by number.
 */
#include "libLinker/physical/com_port.h"

#include "platform/serial.h"
#include "platform/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <wchar.h>

// "USB Serial (COM5)" gives 5; a name with "COM" but no digits after it gives 0, the same as one
// without "COM".
int32_t comPortNumberOf(const std::wstring& friendlyName) {
    if (friendlyName.size() < 3) return 0;
    const size_t at = friendlyName.find(L"COM");
    if (at == std::wstring::npos) return 0;
    // Automatic base; the conversion stops at the closing bracket.
    return static_cast<int32_t>(std::wcstol(friendlyName.c_str() + at + 3, nullptr, 0));
}

int enumerateComPorts(std::vector<ComPortInfo>& list) {
    list.clear();
    list.reserve(100);
    std::vector<platform::SerialPortEntry> ports;
    // The list was cleared above, so -1 comes with an empty list.
    if (!platform::listSerialPorts(ports)) return -1;
    for (const platform::SerialPortEntry& p : ports) {
        ComPortInfo info;
        info.instanceId = p.instanceId;
        info.description = p.description;
        info.friendlyName = p.friendlyName;
        info.port = comPortNumberOf(info.friendlyName);
        list.push_back(std::move(info));
    }
    return static_cast<int>(list.size());
}

std::wstring formatWString(const wchar_t* format, ...) {
    if (!format) return std::wstring();
    va_list args;
    va_start(args, format);
    std::wstring text = platform::vformatWide(format, args);
    va_end(args);
    return text;
}
