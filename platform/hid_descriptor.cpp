// Report lengths from a raw report descriptor, the same on every platform: Linux reads the
// descriptor from hidraw; on Windows it serves when a descriptor reader is installed in place
// of the HID class driver's capabilities.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/hid.h"

namespace platform {
namespace {
// Longer than any report a HID device can carry; a larger sum means the descriptor is bogus.
constexpr uint64_t kMaxReportBytes = 16384;
}  // namespace

bool hidReportLengthsFromDescriptor(const uint8_t* d, size_t size, HidReportLengths& lengths) {
    struct Globals {
        uint64_t reportSize = 0;
        uint64_t reportCount = 0;
        uint32_t reportId = 0;
    };
    constexpr size_t kMaxPush = 32;
    Globals g;
    std::vector<Globals> stack;
    std::map<uint32_t, uint64_t> inputBits, outputBits;
    size_t i = 0;
    while (i < size) {
        const uint8_t prefix = d[i];
        if (prefix == 0xFE) {  // long item: [FE][data size][tag][data]
            if (i + 2 >= size) return false;
            const size_t dataSize = d[i + 1];
            if (i + 3 + dataSize > size) return false;
            i += 3 + dataSize;
            continue;
        }
        static const size_t kSizes[4] = {0, 1, 2, 4};
        const size_t n = kSizes[prefix & 3];
        if (i + 1 + n > size) return false;
        uint32_t value = 0;
        for (size_t k = 0; k < n; ++k) value |= static_cast<uint32_t>(d[i + 1 + k]) << (8 * k);
        const uint8_t type = (prefix >> 2) & 3;
        const uint8_t tag = prefix >> 4;
        if (type == 0) {  // main
            const uint64_t bits = g.reportSize * g.reportCount;
            if (tag == 0x8) inputBits[g.reportId] += bits;
            if (tag == 0x9) outputBits[g.reportId] += bits;
            if (inputBits[g.reportId] > kMaxReportBytes * 8 || outputBits[g.reportId] > kMaxReportBytes * 8)
                return false;
        } else if (type == 1) {  // global
            switch (tag) {
                case 0x7: g.reportSize = value; break;
                case 0x8: g.reportId = value; break;
                case 0x9: g.reportCount = value; break;
                case 0xA:
                    if (stack.size() >= kMaxPush) return false;
                    stack.push_back(g);
                    break;
                case 0xB:
                    if (stack.empty()) return false;
                    g = stack.back();
                    stack.pop_back();
                    break;
                default: break;
            }
        }
        i += 1 + n;
    }
    auto longest = [](const std::map<uint32_t, uint64_t>& bits) -> size_t {
        uint64_t most = 0;
        for (const auto& e : bits) most = e.second > most ? e.second : most;
        return most == 0 ? 0 : static_cast<size_t>((most + 7) / 8 + 1);
    };
    lengths.input = longest(inputBits);
    lengths.output = longest(outputBits);
    return true;
}

}  // namespace platform
