#include "platform/hid.h"

#include <fcntl.h>
#include <hidapi.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <map>

namespace platform {
namespace {

thread_local uint32_t tLastError = 0;

// Errors that mean the device has gone away (unplugged, rebooted, driver unbound).
uint32_t mapErrno(int e) {
    switch (e) {
        case ENODEV:
        case ENXIO:
        case EPIPE:
        case ESHUTDOWN:
        case ENOTCONN:
            return kHidErrorDeviceNotConnected;
        case 0:
            return EIO;  // a failure without a cause still is an error
        default:
            return static_cast<uint32_t>(e);
    }
}

// The kernel caps a hidraw report at this size; a longer one means the descriptor is bogus.
constexpr uint64_t kMaxReportBytes = 16384;

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

bool osDescriptorReader(const char* path, std::vector<uint8_t>& descriptor) {
    if (!path) return false;
    const char* slash = std::strrchr(path, '/');
    const std::string node = slash ? slash + 1 : path;
    if (node.rfind("hidraw", 0) == 0 && readFile("/sys/class/hidraw/" + node + "/device/report_descriptor", descriptor))
        return true;
    const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
        hidraw_report_descriptor rd{};
        rd.size = static_cast<__u32>(size);
        if (::ioctl(fd, HIDIOCGRDESC, &rd) == 0) {
            descriptor.assign(rd.value, rd.value + size);
            ok = true;
        }
    }
    ::close(fd);
    return ok;
}

std::atomic<HidDescriptorReader> gDescriptorReader{&osDescriptorReader};

}  // namespace

int hidGetInputReport(hid_device* device, uint8_t* buffer, size_t length) {
    errno = 0;
    const int n = hid_get_input_report(device, buffer, length);
    if (n < 0) {
        tLastError = mapErrno(errno);
        return -1;
    }
    return static_cast<size_t>(n) > length ? static_cast<int>(length) : n;
}

bool hidSetOutputReport(hid_device* device, const uint8_t* data, size_t length) {
    errno = 0;
    const int n = hid_write(device, data, length);
    if (n < 0) {
        tLastError = mapErrno(errno);
        return false;
    }
    if (static_cast<size_t>(n) != length) {  // the report is sent whole or not at all
        tLastError = EIO;
        return false;
    }
    return true;
}

bool hidGetSerialNumber(hid_device* device, std::wstring& serial, size_t maxChars) {
    serial.clear();
    if (maxChars == 0) return false;
    std::vector<wchar_t> buffer(maxChars + 1, L'\0');
    if (hid_get_serial_number_string(device, buffer.data(), maxChars) != 0) return false;
    serial.assign(buffer.data(), wcsnlen(buffer.data(), maxChars));
    return true;
}

uint32_t hidLastError() { return tLastError; }

bool hidReportLengthsFromDescriptor(const uint8_t* d, size_t size, HidReportLengths& lengths) {
    struct Globals {
        uint64_t reportSize = 0;
        uint64_t reportCount = 0;
        uint32_t reportId = 0;
    };
    constexpr size_t kMaxPush = 32;
    Globals g;
    std::vector<Globals> stack;
    std::map<uint32_t, uint64_t> inputBits, outputBits;
    size_t i = 0;
    while (i < size) {
        const uint8_t prefix = d[i];
        if (prefix == 0xFE) {  // long item: [FE][data size][tag][data]
            if (i + 2 >= size) return false;
            const size_t dataSize = d[i + 1];
            if (i + 3 + dataSize > size) return false;
            i += 3 + dataSize;
            continue;
        }
        static const size_t kSizes[4] = {0, 1, 2, 4};
        const size_t n = kSizes[prefix & 3];
        if (i + 1 + n > size) return false;
        uint32_t value = 0;
        for (size_t k = 0; k < n; ++k) value |= static_cast<uint32_t>(d[i + 1 + k]) << (8 * k);
        const uint8_t type = (prefix >> 2) & 3;
        const uint8_t tag = prefix >> 4;
        if (type == 0) {  // main
            const uint64_t bits = g.reportSize * g.reportCount;
            if (tag == 0x8) inputBits[g.reportId] += bits;
            if (tag == 0x9) outputBits[g.reportId] += bits;
            if (inputBits[g.reportId] > kMaxReportBytes * 8 || outputBits[g.reportId] > kMaxReportBytes * 8)
                return false;
        } else if (type == 1) {  // global
            switch (tag) {
                case 0x7: g.reportSize = value; break;
                case 0x8: g.reportId = value; break;
                case 0x9: g.reportCount = value; break;
                case 0xA:
                    if (stack.size() >= kMaxPush) return false;
                    stack.push_back(g);
                    break;
                case 0xB:
                    if (stack.empty()) return false;
                    g = stack.back();
                    stack.pop_back();
                    break;
                default: break;
            }
        }
        i += 1 + n;
    }
    auto longest = [](const std::map<uint32_t, uint64_t>& bits) -> size_t {
        uint64_t most = 0;
        for (const auto& e : bits) most = e.second > most ? e.second : most;
        return most == 0 ? 0 : static_cast<size_t>((most + 7) / 8 + 1);
    };
    lengths.input = longest(inputBits);
    lengths.output = longest(outputBits);
    return true;
}

HidReportLengths hidReportLengths(const char* path) {
    HidReportLengths lengths{64, 64};
    std::vector<uint8_t> descriptor;
    HidDescriptorReader reader = gDescriptorReader.load();
    HidReportLengths parsed{0, 0};
    if (reader && reader(path, descriptor) && hidReportLengthsFromDescriptor(descriptor.data(), descriptor.size(), parsed))
        lengths = parsed;
    return lengths;
}

void setHidDescriptorReader(HidDescriptorReader reader) {
    gDescriptorReader.store(reader ? reader : &osDescriptorReader);
}

}  // namespace platform
