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
