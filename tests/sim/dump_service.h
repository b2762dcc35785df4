// A device's dumps as a service of the simulated earbud pair, on the agent (or headset): the
// region range per dump type (0x1E04), start address and length per region (0x1E05), the flash
// bytes behind them page by page (0x0403) and the trigger (0x1E07, answered with type 0x5C).
//
//   sim::EarbudPairSim pair(dev);
//   auto dumps = sim::addDumps(pair);
//   dumps->update([](sim::DumpState& s) {
//       s.ranges[1] = {0, 2};                      // mini dump regions 0 to 2
//       s.regions[{1, 0}] = {0x1000, 0x1000};      // region 0: 16 pages at 0x1000
//   });
//
// Layouts: 0x1E04 request: dump type; answer: status, a byte, lowest and highest region
// (LE32 each). 0x1E05 request: dump type, region (LE32); answer: status, a byte, length and
// start address (LE32 each); a region it does not know has length 0. 0x0403 request: two
// bytes, address (LE32); answer: status, three bytes, the address (LE32), 256 flash bytes.
// Built from the byte layouts alone.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

struct DumpRange {
    uint32_t lowest;
    uint32_t highest;
};

struct DumpRegion {
    uint32_t start;
    uint32_t length;
};

struct DumpState {
    std::map<uint8_t, DumpRange> ranges;                        // by dump type; unknown: 0 to 0
    std::map<std::pair<uint8_t, uint32_t>, DumpRegion> regions;  // by dump type and region
    // Faults.
    int64_t echoedAddressOffset = 0;       // the page answer names address + this
    std::map<uint16_t, size_t> shortBy;    // the answer of that command id is this many bytes short
    std::set<uint32_t> silentPages;        // page reads of these addresses get no answer
    Bytes triggerTypes{0x5C};              // the trigger is answered with frames of these types
};

class DumpStore {
public:
    void update(const std::function<void(DumpState&)>& change);
    // The flash byte at an address: a fixed pattern of the address.
    static uint8_t flashByte(uint32_t address);
    static Bytes flash(uint32_t address, size_t n);
    // Page reads answered so far, by address in the order they came.
    std::vector<uint32_t> pageReads() const;
    Bytes handle(const NodeCall& call);

private:
    mutable std::mutex mutex_;
    DumpState state_;
    std::vector<uint32_t> pageReads_;
};

std::shared_ptr<DumpStore> addDumps(EarbudPairSim& pair);

}  // namespace sim
