#include "engine/image_blocks.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engine/digest.h"
#include "engine/hex_util.h"

std::optional<uint64_t> imageFileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in.is_open()) return std::nullopt;
    const std::streamoff end = in.tellg();
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

uint64_t alignToBlock(uint64_t size, uint32_t block) {
    if (block == 0 || size % block == 0) return size;
    return (size / block + 1) * block;
}

std::string blockKey(uint32_t address) { return uint32ToLittleEndianHex(address); }

ImageRead readImageBlocks(const std::string& path, uint32_t start, BlockList& list, uint32_t length, uint32_t step) {
    if (step == 0 || step > kImageBlockSize) step = kImageBlockSize;
    ImageRead read;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return read;
    read.opened = true;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    read.fileSize = end > 0 ? static_cast<uint64_t>(end) : 0;
    in.seekg(0, std::ios::beg);

    uint32_t address = start;
    uint8_t buffer[kImageBlockSize];
    do {
        read.bytesCounted += step;
        in.read(reinterpret_cast<char*>(buffer), step);
        const size_t got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
        std::memset(buffer + got, 0xFF, kImageBlockSize - got);
        list.emplace_back(blockKey(address), PartitionData(address, buffer, static_cast<int32_t>(length)));
        ++read.blocks;
        address += step;
    } while (in && read.bytesCounted < read.fileSize);
    return read;
}

bool makePage(const uint8_t* data, size_t length, uint32_t address, PageData& out) {
    const size_t n = std::min<size_t>(length, kProgramPageSize);
    if (n != 0) std::memcpy(out.mData, data, n);
    std::memset(out.mData + n, 0xFF, kProgramPageSize - n);
    if (std::all_of(out.mData, out.mData + kProgramPageSize, [](uint8_t b) { return b == 0xFF; })) return false;
    out.mAddress = address;
    out.mCrc = calcCrc8(out.mData, kProgramPageSize);
    return true;
}

void forEachPage(const PartitionData& block, const std::function<void(const PageData&)>& visit) {
    const uint32_t length = std::min<uint32_t>(block.mLength, kImageBlockSize);
    PageData page;
    for (uint32_t offset = 0; offset < length; offset += kProgramPageSize)
        if (makePage(block.mData + offset, length - offset, block.mAddress + offset, page)) visit(page);
}

PageGrouper::PageGrouper(size_t perGroup, Emit emit) : mPerGroup(perGroup == 0 ? 1 : perGroup), mEmit(std::move(emit)) {
    mGroup.reserve(mPerGroup);
}

void PageGrouper::add(const PageData& page) {
    mGroup.push_back(page);
    ++mPages;
    if (mGroup.size() < mPerGroup) return;
    mEmit(mGroup);
    mGroup.clear();
}

void PageGrouper::finish() {
    if (mGroup.empty()) return;
    mEmit(mGroup);
    mGroup.clear();
}
