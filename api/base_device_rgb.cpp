// The device's real-time RGB set: the hexadecimal text parsed into bytes, one data frame sent.
#include <cstdlib>
#include <string>
#include <vector>

#include "api/base_device.h"
#include "libLinker/host/general_host.h"

namespace {

constexpr uint8_t kTargetKeyboardMouse = 12;
constexpr uint32_t kKeyboardMouseChannel = 0x90;
constexpr uint8_t kDataKind = 0x00;

// Two characters at a time from the start (the last group may have one), each read as strtol
// reads base 16 (blanks, a sign and "0x" accepted, up to the first non-digit), its low 8 bits
// the next byte. False for a group without a digit.
bool parseRgbText(const std::string& text, uint32_t byteCount, std::vector<uint8_t>& out) {
    for (size_t at = 0; at < text.size() && out.size() < byteCount; at += 2) {
        const std::string group = text.substr(at, 2);
        char* end = nullptr;
        const long value = std::strtol(group.c_str(), &end, 16);
        if (end == group.c_str()) return false;
        out.push_back(static_cast<uint8_t>(static_cast<unsigned long>(value) & 0xFF));
    }
    return true;
}

}  // namespace

uint32_t DazaruBaseDevice::realtimeRGBChannel() const {
    return mTarget.load() == kTargetKeyboardMouse ? kKeyboardMouseChannel : mHandle.load();
}

bool DazaruBaseDevice::setRealtimeRGB(uint32_t byteCount, const std::string& text) {
    std::vector<uint8_t> bytes;
    if (!parseRgbText(text, byteCount, bytes)) return false;
    std::shared_ptr<GeneralHost> general = std::dynamic_pointer_cast<GeneralHost>(host());
    if (!general) return false;
    mRealtimeRGBControl.bind(realtimeRGBChannel(), general);
    return mRealtimeRGBControl.setData(kDataKind, bytes) == 0;
}
