#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace platform {

std::wstring vformatWide(const wchar_t* format, va_list args) {
    constexpr size_t kStackChars = 7168;
    wchar_t stackBuf[kStackChars];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vswprintf(stackBuf, kStackChars, format, copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < kStackChars) return std::wstring(stackBuf, static_cast<size_t>(n));
    // vswprintf only says "did not fit", never how much is needed; a growing stream takes it all.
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
    return result;
}

}  // namespace platform
