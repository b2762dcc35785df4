// Feeds arbitrary files to the two image readers of the image-information exports. The chip
// reader gets a file of at least the size it accepts, with the input at its start and its first
// four bytes also where the area-1 address lies, so the input chooses the areas; the USB MCU
// reader gets the input itself and, padded, a file long enough to reach its checksum.
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/image_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char text[1024];
    std::vector<uint8_t> usb(data, data + size);
    readUsbMcuImageInfo(usb, text);
    if (usb.size() < 1025) usb.resize(1025, 0);
    readUsbMcuImageInfo(usb, text);

    std::vector<uint8_t> chip(data, data + size);
    if (chip.size() < 102400) chip.resize(102400, 0);
    if (size >= 4) std::memcpy(chip.data() + 0x25E7, data, 4);
    ChipImageInfo info;
    readChipImageInfo(chip, info);
    return 0;
}
