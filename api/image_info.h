// The image readers of the image-information exports, over the file's bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "DazaruHidCoreLib.h"

// A USB MCU image's text into text (1024 bytes), or -2, -3, -4 as the export returns them.
int32_t readUsbMcuImageInfo(const std::vector<uint8_t>& image, char* text);
// A keyboard/mouse chip image's texts into info, or -2 to -6 as the export returns them.
int32_t readChipImageInfo(const std::vector<uint8_t>& image, ChipImageInfo& info);
