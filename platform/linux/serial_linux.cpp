#include "platform/serial.h"
#include "platform/serial_raw.h"

#include "platform/time.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>

namespace platform {

struct SerialPort {
    int fd = -1;
    SerialTimeouts timeouts;
    uint32_t eventMask = 0;
    // What termios cannot hold, kept so a get returns what was set.
    bool outDsrFlow = false;
    SerialLineControl dtrControl = SerialLineControl::Enable;
    SerialLineControl rtsControl = SerialLineControl::Enable;
    uint16_t xonLimit = 2048;
    uint16_t xoffLimit = 512;
};

namespace {

struct BaudEntry {
    uint32_t rate;
    speed_t code;
};

const BaudEntry kBauds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool baudCode(uint32_t rate, speed_t& code) {
    for (const BaudEntry& e : kBauds)
        if (e.rate == rate) {
            code = e.code;
            return true;
        }
    return false;
}

uint32_t baudRate(speed_t code) {
    for (const BaudEntry& e : kBauds)
        if (e.code == code) return e.rate;
    return 0;
}

bool noModemLines(int err) { return err == ENOTTY || err == EINVAL || err == ENOTSUP || err == EIO; }

int setModemLine(int fd, int line, bool on) {
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return 0;
    return noModemLines(errno) ? 0 : errno;
}

// ---- port listing from the tty class ----

std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::string();
    return buf;
}

std::wstring widen(const std::string& s) {
    // sysfs texts are UTF-8; decode leniently so odd bytes never stop the listing.
    std::wstring out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        uint32_t cp = extra == 0 ? c : (c & (0x3Fu >> extra));
        bool ok = extra != 9 && i + extra < s.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only scalar values: the library turns these texts back into UTF-8.
        if (ok) ok = cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!ok) {
            out.push_back(L'?');
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += extra + 1;
    }
    return out;
}

// COM numbers by driver family, so a number stays the same while other ports come and go:
// ttyS<k> is COM<k+1> (the first UART is COM1), ttyUSB<k> COM<101+k>, ttyACM<k> COM<201+k>.
int portNumberOf(const std::string& name) {
    struct Family {
        const char* prefix;
        int base;
    };
    static const Family kFamilies[] = {{"ttyS", 1}, {"ttyUSB", 101}, {"ttyACM", 201}};
    for (const Family& f : kFamilies) {
        const size_t n = std::char_traits<char>::length(f.prefix);
        if (name.compare(0, n, f.prefix) != 0 || name.size() == n) continue;
        const std::string digits = name.substr(n);
        if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
            digits.size() > 6)
            continue;
        return f.base + std::stoi(digits);
    }
    return 0;
}

std::string describe(const std::string& devicePath) {
    // A USB adapter names itself; walk up to the USB device that carries a product string.
    std::string dir = devicePath;
    for (int depth = 0; depth < 6 && dir.size() > 1; ++depth) {
        const std::string product = readFirstLine(dir + "/product");
        if (!product.empty()) return product;
        const size_t slash = dir.find_last_of('/');
        if (slash == std::string::npos || slash == 0) break;
        dir.erase(slash);
    }
    const std::string driver = realPath(devicePath + "/driver");
    if (!driver.empty()) return driver.substr(driver.find_last_of('/') + 1);
    return "Serial port";
}

