// Talks to a simulated device the way the HID link does: one output report per frame, then
// every input report polled a few times.
#pragma once
#include <cstdint>

#include "tests/sim/sim_device.h"

namespace simtest {

// [channel][frame] out; everything that comes back as [channel][bytes], empty when nothing did.
inline sim::Bytes exchange(sim::SimDevice& dev, uint8_t channel, const sim::Bytes& frame) {
    sim::Bytes report{0x06, static_cast<uint8_t>(frame.size()), channel};
    report.insert(report.end(), frame.begin(), frame.end());
    report.resize(64, 0);
    if (dev.writeReport(0, dev.generation(), report.data(), report.size()) != 64) return {};
    sim::Bytes back;
    for (int poll = 0; poll < 8; ++poll) {
        uint8_t in[64] = {};
        if (dev.getInputReport(0, dev.generation(), in, sizeof in) <= 0 || in[1] == 0) continue;
        if (back.empty()) back.push_back(in[2]);
        back.insert(back.end(), in + 3, in + 3 + in[1]);
    }
    return back;
}

}  // namespace simtest
