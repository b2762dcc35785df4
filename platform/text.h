#pragma once
#include <cstdarg>
#include <string>

namespace platform {

// printf-style formatting of wide text, the whole text however long it is; "" when the
// format cannot be applied (encoding error).
std::wstring vformatWide(const wchar_t* format, va_list args);

}  // namespace platform
