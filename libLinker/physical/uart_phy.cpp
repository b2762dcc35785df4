/*
 * Carries bytes over a COM port and, in handshake mode 2, escapes the flow-control characters on
 * the way out and restores them on the way in. Opening stores the settings, opens the port and
 * configures it; reading moves chunks from the port through mRxBuffer, and in mode 2 through
 * mDecoder, into the caller's vector. read() and write() hold mLifeMutex shared and so can
 * overlap, while open(), close() and reopen() hold it exclusively. The methods ending in Locked
 * expect that exclusive lock to be held already.
 */
#include "libLinker/physical/uart_phy.h"

namespace uart {

// Each escaped byte becomes the escape followed by its bitwise complement, so 0x11 and 0x13 do not
// appear in the result. For example 01 11 77 becomes 01, escape, EE, escape, 88. At worst the size
// doubles, which the reserve covers.
void escapeXonXoff(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        switch (b) {
            case 0x77: out.push_back(kEscape); out.push_back(0x88); break;
            case 0x11: out.push_back(kEscape); out.push_back(0xEE); break;
            case 0x13: out.push_back(kEscape); out.push_back(0xEC); break;
            default: out.push_back(b); break;
        }
    }
}

// Appends the decoded bytes to out and keeps at most one byte in pending: an escape whose partner
// has not arrived. True means the input ended in an ordinary byte; input that ends in a held
// escape or exactly on a pair gives false, as does empty input. For example 41 and an escape put
// 41 in out, hold the escape and return false.
bool decodeXonXoff(std::vector<uint8_t>& pending, std::vector<uint8_t>& out) {
    const size_t n = pending.size();
    size_t i = 0;
    // Two bytes must remain, because an escape can be judged only with the byte after it.
    while (n - i >= 2) {
        const uint8_t b = pending[i];
        if (b != kEscape) {
            out.push_back(b);
            ++i;
            continue;
        }
        switch (pending[i + 1]) {
            case 0x88: out.push_back(0x77); i += 2; break;
            case 0xEE: out.push_back(0x11); i += 2; break;
            case 0xEC: out.push_back(0x13); i += 2; break;
            // Only the escape is consumed, so the next byte is looked at afresh and may itself
            // start a pair: escape, escape, EE gives the escape and then 0x11.
            default: out.push_back(kEscape); ++i; break;  // not a pair: the escape stands for itself
        }
    }
    if (n - i == 1) {
        if (pending[i] != kEscape) {
            out.push_back(pending[i]);
            pending.clear();
            return true;
        }
        pending.assign(1, kEscape);
        return false;
    }
    pending.clear();
    return false;
}

// Joins the chunk to a held escape, so a pair split across two chunks decodes as one. held_ counts
// the decodes in a row that returned false; once it passes kMaxHeldDecodes, a held escape is
// released as plain data and the result is true.
bool XonXoffReceiver::feed(const uint8_t* chunk, size_t size, std::vector<uint8_t>& out) {
    pending_.insert(pending_.end(), chunk, chunk + size);
    held_ = decodeXonXoff(pending_, out) ? 0 : held_ + 1;
    if (held_ <= kMaxHeldDecodes) return false;
    held_ = 0;
    // A chunk that ends exactly on a pair also raises held_, so nothing may be pending here, and
    // front() on an empty vector is undefined.
    if (pending_.empty()) return false;
    out.push_back(pending_.front());
    pending_.clear();
    return true;
}

}  // namespace uart

// ---------------------------------------------------------------------------------------

#include "libLinker/common/log_sink_registry.h"
#include "libLinker/physical/com_port.h"
#include "libLinker/physical/string_utils.h"
#include "platform/time.h"

#include <exception>

namespace {

constexpr uint32_t kEventMask = 0xD8;  // CTS, DSR, break and error events
constexpr double kRateIntervalMs = 200.0;

double elapsedMs(int64_t since) {
    return static_cast<double>(platform::monotonicTicks() - since) / static_cast<double>(platform::kTicksPerMs);
}

}  // namespace

