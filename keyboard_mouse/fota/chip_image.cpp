#include "keyboard_mouse/fota/chip_image.h"

#include <cstdint>
#include <cstdio>

#include "keyboard_mouse/fota/ru9275_fota_data.h"

bool readU32(const std::vector<uint8_t>& bytes, uint64_t offset, uint32_t& out) {
    if (offset > bytes.size() || bytes.size() - offset <= 4) return false;
    const size_t at = static_cast<size_t>(offset);
    out = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
          static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    return true;
}

bool sumWords(const std::vector<uint8_t>& bytes, uint64_t start, uint64_t length, uint32_t& out) {
    if (length == 0) {
        if (start > bytes.size() + 1) return false;
        out = 0;
        return true;
    }
    if (start + length - 1 > bytes.size()) return false;
    uint32_t sum = 0;
    for (uint64_t at = start; at <= start + length - 1; at += 4) {
        uint32_t word = 0;
        readU32(bytes, at, word);
        sum += word;
    }
    out = sum;
    return true;
}

bool ChipImageLayout::bootloaderImage() const { return mark == kBootloaderMark; }

bool ChipImageLayout::areasInFile(uint64_t fileSize) const {
    return area1Address >= kFlashToFileOffset && area1 + size1 <= fileSize && area2 + size2 <= fileSize;
}

ChipImageLayout readChipImageLayout(const std::vector<uint8_t>& bytes) {
    ChipImageLayout l;
    readU32(bytes, kArea1AddressOffset, l.area1Address);
    readU32(bytes, kArea2AddressOffset, l.area2Address);
    // An address below 0x200000 gives an offset past any file: nothing there is read.
    l.area1 = l.area1Address >= kFlashToFileOffset ? l.area1Address - kFlashToFileOffset : UINT64_MAX / 2;
    readU32(bytes, l.area1, l.size1);
    readU32(bytes, l.area1 + kBootloaderMarkOffset, l.mark);
    l.area2 = l.area1 + l.size1;
    readU32(bytes, l.area2, l.size2);
    return l;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    out.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) != 0) out.insert(out.end(), chunk, chunk + n);
    std::fclose(file);
    return true;
}
