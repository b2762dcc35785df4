#include "libLinker/transport/sensitive_frames.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "libLinker/common/log_sink_registry.h"
#include "libLinker/transport/frame_recognisers.h"
#include "libLinker/transport/hid_transport.h"

namespace sensitive_frames {

namespace {

constexpr size_t kVoveHeader = 6;  // start, type, length, id
constexpr size_t kRelayWrapper = 8;
constexpr uint16_t kRelayId = 0x0D01;
constexpr size_t kWords = 65536 / 32;

std::array<std::atomic<uint32_t>, kWords>& idBits() {
    static std::array<std::atomic<uint32_t>, kWords> bits{};
    return bits;
}

bool voveIdAt(const uint8_t* frame, size_t size, size_t at, uint16_t& id) {
    if (size < at + kVoveHeader) return false;
    id = static_cast<uint16_t>(frame[at + 4] | frame[at + 5] << 8);
    return true;
}

// Collects the frames that the recognisers cut, without a word to the log.
class QuietSink : public transport_detail::FrameSink {
public:
    void warning(const std::string&) override {}
    void line(const std::string&) override {}
    bool push(const std::vector<uint8_t>& frame) override {
        if (sensitiveHeader(frame, 0) != 0) secret = true;
        return true;
    }
    bool secret = false;
};

constexpr transport_detail::RecogniserRules kHidRules{HidTransport::kMaxFrameLength, false};

}  // namespace

void addCommandId(uint16_t id) { idBits()[id / 32].fetch_or(uint32_t{1} << (id % 32)); }

bool isCommandId(uint16_t id) { return (idBits()[id / 32].load() >> (id % 32)) & 1u; }

size_t sensitiveHeader(const uint8_t* frame, size_t size, size_t offset) {
    uint16_t id = 0;
    if (!voveIdAt(frame, size, offset, id)) return 0;
    if (isCommandId(id)) return offset + kVoveHeader;
    // A relayed frame is the command inside its wrapper.
    const size_t inner = offset + kRelayWrapper;
    if (id == kRelayId && voveIdAt(frame, size, inner, id) && isCommandId(id)) return inner + kVoveHeader;
    return 0;
}

size_t sensitiveHeader(const std::vector<uint8_t>& frame, size_t offset) {
    return sensitiveHeader(frame.data(), frame.size(), offset);
}

std::string redacted(const uint8_t* data, size_t size, size_t shown) {
    const size_t head = shown < size ? shown : size;
    return toHexString(data, head) + "<" + std::to_string(size - head) + " bytes redacted>";
}

std::string dump(const std::vector<uint8_t>& frame, size_t offset) {
    const size_t header = sensitiveHeader(frame, offset);
    return header ? redacted(frame.data(), frame.size(), header) : toHexString(frame);
}

bool ReportTracker::carriesSecret(uint8_t channel, const uint8_t* data, size_t size) {
    std::deque<uint8_t>& q = mQueues[channel];
    q.insert(q.end(), data, data + size);
    QuietSink sink;
    transport_detail::parseHidQueue(q, kHidRules, sink);
    // What is left is the start of a frame still on its way; its header may already name it.
    const size_t n = std::min(q.size(), kRelayWrapper + kVoveHeader);
    const std::vector<uint8_t> head(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(n));
    return sink.secret || sensitiveHeader(head, 0) != 0;
}

}  // namespace sensitive_frames
