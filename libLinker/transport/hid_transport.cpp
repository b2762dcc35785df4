#include "libLinker/transport/hid_transport.h"

#include <algorithm>

#include "libLinker/transport/frame_recognisers.h"

namespace {
constexpr uint8_t kOutputReportId = 0x06;
constexpr size_t kHeader = 3;  // id, length, channel
constexpr transport_detail::RecogniserRules kHidRules{HidTransport::kMaxFrameLength, false};
}  // namespace

// Routes the recognisers' output back into this transport.
class HidTransportSink : public transport_detail::FrameSink {
public:
    explicit HidTransportSink(HidTransport& t) : t_(t) {}
    void warning(const std::string& text) override { t_.warn(text); }
    void line(const std::string& text) override { t_.noiseLine(text); }
    bool push(const std::vector<uint8_t>& frame) override { return t_.pushRxPacket(frame); }

private:
    HidTransport& t_;
};

HidTransport::HidTransport(uint16_t handle) : AbstractTransport(handle, "HidTransport") {}

HidTransport::~HidTransport() = default;

bool HidTransport::parseTxDataToPacket(const std::vector<uint8_t>& item, int mtu) {
    if (item.empty()) return true;  // no channel byte, nothing to send
    // The length byte caps a chunk at 255; a non-positive mtu could never make progress.
    const size_t chunkMax = mtu < 1 ? 1 : (mtu > 255 ? 255 : static_cast<size_t>(mtu));
    const uint8_t channel = item[0];
    for (size_t offset = 1; offset < item.size(); offset += chunkMax) {
        const size_t n = std::min(chunkMax, item.size() - offset);
        std::vector<uint8_t> report(chunkMax + kHeader, 0);
        report[0] = kOutputReportId;
        report[1] = static_cast<uint8_t>(n);
        report[2] = channel;
        std::copy(item.begin() + static_cast<std::ptrdiff_t>(offset),
                  item.begin() + static_cast<std::ptrdiff_t>(offset + n), report.begin() + kHeader);
        pushTxPacket(report);
    }
    return true;
}

bool HidTransport::parseRxData(const std::vector<uint8_t>& chunk) {
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    if (chunk.size() < kHeader) return false;  // no complete header
    mCurrentChannel = chunk[2];
    const size_t n = std::min<size_t>(chunk[1], chunk.size() - kHeader);
    std::deque<uint8_t>& q = reassemblyQueue(mCurrentChannel);
    q.insert(q.end(), chunk.begin() + kHeader, chunk.begin() + static_cast<std::ptrdiff_t>(kHeader + n));

    HidTransportSink sink(*this);
    return transport_detail::parseHidQueue(q, kHidRules, sink);
}