UartPhy::UartPhy(uint16_t handle)
    : AbstractPhysical(handle, "UartPhy"), mRxBuffer(new uint8_t[kBufferSize]()) {
    mReadClock = mWriteClock = platform::monotonicTicks();
}

// Takes no lock, so no other thread may still be using the link when it is destroyed.
UartPhy::~UartPhy() {
    // The port must not outlive the link.
    if (platform::SerialHandle port = mPort.load()) platform::serialClose(port);
}

void UartPhy::logLine(int level, const std::string& text) const { LogSinkRegistry::log(mHandle, level, text); }

// Takes no lock, so the methods that already hold mLifeMutex can call it.
bool UartPhy::isOpened() { return mPort.load() != nullptr; }

int UartPhy::open(std::shared_ptr<LinkParam> param) {
    std::unique_lock<std::shared_mutex> lock(mLifeMutex);
    return openLocked(param);
}

int UartPhy::close() {
    std::unique_lock<std::shared_mutex> lock(mLifeMutex);
    return closeLocked();
}

int UartPhy::openLocked(const std::shared_ptr<LinkParam>& param) {
    if (isOpened()) return 0;
    // With no param, or one for another link type, the port settings stay as they were.
    if (param && param->linkType == 2) {
        mPortNumber = param->comPort;
        mBaudRate = param->baudRate;
        mHandshake = param->handshake;
        mDtr = param->dtr;
    }
    mReadBytes = mWriteBytes = 0;
    mReadClock = mWriteClock = platform::monotonicTicks();

    std::vector<ComPortInfo> ports;
    // The list only supplies names for the log. If it cannot be obtained or lacks the port,
    // opening is still tried.
    enumerateComPorts(ports);
    for (const ComPortInfo& p : ports) {
        if (p.port != mPortNumber) continue;
        try {
            const std::wstring& desc = p.friendlyName.empty() ? p.description : p.friendlyName;
            logLine(1, "class = UartPhy, desc = " + wstringToUtf8(desc));
            logLine(1, "class = UartPhy, instance_id = " + wstringToUtf8(p.instanceId));
        } catch (const std::exception&) {
            // A name that cannot be shown does not keep the port from opening.
        }
        break;
    }

    mPortName = formatString("COM%d", mPortNumber);
    logLine(1, formatString("class = UartPhy, port = %d, baud = %d, handshake = %d, read/timeout = (%d, %d)",
                            mPortNumber, static_cast<int>(mBaudRate), mHandshake, mReadsPerCall, mReadTimeout));
    logLine(2, "class = UartPhy, buffer_size = " + std::to_string(kBufferSize));

    platform::SerialHandle port = nullptr;
    const int openErr = platform::serialOpen(mPortNumber, port);
    if (openErr != 0) {
        logLine(0, "class = UartPhy, error = Unable to open COM" + std::to_string(mPortNumber) + ". " +
                       std::to_string(openErr));
        return -1;
    }
    // Set before configurePort(), which works on mPort; if that fails, closeLocked() gives the
    // port back.
    mPort = port;
    const int cfgErr = configurePort();
    if (cfgErr != 0) {
        logLine(0, "class = UartPhy, error = Unable to set COM-port setting. " + std::to_string(cfgErr));
        closeLocked();
        return -1;
    }
    // Comes after configurePort(), because handshake modes 0 and 2 set DTR control to Disable
    // there.
    if (mDtr) {
        logLine(2, "class = UartPhy, state = SETDTR");
        platform::serialSetDtr(mPort, true);
    }
    logLine(2, "class = UartPhy, state = open");
    return 0;
}

