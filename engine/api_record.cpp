#include "engine/api_record.h"

#include <cmath>
#include <cstring>
#include <limits>

bool ApiInfo::copyData(void* out, size_t size) const {
    if (out == nullptr || data.size() != size) return false;
    if (size != 0) std::memcpy(out, data.data(), size);
    return true;
}

std::string ApiInfo::dataText() const {
    size_t n = 0;
    while (n < data.size() && data[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(data.data()), n);
}

std::vector<uint8_t> makeApiTextBlock(const std::string& text) {
    std::vector<uint8_t> block(kApiTextBlockSize, 0);
    for (size_t i = 0; i < text.size() && i < kApiTextMaxChars && text[i] != '\0'; ++i)
        block[i] = static_cast<uint8_t>(text[i]);
    return block;
}

uint32_t apiParamToU32(double value) {
    if (!std::isfinite(value)) return 0;
    // 2^63 is exact as a double; every double below it and at or above -2^63 truncates
    // into the 64-bit range.
    constexpr double kTwo63 = 9223372036854775808.0;
    int64_t wide;
    if (value >= kTwo63)
        wide = std::numeric_limits<int64_t>::max();
    else if (value < -kTwo63)
        wide = std::numeric_limits<int64_t>::min();
    else
        wide = static_cast<int64_t>(value);
    return static_cast<uint32_t>(static_cast<uint64_t>(wide));
}

int32_t apiParamToI32(double value) {
    return static_cast<int32_t>(apiParamToU32(value));
}

uint16_t apiParamToU16(double value) {
    return static_cast<uint16_t>(apiParamToU32(value));
}

uint8_t apiParamToU8(double value) {
    return static_cast<uint8_t>(apiParamToU32(value));
}
