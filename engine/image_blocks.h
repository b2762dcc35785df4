// Image files for flash programming, shared by every update that writes a device's flash: the
// file's size, its 4096-byte blocks (each with its SHA-256, the last one padded with 0xFF),
// the 256-byte pages of a block that are not all 0xFF, and pages grouped into commands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/fota_data.h"

constexpr uint32_t kImageBlockSize = 4096;
constexpr uint32_t kProgramPageSize = 256;

using BlockList = std::list<std::pair<std::string, PartitionData>>;

// Size of the file in bytes; none when it cannot be opened.
std::optional<uint64_t> imageFileSize(const std::string& path);
// Size raised to the next whole multiple of block; a multiple stays, a block of 0 changes nothing.
uint64_t alignToBlock(uint64_t size, uint32_t block);

// The key of a block in a block list and in command names: "0x" and the address's four bytes,
// low byte first (0x00084000 gives "0x00400800").
std::string blockKey(uint32_t address);

// What readImageBlocks found.
struct ImageRead {
    bool opened = false;
    uint64_t fileSize = 0;
    uint64_t bytesCounted = 0;  // blocks x 4096
    size_t blocks = 0;
};

// Appends the file's 4096-byte blocks to list under their block keys, the first at start and
// each next one 4096 bytes further; the last block is padded with 0xFF and an empty file still
// gives one block of 0xFF. Each block holds length image bytes for its digest (at most 4096).
// Byte counts are 64-bit, so an image of 4 GB or more is not cut short. A file that cannot be
// opened adds nothing; a failed read ends the blocks. A failed allocation throws, leaving the
// blocks read so far. A step below 4096 takes that many file bytes into each block (the rest
// 0xFF) and places the blocks that far apart; 0 or above 4096 counts as 4096.
ImageRead readImageBlocks(const std::string& path, uint32_t start, BlockList& list,
                          uint32_t length = kImageBlockSize, uint32_t step = kImageBlockSize);

// One page of a page-program command: the CRC-8 of its bytes, its flash address, its bytes.
struct PageData {
    uint8_t mCrc = 0;
    uint32_t mAddress = 0;
    uint8_t mData[kProgramPageSize] = {};
};

// The page of up to 256 bytes at address: data, then 0xFF to 256 bytes. False, with out left
// unspecified, when the page holds nothing but 0xFF and so needs no programming.
bool makePage(const uint8_t* data, size_t length, uint32_t address, PageData& out);

// Walks the pages of a block's first mLength bytes in address order and hands on each one
// that is not all 0xFF.
void forEachPage(const PartitionData& block, const std::function<void(const PageData&)>& visit);

// Takes pages in order and hands them on in groups of perGroup as each group fills; finish
// hands on the last, shorter group. Gives the groups that cutting the whole list would give.
class PageGrouper {
public:
    using Emit = std::function<void(std::vector<PageData>& group)>;
    PageGrouper(size_t perGroup, Emit emit);
    void add(const PageData& page);
    void finish();
    size_t pageCount() const { return mPages; }

private:
    size_t mPerGroup;
    Emit mEmit;
    std::vector<PageData> mGroup;
    size_t mPages = 0;
};
