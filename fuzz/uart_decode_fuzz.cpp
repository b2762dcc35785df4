// Arbitrary COM-port byte streams through the XON/XOFF decoder and the transport's receive
// side, cut into chunks as the input's first byte says; escaped data must come back
// unchanged under any chunking.
#include "libLinker/physical/uart_phy.h"
#include "libLinker/transport/h4_transport.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] % 16;
    ++data;
    --size;

    // Raw stream: anything goes, but the decoder holds at most one byte and never makes data up.
    // Each decoded chunk goes to the transport as the receive thread hands it over; every packet
    // is channel 0 and one frame within the UART limit.
    uart::XonXoffReceiver rx;
    H4Transport transport(0x0100);
    std::vector<uint8_t> out;
    size_t decoded = 0;
    for (size_t pos = 0; pos < size; pos += step) {
        const size_t n = size - pos < step ? size - pos : step;
        out.clear();
        rx.feed(data + pos, n, out);
        decoded += out.size();
        if (rx.pending().size() > 1) abort();
        const bool completed = transport.parseRxData(out);
        if (completed != (transport.getRxPacketQueueSize() != 0)) abort();
        while (transport.getRxPacketQueueSize() != 0) {
            const std::vector<uint8_t> packet = transport.frontRxPacket();
            if (packet.size() < 4 || packet.size() > H4Transport::kMaxFrameLength + 1 || packet[0] != 0) abort();
            transport.popRxPacket();
        }
    }
    if (decoded + rx.pending().size() > size) abort();

    // Escaped stream: the round trip is exact unless a lone escape was given up.
    std::vector<uint8_t> plain(data, data + size), wire, back;
    uart::escapeXonXoff(plain, wire);
    uart::XonXoffReceiver rx2;
    bool gaveUp = false;
    for (size_t pos = 0; pos < wire.size(); pos += step) {
        const size_t n = wire.size() - pos < step ? wire.size() - pos : step;
        gaveUp |= rx2.feed(wire.data() + pos, n, back);
    }
    if (!gaveUp && back != plain) abort();
    return 0;
}