// Stops at the first step that fails and returns its error code; the caller then closes the port.
int UartPhy::configurePort() {
    int err = platform::serialSetupQueues(mPort, kBufferSize, kBufferSize);
    if (err != 0) {
        logLine(0, "class = UartPhy, error = Unable to setup COM-port. " + std::to_string(err));
        return err;
    }
    err = platform::serialSetEventMask(mPort, kEventMask);
    if (err != 0) {
        logLine(0, "class = UartPhy, error = Unable to set event mask. " + std::to_string(err));
        return err;
    }
    platform::SerialTimeouts timeouts;
    err = platform::serialGetTimeouts(mPort, timeouts);
    if (err != 0) {
        logLine(0, "class = UartPhy, error = Unable to get timeout information. " + std::to_string(err));
        return err;
    }
    // Reads return at once with what has arrived; a write waits 2000 ms + 50 ms per byte.
    timeouts.readInterval = platform::kSerialTimeoutMax;
    timeouts.readMultiplier = 0;
    timeouts.readConstant = 0;
    // A write of 100 bytes can thus take up to 2000 + 50 * 100 = 7000 ms, and close() waits for it
    // because write() holds mLifeMutex.
    timeouts.writeMultiplier = 50;
    timeouts.writeConstant = 2000;
    err = platform::serialSetTimeouts(mPort, timeouts);
    if (err != 0) {
        logLine(0, "class = UartPhy, error = Unable to set timeout information. " + std::to_string(err));
        return err;
    }
    platform::SerialState state;
    // The current state is read first, so fields not set below keep their values.
    err = platform::serialGetState(mPort, state);
    if (err != 0) {
        logLine(0, "class = UartPhy, error = Unable to get DCB information" + std::to_string(err));
        return err;
    }
    state.baudRate = mBaudRate;
    state.byteSize = 8;
    state.parity = platform::SerialParity::None;
    state.stopBits = platform::SerialStopBits::One;
    state.parityCheck = false;
    using Line = platform::SerialLineControl;
    switch (mHandshake) {
        case 0:
            state.outCtsFlow = state.outDsrFlow = false;
            state.dtrControl = state.rtsControl = Line::Disable;
            state.outXonXoff = state.inXonXoff = false;
            break;
        case 1:
            state.outCtsFlow = state.outDsrFlow = true;
            state.dtrControl = state.rtsControl = Line::Handshake;
            state.outXonXoff = state.inXonXoff = false;
            break;
        case 2:
            state.outCtsFlow = state.outDsrFlow = false;
            state.dtrControl = state.rtsControl = Line::Disable;
            // The driver now acts on 0x11 and 0x13 in the stream, which is why write() escapes
            // those values in the data.
            state.outXonXoff = state.inXonXoff = true;
            state.xonChar = 0x11;
            state.xoffChar = 0x13;
            state.xonLimit = 32768;
            state.xoffLimit = 8192;
            break;
        // An unknown mode leaves the flow control as it was read from the port.
        default:
            break;
    }
    err = platform::serialSetState(mPort, state);
    if (err != 0) {
        logLine(0, formatString("class = UartPhy, error_code = %d, error_message = Unable to set DCB information", err));
        return err;
    }
    return 0;
}

// Takes up to mReadsPerCall chunks and stops early when no more data comes. The shared lock does
// not keep two reads apart, and they would share mRxBuffer and mDecoder, so only one thread at a
// time may read.
int UartPhy::read(std::vector<uint8_t>& out) {
    std::shared_lock<std::shared_mutex> lock(mLifeMutex);
    if (!isOpened()) {
        logLine(0, "class = UartPhy, error = no device to read");
        return -1;
    }
    int total = 0;
    for (int i = 0; i < mReadsPerCall; ++i) {
        const int n = readChunk();
        if (n <= 0) break;
        // Counts bytes taken from the port, before decoding: an escaped pair adds 2 here but one
        // byte to out.
        total += n;
        // Must run before the next readChunk(), which overwrites mRxBuffer.
        passChunkOn(static_cast<size_t>(n), out);
    }
    return total;
}

