// Chip firmware images for the tests, laid out as the chip's update reads them: the two areas'
// flash addresses at 0x25E7 and 0x25F0, area 1 at its flash address less 0x200000, area 2 right
// behind it, each starting with its size; a bootloader image has its mark at area 1 + 0x30.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ChipImageSpec {
    uint32_t area1Flash = 0x203000;  // file offset 0x3000
    uint32_t area2Flash = 0x240000;
    uint32_t size1 = 0x3000;
    uint32_t size2 = 0x2000;
    bool bootloader = false;
    size_t fileSize = 0x20000;
};

class ChipImage {
public:
    explicit ChipImage(const ChipImageSpec& spec) : spec_(spec), bytes_(spec.fileSize, 0) {
        put32(0x25E7, spec.area1Flash);
        put32(0x25F0, spec.area2Flash);
        const uint64_t a1 = spec.area1Flash - 0x200000ull;
        fillArea(a1, spec.size1, 0x11);
        if (spec.bootloader) put32(a1 + 0x30, 0xA5A5B00A);
        fillArea(a1 + spec.size1, spec.size2, 0x22);
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }
    uint64_t area1() const { return spec_.area1Flash - 0x200000ull; }
    uint64_t area2() const { return area1() + spec_.size1; }
    // The bytes of area 1 or 2 as the file holds them.
    std::vector<uint8_t> areaImage(int area) const {
        const uint64_t at = area == 1 ? area1() : area2();
        const uint32_t n = area == 1 ? spec_.size1 : spec_.size2;
        return std::vector<uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes_.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    void put32(uint64_t at, uint32_t v) {
        if (at + 4 <= bytes_.size()) std::memcpy(bytes_.data() + at, &v, 4);
    }

private:
    // The size word, then bytes that differ block by block; every fourth 256-byte block is all 0xFF.
    void fillArea(uint64_t at, uint32_t size, uint8_t seed) {
        for (uint64_t i = 0; i < size && at + i < bytes_.size(); ++i)
            bytes_[at + i] = ((i / 256) % 4 == 3) ? 0xFF : static_cast<uint8_t>(seed + i * 7 + i / 256);
        put32(at, size);
        put32(at + 4, 0x0100 + seed);  // revision
    }

    ChipImageSpec spec_;
    std::vector<uint8_t> bytes_;
};
