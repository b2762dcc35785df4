#include "libLinker/physical/com_port.h"

#include "platform/serial.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <wchar.h>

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
    constexpr size_t kStackChars = 7168;
    wchar_t stackBuf[kStackChars];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vswprintf(stackBuf, kStackChars, format, copy);
    va_end(copy);
    if (n >= 0) {
        va_end(args);
        return std::wstring(stackBuf, static_cast<size_t>(n));
    }
    // vswprintf only says "did not fit", never how much is needed; a growing stream takes
    // the whole text. A text that cannot be formatted at all (encoding error) gives "".
    std::wstring result;
    wchar_t* heap = nullptr;
    size_t heapChars = 0;
    if (FILE* stream = open_wmemstream(&heap, &heapChars)) {
        va_copy(copy, args);
        const int m = std::vfwprintf(stream, format, copy);
        va_end(copy);
        std::fclose(stream);
        if (m >= 0 && heap) result.assign(heap, heapChars);
    }
    std::free(heap);
    va_end(args);
    return result;
}
