// Feeds arbitrary image files to the chip update's image check and write planning. The first
// byte picks the chip: A/B running area 1, 2 or another, or a bootloader chip; the chip's area
// starts are those the file names, so most inputs reach the planning. The file holds the rest of
// the input, padded to the least size the check accepts when the first byte's top bit is clear,
// with the input's first eight bytes also where the two area addresses lie.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keyboard_mouse/fota/chip_image.h"
#include "keyboard_mouse/fota/chip_write.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"

namespace {

constexpr uint16_t kHandle = 0x0100;

const std::string& imagePath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / "dz_chip_plan_fuzz.bin").string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    if (!(pick & 0x80) && file.size() < kChipImageMinSize) file.resize(kChipImageMinSize, 0);
    if (file.size() >= kArea2AddressOffset + 4 && size >= 9) {
        std::memcpy(file.data() + kArea1AddressOffset, data + 1, 4);
        std::memcpy(file.data() + kArea2AddressOffset, data + 5, 4);
    }
    std::ofstream(imagePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    const ChipImageLayout layout = readChipImageLayout(file);
    RU9275ChipStatus chip;
    chip.code_area = static_cast<uint8_t>(pick & 0x03);
    chip.area1_start_address = (pick & 0x04) ? kBootloaderMark : layout.area1Address - kFlashToFileOffset;
    chip.area2_start_address = layout.area2Address - kFlashToFileOffset;
    std::shared_ptr<RU9275FotaData> record = RU9275FotaDataMap::getInstance().getRU9275FotaData(kHandle);
    record->setStatus(chip);
    record->setBinFilePath(imagePath());

    RU9275EraseTask task(kHandle);
    std::string message;
    task.checkBinFile(message);
    task.mOnFailure = [](const std::string&) {};
    task.genTaskCmdList();
    return 0;
}
