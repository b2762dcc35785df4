// The header of a firmware package file, as the package-information exports read it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The record's fields follow one another without gaps; the package-information exports rely on it.
#pragma pack(push, 1)
struct DfuBinRecord11 {
    uint16_t type;
    uint16_t length;
    uint8_t byte0;
    uint8_t byte1;
    uint32_t value0;
    uint32_t value1;
};

struct DfuBinRecord13 {
    uint16_t type;
    uint16_t length;
    char text[16];
    uint8_t data[8];
    uint32_t value;
};

// Records 0x12 and 0x14: only the entry count is kept, the entries are skipped.
struct DfuBinEntryList {
    uint16_t type;
    uint16_t length;
    uint32_t count;
};

struct DfuBinPackageHeader {
    uint8_t head[32];
    DfuBinRecord11 record11;
    DfuBinRecord13 record13;
    DfuBinEntryList record12;
    DfuBinEntryList record14;
    uint8_t unused;  // never written by the reader
    char text20[64];
    char text21[64];  // names the product kind ("dongle", "earbuds", "headset")
};
#pragma pack(pop)

static_assert(sizeof(DfuBinPackageHeader) == 223, "package header record must have no gaps");

namespace dfu_package {

constexpr size_t kHeaderBlockSize = 4096;
constexpr size_t kRecordsOffset = 256;

// Fills header from a 4096-byte block: the head, then every record from offset 256 that lies
// wholly inside the block. The walk ends at the first record that does not fit; whatever was
// filled before it stays. Fields of records that do not occur are left untouched.
void parseHeaderBlock(const uint8_t* block, DfuBinPackageHeader* header);

}  // namespace dfu_package

// Reads the first 4096 bytes of the file at path (missing bytes read as zero) into header.
// A file that cannot be opened logs a warning on handle under tag (nothing without a tag) and
// reads as all zero.
void readDfuBinPackageHeader(DfuBinPackageHeader* header, const std::string& path, int handle,
                             const std::string& tag);
