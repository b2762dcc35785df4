#pragma once
#include "libLinker/transport/abstract_transport.h"

// Transport of a COM-port connection: items go out unchanged; frames are recognised with the
// UART limits (5000 bytes, Vove type 0x5A to 0x5D).
class H4Transport : public AbstractTransport {
public:
    static constexpr size_t kMaxFrameLength = 5000;

    explicit H4Transport(uint16_t handle);
    ~H4Transport() override;

    bool parseTxDataToPacket(const std::vector<uint8_t>& item, int mtu) override;
    // Reassembles the raw line bytes the COM-port link read, as channel 0; true when at least
    // one frame was completed and queued.
    bool parseRxData(const std::vector<uint8_t>& chunk) override;

    // Frame recognisers on a reassembly queue: each waits (false, queue untouched), drops one byte
    // (false) or cuts a frame off the queue into the RX packet queue (true).
    bool parseHciEvent(std::deque<uint8_t>& queue);
    bool parseAcl(std::deque<uint8_t>& queue);
    bool parseVoveFrame(std::deque<uint8_t>& queue);

private:
    friend class H4TransportSink;
};
