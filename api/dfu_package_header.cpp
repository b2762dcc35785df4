#include "api/dfu_package_header.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "libLinker/common/log_sink_registry.h"

namespace dfu_package {
namespace {

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void copyText(char (&field)[64], const uint8_t* text, uint64_t length) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text, length < sizeof field ? static_cast<size_t>(length) : sizeof field);
}

}  // namespace

void parseHeaderBlock(const uint8_t* block, DfuBinPackageHeader* header) {
    std::memcpy(header->head, block, sizeof header->head);

    // 64-bit positions: an entry count of up to 0xFFFFFFFF cannot wrap them.
    uint64_t pos = kRecordsOffset;
    while (pos < kHeaderBlockSize) {
        const uint64_t room = kHeaderBlockSize - pos;
        if (room < 4) break;
        const uint8_t* rec = block + pos;
        const uint16_t type = readU16(rec);
        const uint16_t length = readU16(rec + 2);

        uint64_t size = 4 + static_cast<uint64_t>(length);
        switch (type & 0xFF) {
        case 0x11: size = 14; break;
        case 0x13: size = 32; break;
        case 0x12:
        case 0x14:
            if (room < 8) return;
            size = 8 + static_cast<uint64_t>(readU32(rec + 4)) * ((type & 0xFF) == 0x12 ? 12 : 32);
            break;
        default: break;
        }
        if (size > room) break;

        switch (type & 0xFF) {
        case 0x11: {
            DfuBinRecord11& r = header->record11;
            r.type = type;
            r.length = length;
            r.byte0 = rec[4];
            r.byte1 = rec[5];
            r.value0 = readU32(rec + 6);
            r.value1 = readU32(rec + 10);
            break;
        }
        case 0x13: {
            DfuBinRecord13& r = header->record13;
            r.type = type;
            r.length = length;
            std::memcpy(r.text, rec + 4, sizeof r.text);
            std::memcpy(r.data, rec + 20, sizeof r.data);
            r.value = readU32(rec + 28);
            break;
        }
        case 0x12:
        case 0x14: {
            DfuBinEntryList& r = (type & 0xFF) == 0x12 ? header->record12 : header->record14;
            r.type = type;
            r.length = length;
            r.count = readU32(rec + 4);
            break;
        }
        case 0x20: copyText(header->text20, rec + 4, length); break;
        case 0x21: copyText(header->text21, rec + 4, length); break;
        default: break;
        }
        pos += size;
    }
}

}  // namespace dfu_package

void readDfuBinPackageHeader(DfuBinPackageHeader* header, const std::string& path, int handle,
                             const std::string& tag) {
    if (header == nullptr) return;
    std::vector<uint8_t> block(dfu_package::kHeaderBlockSize, 0);
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        size_t got = 0;
        while (got < block.size()) {
            const size_t n = std::fread(block.data() + got, 1, block.size() - got, file);
            if (n == 0) break;
            got += n;
        }
        std::fclose(file);
    } else if (!tag.empty()) {
        logTagged(handle, 0, tag, "warning", path + " open fail.");
    }
    dfu_package::parseHeaderBlock(block.data(), header);
}
