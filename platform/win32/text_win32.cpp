#include "platform/text.h"

#include <cstdio>
#include <cwchar>

namespace platform {

std::wstring vformatWide(const wchar_t* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int needed = _vscwprintf(format, copy);
    va_end(copy);
    if (needed < 0) return std::wstring();
    std::wstring result(static_cast<size_t>(needed) + 1, L'\0');
    va_copy(copy, args);
    const int written = _vsnwprintf(&result[0], result.size(), format, copy);
    va_end(copy);
    if (written < 0) return std::wstring();
    result.resize(static_cast<size_t>(written));
    return result;
}

}  // namespace platform
