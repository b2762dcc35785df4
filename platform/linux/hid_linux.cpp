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
