// Arbitrary COM-port byte streams through the XON/XOFF decoder, cut into chunks as the
// input's first byte says; escaped data must come back unchanged under any chunking.
#include "libLinker/physical/uart_phy.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] % 16;
    ++data;
    --size;

    // Raw stream: anything goes, but the decoder holds at most one byte and never makes data up.
    uart::XonXoffReceiver rx;
    std::vector<uint8_t> out;
    for (size_t pos = 0; pos < size; pos += step) {
        const size_t n = size - pos < step ? size - pos : step;
        rx.feed(data + pos, n, out);
        if (rx.pending().size() > 1) abort();
    }
    if (out.size() + rx.pending().size() > size) abort();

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
