// The keyboard/mouse chip's image file as the update and the image-information export read it:
// little-endian words, the two areas' flash addresses, their positions and sizes in the file,
// and the bootloader mark. Positions are 64-bit, so no value in the file wraps them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t kChipImageMinSize = 102400;
constexpr uint32_t kFlashToFileOffset = 0x200000;
constexpr uint64_t kArea1AddressOffset = 0x25E7;
constexpr uint64_t kArea2AddressOffset = 0x25F0;
constexpr uint64_t kBootVersionOffset = 0x3F8;
constexpr uint64_t kBootloaderMarkOffset = 0x30;  // in the area image

// The word at offset, only when offset + 4 is below the length (a word ending at the very end
// is not read); false with out untouched otherwise.
bool readU32(const std::vector<uint8_t>& bytes, uint64_t offset, uint32_t& out);
// The wrapping sum of readU32 at start, start + 4, ... for every offset up to start + length - 1;
// false with out untouched when start + length - 1 is past the length.
bool sumWords(const std::vector<uint8_t>& bytes, uint64_t start, uint64_t length, uint32_t& out);

// What the file says of its areas; a word the file does not hold reads 0.
struct ChipImageLayout {
    uint32_t area1Address = 0;  // flash address of area 1 (at 0x25E7)
    uint32_t area2Address = 0;  // flash address of area 2 (at 0x25F0)
    uint64_t area1 = 0;         // file offset of area 1: its flash address less 0x200000
    uint32_t size1 = 0;
    uint64_t area2 = 0;         // file offset of area 2: right behind area 1
    uint32_t size2 = 0;
    uint32_t mark = 0;          // the word at area 1 + 0x30
    bool bootloaderImage() const;
    // Area 1 starts at or above 0x200000 and both areas lie inside the file.
    bool areasInFile(uint64_t fileSize) const;
};
ChipImageLayout readChipImageLayout(const std::vector<uint8_t>& bytes);

// The whole file; false when it cannot be opened.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);