int UartPhy::readChunk() {
    size_t got = 0;
    const int err = platform::serialRead(mPort, mRxBuffer.get(), kBufferSize, got);
    if (err != 0) {
        logLine(0, "class = UartPhy, error = Unable to read from COM-port. " + std::to_string(err));
        return -1;
    }
    // An idle port is normal for a read that does not wait; returning here keeps empty polls out
    // of the log and the rate.
    if (got == 0) return 0;
    logLine(2, formatString("[%s] Read(%d)", mPortName.c_str(), static_cast<int>(got)));
    const double ms = elapsedMs(mReadClock);
    // 1000 bytes counted over 250 ms are logged as 4000 B/s; shorter intervals only add to the
    // count.
    if (ms > kRateIntervalMs) {
        logLine(1, formatString("class = UartPhy, port = %s, state = read, data_rate = %.2f B/s", mPortName.c_str(),
                                static_cast<double>(mReadBytes) * 1000.0 / ms));
        mReadClock = platform::monotonicTicks();
        mReadBytes = 0;
    } else {
        mReadBytes += static_cast<uint32_t>(got);
    }
    return static_cast<int>(got);
}

void UartPhy::passChunkOn(size_t size, std::vector<uint8_t>& out) {
    const uint8_t* chunk = mRxBuffer.get();
    if (mHandshake != 2) {
        out.insert(out.end(), chunk, chunk + size);
        return;
    }
    if (mDecoder.feed(chunk, size, out)) logLine(0, "class = UartPhy, msg = <<Noise?>> timeout: get 0x77 only, pop");
}

// The result counts bytes on the wire, escapes included: in mode 2 the data 01 11 77 goes out as 5
// bytes, so a full write returns 5.
int UartPhy::write(const std::vector<uint8_t>& data) {
    std::shared_lock<std::shared_mutex> lock(mLifeMutex);
    if (!isOpened()) {
        logLine(0, "class = UartPhy, error_message = no device to write");
        return -1;
    }
    std::vector<uint8_t> wire;
    if (mHandshake == 2)
        uart::escapeXonXoff(data, wire);
    else
        wire = data;
    size_t written = 0;
    const int err = platform::serialWrite(mPort, wire.data(), wire.size(), written);
    if (err != 0) {
        logLine(0, "class = UartPhy, error = Unable to write." + std::to_string(err));
        mLastOsError = static_cast<uint32_t>(err);
    }
    logLine(2, formatString("[%s] Write(%d)", mPortName.c_str(), static_cast<int>(written)));
    const double ms = elapsedMs(mWriteClock);
    if (ms > kRateIntervalMs) {
        logLine(2, formatString("class = UartPhy, port = %s, write_rate = %.2f B/s", mPortName.c_str(),
                                static_cast<double>(mWriteBytes) * 1000.0 / ms));
        mWriteClock = platform::monotonicTicks();
        mWriteBytes = 0;
    } else {
        mWriteBytes += static_cast<uint32_t>(written);
    }
    // A failure must not read as success to the host.
    return err != 0 ? -3 : static_cast<int>(written);
}

int UartPhy::closeLocked() {
    if (!isOpened()) return 0;
    // DTR has to be dropped while the handle is still valid, so this precedes serialClose().
    if (mDtr) {
        logLine(2, "class = UartPhy, state = CLRDTR");
        platform::serialSetDtr(mPort, false);
    }
    const int err = platform::serialClose(mPort);
    if (err != 0) {
        logLine(0, "class = UartPhy, error = UART Close error. " + std::to_string(err));
        return -1;
    }
    // Cleared only after a successful close; after a failure isOpened() stays true and a later
    // close() tries again.
    mPort = nullptr;
    logLine(2, "class = UartPhy, state = close");
    return 0;
}

void UartPhy::reopen() {
    // One exclusive lock covers both steps, so no read or write can slip in between. Calling
    // close() and open() instead would lock mLifeMutex twice from the same thread.
    std::unique_lock<std::shared_mutex> lock(mLifeMutex);
    try {
        closeLocked();
        auto param = std::make_shared<LinkParam>(2, 59, 0, 0);
        // openLocked() copies these fields back from param, so each port setting has to be carried
        // over or it would fall back to LinkParam's default.
        param->comPort = mPortNumber;
        param->baudRate = mBaudRate;
        param->handshake = mHandshake;
        param->dtr = mDtr;
        openLocked(param);
    } catch (const std::exception& e) {
        logLine(0, "tag = " + mTag + ", exception = " + e.what());
    }
}
