// Arbitrary chunk sequences into HidTransport::parseRxData.
// Input: repeated [size byte][size bytes of chunk]; a size byte of 0xFF clears the RX side instead.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "libLinker/transport/hid_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HidTransport transport(0x0100);
    size_t i = 0;
    while (i < size) {
        const uint8_t n = data[i++];
        if (n == 0xFF) {
            transport.clearRxPacketQueue();
            continue;
        }
        const size_t take = n < size - i ? n : size - i;
        std::vector<uint8_t> chunk(data + i, data + i + take);
        i += take;
        const bool completed = transport.parseRxData(chunk);
        if (completed && transport.getRxPacketQueueSize() == 0) __builtin_trap();
        while (transport.getRxPacketQueueSize() > 0) {
            const std::vector<uint8_t> packet = transport.frontRxPacket();
            // A packet is the channel byte and a frame of 3 (empty HCI event) to 2000 bytes.
            if (packet.size() < 4 || packet.size() > 2001) __builtin_trap();
            transport.popRxPacket();
        }
    }
    // The TX side with the same bytes as one item.
    transport.parseTxDataToPacket(std::vector<uint8_t>(data, data + size), size ? data[0] : 59);
    while (transport.getTxPacketQueueSize() > 0) transport.popTxPacket();
    return 0;
}
