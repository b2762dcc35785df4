// What an image file holds, read without a device: an audio product's package header, a USB
// MCU image's text after its CRC-32 check, a keyboard/mouse chip image's two texts.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/dfu_package_header.h"
#include "api/export_guard.h"
#include "api/image_info.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "engine/digest.h"
#include "keyboard_mouse/fota/chip_image.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/physical/string_utils.h"

static_assert(sizeof(PackageInfo) == 156, "PackageInfo layout");
static_assert(sizeof(ChipImageInfo) == 48, "ChipImageInfo layout");

namespace {

using exports::guarded;

constexpr int kSlot0 = 0;  // the exports without a handle log to the first device's slot
constexpr uint64_t kUsbMcuMinSize = 1025;
constexpr uint64_t kUsbMcuImageOffset = 256;
constexpr size_t kUsbMcuTextOffset = 12;
constexpr uint32_t kUsbMcuMaxText = 63;
constexpr size_t kUsbMcuTextSize = 1024;
constexpr uint64_t kFirstTextOffset = 0x44;
constexpr uint64_t kSecondTextOffset = 0x34;
constexpr uint64_t kAreaTextsEnd = 0x64;

// The text of a field: up to its first zero, never past the field.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }
std::string fieldText(const uint8_t* field, size_t size) {
    return fieldText(reinterpret_cast<const char*>(field), size);
}

void copyText(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

// The package header's three texts into the record; the category, which decides the result.
std::string packageInfo(const std::shared_ptr<DazaruBaseDevice>& device, const char* path, PackageInfo* out) {
    DfuBinPackageHeader header{};
    if (device)
        device->readDfuBinPackageHeader(&header, path);
    else
        readDfuBinPackageHeader(&header, path, 0, "");
    PackageInfo info{};
    const std::string category = fieldText(header.text21, sizeof header.text21);
    copyText(info.text20, sizeof info.text20, fieldText(header.text20, sizeof header.text20));
    copyText(info.product_category, sizeof info.product_category, category);
    copyText(info.text13, sizeof info.text13, fieldText(header.record13.text, sizeof header.record13.text));
    std::memcpy(out, &info, sizeof info);
    return category;
}

int32_t productKind(const std::string& category) {
    if (category.find("dongle") != std::string::npos) return 2;
    if (category.find("earbuds") != std::string::npos) return 1;
    if (category.find("headset") != std::string::npos) return 0;
    return -1;
}

void slot0(int level, const std::string& text) { LogSinkRegistry::log(kSlot0, level, text); }

}  // namespace

int32_t getDfuBinPackageInfo(const char* path, PackageInfo* info) {
    if (!path || !info) return -1;
    return guarded(__func__, 0, int32_t{-1}, [&] {
        std::shared_ptr<DazaruBaseDevice> device = DazaruSdkManager::getInstance().oldApiDevice();
        return productKind(packageInfo(device, path, info));
    });
}

int32_t GetDfuBinPackageInfoEx(uint16_t handle, const char* path, PackageInfo* info) {
    if (!path || !info) return -1;
    return guarded(__func__, handle, int32_t{-1}, [&] {
        std::shared_ptr<DazaruBaseDevice> device = DazaruSdkManager::getInstance().getDevice(handle);
        const std::string category = packageInfo(device, path, info);
        if (device) {
            LogSinkRegistry::log(handle, 2, "tag = DazaruSDKApi, step = GetDfuBinPackageInfoEx");
            LogSinkRegistry::log(handle, 2, "tag = DazaruSDKApi, variable = product_category: " + category);
        }
        return productKind(category);
    });
}

int32_t readUsbMcuImageInfo(const std::vector<uint8_t>& image, char* text) {
    if (image.size() < kUsbMcuMinSize) return -2;
    const uint32_t computed =
        calcCrc32(image.data() + kUsbMcuImageOffset, static_cast<uint32_t>(image.size() - kUsbMcuImageOffset));
    uint32_t stored = 0;
    std::memcpy(&stored, image.data(), sizeof stored);
    std::printf("checksum_1=0x%x\n", computed);
    std::printf("checksum_2=0x%x\n", stored);
    std::fflush(stdout);
    if (computed != stored) return -3;
    uint32_t n = 0;
    std::memcpy(&n, image.data() + 8, sizeof n);
    if (n == 0 || n > kUsbMcuMaxText) return -4;
    copyText(text, kUsbMcuTextSize, fieldText(image.data() + kUsbMcuTextOffset, n));
    return 0;
}

int32_t readChipImageInfo(const std::vector<uint8_t>& image, ChipImageInfo& info) {
    if (image.size() < kChipImageMinSize) {
        slot0(0, "file_size too small.");
        return -2;
    }
    slot0(2, std::to_string(image.size()));
    const ChipImageLayout l = readChipImageLayout(image);
    const uint64_t size = image.size();
    // Every position in 64 bits: an address below 0x200000 or a size near 2^32 lies outside.
    if (l.area1Address < kFlashToFileOffset || l.area1 + 4 >= size || l.area2 + 4 >= size ||
        l.area1 + kAreaTextsEnd > size || l.area2 + kAreaTextsEnd > size)
        return -3;
    slot0(2, formatString("area1_start_address_bin=%llu", static_cast<unsigned long long>(l.area1)));
    slot0(2, formatString("area2_start_address_bin=%llu", static_cast<unsigned long long>(l.area2)));
    slot0(2, formatString("area1_size=%u", l.size1));
    slot0(2, formatString("area2_size=%u", l.size2));
    slot0(2, formatString("magic_number_bootloader=0x%x", l.mark));
    const uint8_t* area1 = image.data() + l.area1;
    const uint8_t* area2 = image.data() + l.area2;
    const uint8_t* from = area1;
    if (l.bootloaderImage()) {
        slot0(2, "bootload bin found");
        from = area2;
    } else {
        if (l.size1 != l.size2) return -4;
        if (std::memcmp(area1 + kSecondTextOffset, area2 + kSecondTextOffset, 16) != 0) return -5;
        if (std::memcmp(area1 + kFirstTextOffset, area2 + kFirstTextOffset, 32) != 0) return -6;
    }
    ChipImageInfo out{};
    copyText(out.first_text, sizeof out.first_text, fieldText(from + kFirstTextOffset, 32));
    copyText(out.second_text, sizeof out.second_text, fieldText(from + kSecondTextOffset, 16));
    info = out;
    return 0;
}

int32_t GetUsbMcuBinInfoEx(const char* path, char* text) {
    if (!path || !text) return -1;
    return guarded(__func__, 0, int32_t{-1}, [&]() -> int32_t {
        std::vector<uint8_t> image;
        if (!readWholeFile(path, image)) {
            slot0(0, formatString("warning=%s open fail.", path));
            return -1;
        }
        return readUsbMcuImageInfo(image, text);
    });
}

int32_t GetDfuDeviceBinInfoEx(const char* path, ChipImageInfo* info) {
    if (!path || !info) return -1;
    return guarded(__func__, 0, int32_t{-1}, [&]() -> int32_t {
        std::vector<uint8_t> image;
        if (!readWholeFile(path, image)) {
            slot0(0, formatString("warning=%s open fail.", path));
            return -1;
        }
        return readChipImageInfo(image, *info);
    });
}
