#include "tests/sim/uart_pty_sim.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

UartPtySim::UartPtySim() {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
        close(fd);
        return;
    }
    char name[128];
    if (ptsname_r(fd, name, sizeof name) != 0) {
        close(fd);
        return;
    }
    slaveKeepAlive_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeepAlive_ < 0) {
        close(fd);
        return;
    }
    // Raw master side, and a raw slave until the library configures it.
    termios tio{};
    if (tcgetattr(slaveKeepAlive_, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(slaveKeepAlive_, TCSANOW, &tio);
    }
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    master_ = fd;
    slavePath_ = name;
}

UartPtySim::~UartPtySim() {
    if (master_ >= 0) close(master_);
    if (slaveKeepAlive_ >= 0) close(slaveKeepAlive_);
}

bool UartPtySim::send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

std::vector<uint8_t> UartPtySim::receive(size_t count, int maxWaitMs) {
    std::vector<uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
    uint8_t buf[4096];
    while (out.size() < count) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
    return out;
}

std::vector<uint8_t> UartPtySim::drain() {
    std::vector<uint8_t> out;
    uint8_t buf[4096];
    for (;;) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return out;
    }
}

bool UartPtySim::settings(termios& out) const { return master_ >= 0 && tcgetattr(master_, &out) == 0; }

void UartPtySim::hangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

std::vector<uint8_t> xonXoffEscaped(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    for (uint8_t b : data) {
        if (b == 0x77) out.insert(out.end(), {0x77, 0x88});
        else if (b == 0x11) out.insert(out.end(), {0x77, 0xEE});
        else if (b == 0x13) out.insert(out.end(), {0x77, 0xEC});
        else out.push_back(b);
    }
    return out;
}
