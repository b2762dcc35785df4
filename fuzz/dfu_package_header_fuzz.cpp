// Feeds arbitrary record runs to the package-header reader. The block and the record are heap
// blocks of their exact sizes, so any read past the block or write past the record is caught.
#include <cstdint>
#include <cstring>
#include <memory>

#include "api/dfu_package_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using dfu_package::kHeaderBlockSize;
    using dfu_package::kRecordsOffset;
    // The head is only copied, so the input goes where the records start.
    std::unique_ptr<uint8_t[]> block(new uint8_t[kHeaderBlockSize]());
    const size_t room = kHeaderBlockSize - kRecordsOffset;
    std::memcpy(block.get() + kRecordsOffset, data, size < room ? size : room);

    std::unique_ptr<DfuBinPackageHeader> header(new DfuBinPackageHeader());
    dfu_package::parseHeaderBlock(block.get(), header.get());

    // The texts need not end in zero; reading every byte lets the sanitizers check the copies.
    volatile unsigned sum = 0;
    for (char c : header->text20) sum = sum + static_cast<unsigned char>(c);
    for (char c : header->text21) sum = sum + static_cast<unsigned char>(c);
    return 0;
}
