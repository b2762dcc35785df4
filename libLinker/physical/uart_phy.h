#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// XON/XOFF-safe byte stuffing of the COM-port link: 0x11 and 0x13 are the port's
// flow-control characters and 0x77 the escape, so none of them travels as data.
namespace uart {

constexpr uint8_t kEscape = 0x77;
// A lone escape byte is passed on as data after this many decodes that held it.
constexpr int kMaxHeldDecodes = 150;

// `out` becomes the escaped form of `data`.
void escapeXonXoff(const std::vector<uint8_t>& data, std::vector<uint8_t>& out);

// Decodes `pending` from the front, appending data bytes to `out`. Afterwards `pending` is
// empty or holds a lone 0x77 waiting for its code byte. True when the decode ended on a
// plain byte.
bool decodeXonXoff(std::vector<uint8_t>& pending, std::vector<uint8_t>& out);

// The receive side across chunks: pending bytes and the count of decodes that held them.
class XonXoffReceiver {
public:
    // Decodes one chunk into `out`; true when a held lone 0x77 was given up and passed on.
    bool feed(const uint8_t* chunk, size_t size, std::vector<uint8_t>& out);
    const std::vector<uint8_t>& pending() const { return pending_; }
    int heldCount() const { return held_; }

private:
    std::vector<uint8_t> pending_;
    int held_ = 0;
};

}  // namespace uart

#include "libLinker/physical/abstract_physical.h"
#include "platform/serial.h"

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>

// The physical link of a COM-port connection: 8N1 at the connection's baud rate with no,
// hardware or XON/XOFF handshake; in the XON/XOFF mode data bytes travel escaped.
class UartPhy : public AbstractPhysical {
public:
    static constexpr size_t kBufferSize = 262144;

    explicit UartPhy(uint16_t handle);
    ~UartPhy() override;

    // Port number, baud rate, handshake mode and DTR flag come from `param` when given.
    int open(std::shared_ptr<LinkParam> param) override;
    int reserved() override { return 0; }
    int close() override;
    bool isOpened() override;
    // Returns the number of raw bytes taken from the port; the decoded bytes are appended.
    int read(std::vector<uint8_t>& out) override;
    // Returns the number of bytes put on the line, -1 while closed, -3 when the port
    // reported an error (its code becomes the last OS error).
    int write(const std::vector<uint8_t>& data) override;
    void reopen() override;

private:
    int openLocked(const std::shared_ptr<LinkParam>& param);
    int closeLocked();
    int configurePort();
    int readChunk();
    void passChunkOn(size_t size, std::vector<uint8_t>& out);
    void logLine(int level, const std::string& text) const;

    std::string mPortName;
    // The host reopens the link while its receive thread keeps reading: reads and writes hold
    // the port shared, open, close and reopen exclusively, so no call uses a released port.
    std::shared_mutex mLifeMutex;
    std::atomic<platform::SerialHandle> mPort{nullptr};
    bool mDtr = false;
    int32_t mPortNumber = 0;
    uint32_t mBaudRate = 115200;
    int32_t mHandshake = 0;
    int32_t mReadTimeout = 2048;
    int32_t mReadsPerCall = 3;
    std::unique_ptr<uint8_t[]> mRxBuffer;
    uart::XonXoffReceiver mDecoder;
    uint32_t mReadBytes = 0;
    int64_t mReadClock = 0;
    uint32_t mWriteBytes = 0;
    int64_t mWriteClock = 0;
};