bool listFromSysfs(std::vector<SerialPortEntry>& out) {
    const std::string root = "/sys/class/tty";
    DIR* dir = opendir(root.c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        names.emplace_back(e->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const int port = portNumberOf(name);
        if (port == 0) continue;
        const std::string base = root + "/" + name;
        const std::string device = realPath(base + "/device");
        if (device.empty()) continue;  // virtual terminals and the like
        // Legacy UART slots are registered whether or not hardware answers; type 0 = none.
        const std::string type = readFirstLine(base + "/type");
        if (!type.empty() && type == "0") continue;
        SerialPortEntry entry;
        std::string instance = device;
        const std::string prefix = "/sys/devices/";
        if (instance.compare(0, prefix.size(), prefix) == 0) instance.erase(0, prefix.size());
        entry.instanceId = widen(instance);
        entry.description = widen(describe(device));
        entry.friendlyName = entry.description + L" (COM" + std::to_wstring(port) + L")";
        entry.port = port;
        entry.devicePath = "/dev/" + name;
        out.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

// ---- port number -> path ----

namespace raw {

bool listSystemSerialPorts(std::vector<SerialPortEntry>& out) { return listFromSysfs(out); }

std::string unmappedSerialPortPath(int port) {
    std::vector<SerialPortEntry> ports;
    if (!listSerialPorts(ports)) return std::string();
    for (const SerialPortEntry& p : ports)
        if (p.port == port) return p.devicePath;
    return std::string();
}

}  // namespace raw

// ---- port I/O ----

int serialOpen(int port, SerialHandle& out) {
    out = nullptr;
    const std::string path = serialPortPath(port);
    if (path.empty()) return ENOENT;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    // A comm device is exclusive and raw: no line editing, echo or signal characters.
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int err = errno;
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return err;
    }
    SerialPort* p = new SerialPort;
    p->fd = fd;
    out = p;
    return 0;
}

int serialClose(SerialHandle handle) {
    if (!handle) return EBADF;
    ioctl(handle->fd, TIOCNXCL);
    // Linux releases the descriptor even when close reports an error, so the port is gone.
    ::close(handle->fd);
    delete handle;
    return 0;
}

int serialSetupQueues(SerialHandle handle, uint32_t, uint32_t) {
    // The tty layer's buffers are fixed; nothing to size.
    return handle ? 0 : EBADF;
}

int serialSetEventMask(SerialHandle handle, uint32_t mask) {
    if (!handle) return EBADF;
    handle->eventMask = mask;
    return 0;
}

int serialGetTimeouts(SerialHandle handle, SerialTimeouts& out) {
    if (!handle) return EBADF;
    out = handle->timeouts;
    return 0;
}

int serialSetTimeouts(SerialHandle handle, const SerialTimeouts& timeouts) {
    if (!handle) return EBADF;
    handle->timeouts = timeouts;
    return 0;
}

int serialGetState(SerialHandle handle, SerialState& out) {
    if (!handle) return EBADF;
    termios tio{};
    if (tcgetattr(handle->fd, &tio) != 0) return errno;
    out.baudRate = baudRate(cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
        case CS5: out.byteSize = 5; break;
        case CS6: out.byteSize = 6; break;
        case CS7: out.byteSize = 7; break;
        default: out.byteSize = 8; break;
    }
    out.parity = !(tio.c_cflag & PARENB) ? SerialParity::None
                 : (tio.c_cflag & PARODD) ? SerialParity::Odd
                                          : SerialParity::Even;
    out.stopBits = (tio.c_cflag & CSTOPB) ? SerialStopBits::Two : SerialStopBits::One;
    out.parityCheck = (tio.c_iflag & INPCK) != 0;
    out.outCtsFlow = (tio.c_cflag & CRTSCTS) != 0;
    out.outDsrFlow = handle->outDsrFlow;
    out.dtrControl = handle->dtrControl;
    out.rtsControl = handle->rtsControl;
    out.outXonXoff = (tio.c_iflag & IXON) != 0;
    out.inXonXoff = (tio.c_iflag & IXOFF) != 0;
    out.xonChar = tio.c_cc[VSTART];
    out.xoffChar = tio.c_cc[VSTOP];
    out.xonLimit = handle->xonLimit;
    out.xoffLimit = handle->xoffLimit;
    return 0;
}

int serialSetState(SerialHandle handle, const SerialState& s) {
    if (!handle) return EBADF;
    speed_t speed{};
    if (!baudCode(s.baudRate, speed)) return EINVAL;
    tcflag_t size{};
    switch (s.byteSize) {
        case 5: size = CS5; break;
        case 6: size = CS6; break;
        case 7: size = CS7; break;
        case 8: size = CS8; break;
        default: return EINVAL;
    }
    termios tio{};
    if (tcgetattr(handle->fd, &tio) != 0) return errno;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) | size;
    if (s.parity != SerialParity::None) tio.c_cflag |= PARENB;
    if (s.parity == SerialParity::Odd) tio.c_cflag |= PARODD;
    if (s.stopBits == SerialStopBits::Two) tio.c_cflag |= CSTOPB;
    // Linux drives RTS and watches CTS as one pair; it has no DSR flow control.
    if (s.outCtsFlow || s.rtsControl == SerialLineControl::Handshake) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (s.parityCheck) tio.c_iflag |= INPCK;
    if (s.outXonXoff) tio.c_iflag |= IXON;
    if (s.inXonXoff) tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = s.xonChar;
    tio.c_cc[VSTOP] = s.xoffChar;
    if (tcsetattr(handle->fd, TCSANOW, &tio) != 0) return errno;
    handle->outDsrFlow = s.outDsrFlow;
    handle->dtrControl = s.dtrControl;
    handle->rtsControl = s.rtsControl;
    handle->xonLimit = s.xonLimit;
    handle->xoffLimit = s.xoffLimit;
    int err = setModemLine(handle->fd, TIOCM_DTR, s.dtrControl != SerialLineControl::Disable);
    if (err == 0 && s.rtsControl != SerialLineControl::Handshake)
        err = setModemLine(handle->fd, TIOCM_RTS, s.rtsControl == SerialLineControl::Enable);
    return err;
}

int serialSetDtr(SerialHandle handle, bool on) {
    if (!handle) return EBADF;
    return setModemLine(handle->fd, TIOCM_DTR, on);
}

int serialRead(SerialHandle handle, uint8_t* buffer, size_t capacity, size_t& got) {
    got = 0;
    if (!handle) return EBADF;
    if (capacity == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(handle->fd, buffer, capacity);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return errno;
    }
}

int serialWrite(SerialHandle handle, const uint8_t* data, size_t size, size_t& written) {
    written = 0;
    if (!handle) return EBADF;
    using SteadyClock = std::chrono::steady_clock;
    const int64_t budgetMs = static_cast<int64_t>(handle->timeouts.writeConstant) +
                             static_cast<int64_t>(handle->timeouts.writeMultiplier) * static_cast<int64_t>(size);
    const bool bounded = budgetMs > 0;
    const SteadyClock::time_point deadline =
        SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(platform::realDuration(budgetMs));
    while (written < size) {
        const ssize_t n = ::write(handle->fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        // The driver is full (or output is held by flow control): wait for room.
        int waitMs = -1;
        if (bounded) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0) break;  // time-out: report what went out
            waitMs = static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
        }
        pollfd pfd{handle->fd, POLLOUT, 0};
        const int r = ::poll(&pfd, 1, waitMs);
        if (r < 0 && errno != EINTR) return errno;
        if (r > 0 && (pfd.revents & (POLLERR | POLLNVAL))) return EIO;
    }
    return 0;
}

}  // namespace platform
