#pragma once
#include "libLinker/transport/abstract_transport.h"

// Frames items into HID output reports [0x06][N][channel][N bytes, zero-filled to mtu] and
// reassembles the data of input reports [id][L][channel][L bytes].
class HidTransport : public AbstractTransport {
public:
    static constexpr size_t kMaxFrameLength = 2000;

    explicit HidTransport(uint16_t handle);
    ~HidTransport() override;

    bool parseTxDataToPacket(const std::vector<uint8_t>& item, int mtu) override;
    bool parseRxData(const std::vector<uint8_t>& chunk) override;

private:
    friend class HidTransportSink;
};
