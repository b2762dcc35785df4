#include "engine/hex_util.h"

#include <cctype>
#include <cstdlib>

#include "libLinker/common/log_sink_registry.h"

std::string toPrefixedHex(const std::vector<uint8_t>& bytes) { return "0x" + toHexString(bytes); }

std::string uint16ToHex(uint16_t value, bool littleEndian) {
    const uint8_t lo = static_cast<uint8_t>(value & 0xFF);
    const uint8_t hi = static_cast<uint8_t>(value >> 8);
    return littleEndian ? toPrefixedHex({lo, hi}) : toPrefixedHex({hi, lo});
}

std::string uint32ToLittleEndianHex(uint32_t value) {
    return toPrefixedHex({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

uint16_t bytesToUint16(const std::vector<uint8_t>& bytes) {
    uint16_t v = 0;
    if (!bytes.empty()) v = bytes[0];
    if (bytes.size() > 1) v = static_cast<uint16_t>(v | bytes[1] << 8);
    return v;
}

std::vector<uint8_t> hexStringToBytes(const std::string& text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    size_t i = (text.size() >= 2 && text[0] == '0' && text[1] == 'x') ? 2 : 0;
    while (i < text.size()) {
        char pair[3] = {text[i], i + 1 < text.size() ? text[i + 1] : '\0', '\0'};
        // Leading valid digits count; no valid digit gives 0.
        const long value = std::strtol(pair, nullptr, 16);
        out.push_back(static_cast<uint8_t>(value & 0xFF));
        i += 2;
    }
    return out;
}

std::string redactedHex(const std::vector<uint8_t>& bytes, size_t headerLength) {
    const size_t head = headerLength < bytes.size() ? headerLength : bytes.size();
    return "0x" + toHexString(bytes.data(), head) + "<" + std::to_string(bytes.size() - head) +
           " bytes redacted>";
}

std::string nameWithHandle(const std::string& name, uint16_t handle) {
    return name + "(" + uint16ToHex(handle, false) + ")";
}

std::string toLowerString(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}
