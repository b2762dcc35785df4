#include "libLinker/physical/uart_phy.h"

namespace uart {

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

bool decodeXonXoff(std::vector<uint8_t>& pending, std::vector<uint8_t>& out) {
    const size_t n = pending.size();
    size_t i = 0;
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

bool XonXoffReceiver::feed(const uint8_t* chunk, size_t size, std::vector<uint8_t>& out) {
    pending_.insert(pending_.end(), chunk, chunk + size);
    held_ = decodeXonXoff(pending_, out) ? 0 : held_ + 1;
    if (held_ <= kMaxHeldDecodes) return false;
    held_ = 0;
    if (pending_.empty()) return false;
    out.push_back(pending_.front());
    pending_.clear();
    return true;
}

}  // namespace uart
