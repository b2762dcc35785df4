/*
 * Formats printf-style text and converts between wide text and UTF-8. Both conversions share one
 * converter object and hold gConverterMutex until they have read converted(), since that count
 * belongs to the shared object.
 */
#include "libLinker/physical/string_utils.h"

#include <codecvt>
#include <cstdarg>
#include <cstdio>
#include <locale>
#include <memory>
#include <mutex>
#include <stdexcept>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

std::string formatString(const char* format, ...) {
    constexpr size_t kStackSize = 15360;
    char stackBuffer[kStackSize];
    va_list args;
    va_start(args, format);
    // The first vsnprintf() uses up args, so the second pass for long text needs its own copy.
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(stackBuffer, kStackSize, format, args);
    va_end(args);
    std::string out;
    // A formatting error gives an empty string.
    if (needed < 0) {
        va_end(again);
        return out;
    }
    // The count excludes the terminator: 15359 characters still fit the stack buffer, while 15360
    // would be cut and are formatted again into 15361 heap bytes.
    if (static_cast<size_t>(needed) < kStackSize) {
        out.assign(stackBuffer, static_cast<size_t>(needed));
    } else {
        std::unique_ptr<char[]> heap(new char[static_cast<size_t>(needed) + 1]);
        std::vsnprintf(heap.get(), static_cast<size_t>(needed) + 1, format, again);
        out.assign(heap.get(), static_cast<size_t>(needed));
    }
    va_end(again);
    return out;
}

namespace {
// UTF-16 surrogate pairs where wchar_t is 16 bits, plain code points where it is 32.
using WideFacet = std::conditional_t<sizeof(wchar_t) == 2, std::codecvt_utf8_utf16<wchar_t, 0x10FFFF>,
                                     std::codecvt_utf8<wchar_t, 0x10FFFF>>;

// Built on first use. It is given no error strings, so a bad sequence makes to_bytes() and
// from_bytes() throw std::range_error.
std::wstring_convert<WideFacet, wchar_t>& converter() {
    static std::wstring_convert<WideFacet, wchar_t> instance;
    return instance;
}

// The converter keeps conversion state of its own, so concurrent calls are serialised.
std::mutex gConverterMutex;
}  // namespace

std::string wstringToUtf8(const std::wstring& text) {
    std::lock_guard<std::mutex> lock(gConverterMutex);
    std::string out = converter().to_bytes(text);
    // A truncated sequence at the end is not reported by the facet itself.
    if (converter().converted() != text.size()) throw std::range_error("wstring_convert::to_bytes");
    return out;
}

std::wstring utf8ToWstring(const std::string& text) {
    std::lock_guard<std::mutex> lock(gConverterMutex);
    std::wstring out = converter().from_bytes(text);
    if (converter().converted() != text.size()) throw std::range_error("wstring_convert::from_bytes");
    return out;
}

#pragma GCC diagnostic pop
