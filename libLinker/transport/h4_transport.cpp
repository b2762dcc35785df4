#include "libLinker/transport/h4_transport.h"

#include "libLinker/transport/frame_recognisers.h"
#include "libLinker/transport/h4_receive.h"

namespace {
constexpr transport_detail::RecogniserRules kUartRules{H4Transport::kMaxFrameLength, true};
}  // namespace

class H4TransportSink : public transport_detail::FrameSink {
public:
    explicit H4TransportSink(H4Transport& t) : t_(t) {}
    void warning(const std::string& text) override { t_.warn(text); }
    void line(const std::string& text) override { t_.noiseLine(text); }
    bool push(const std::vector<uint8_t>& frame) override { return t_.pushRxPacket(frame); }

private:
    H4Transport& t_;
};

H4Transport::H4Transport(uint16_t handle) : AbstractTransport(handle, "H4Transport") {}

H4Transport::~H4Transport() = default;

bool H4Transport::parseTxDataToPacket(const std::vector<uint8_t>& item, int mtu) {
    pushTxPacket(item);  // a COM port takes the item as it is, channel byte included
    return true;
}

bool H4Transport::parseRxData(const std::vector<uint8_t>& chunk) {
    // The COM-port link hands over the line's bytes without any header: one stream, channel 0.
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    mCurrentChannel = 0;
    return h4::reassembleStream(
        reassemblyQueue(0), chunk.data(), chunk.size(), [this](std::deque<uint8_t>& q) { return parseHciEvent(q); },
        [this](std::deque<uint8_t>& q) { return parseAcl(q); },
        [this](std::deque<uint8_t>& q) { return parseVoveFrame(q); });
}

bool H4Transport::parseHciEvent(std::deque<uint8_t>& queue) {
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    H4TransportSink sink(*this);
    return transport_detail::parseHciEvent(queue, sink);
}

bool H4Transport::parseAcl(std::deque<uint8_t>& queue) {
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    H4TransportSink sink(*this);
    return transport_detail::parseAcl(queue, kUartRules, sink);
}

bool H4Transport::parseVoveFrame(std::deque<uint8_t>& queue) {
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    H4TransportSink sink(*this);
    return transport_detail::parseVoveFrame(queue, kUartRules, sink);
}
