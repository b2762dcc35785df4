#pragma once
#include <string>

// printf-style formatting (vsnprintf rules); the result always holds the whole text.
std::string formatString(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Wide text (UTF-16 where wchar_t has 16 bits, UTF-32 where it has 32) to UTF-8.
// Throws std::range_error on text that cannot be converted.
std::string wstringToUtf8(const std::wstring& text);
// The reverse; throws std::range_error on invalid UTF-8.
std::wstring utf8ToWstring(const std::string& text);
