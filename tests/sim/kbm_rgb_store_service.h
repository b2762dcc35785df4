// The chip's RGB store as a service of the simulated keyboard/mouse chip: 0x30B0 answers status 0
// and the next store id; 0x30B1 checks its block's CRC-8 with the simulator's own CRC, writes the
// 256 bytes at their offset in the store of the id it carries and answers status 0 and the offset
// (11 bytes), or status 1 for a bad CRC; 0x30B2 checks the length and checksum it carries against
// the bytes received and answers status 0 or, for a mismatch, 3. Knobs: blocks answered with the
// next block's offset or without one; a hook run before a store id query is answered. Another
// status, a short answer or none comes from the chip's faults (KbmChipSim::setFault).
//
//   sim::KbmChipSim chip(pair);
//   auto rgb = sim::addRgbStore(chip);
//   rgb->change([](sim::RgbStore::State& s) { s.storeIds = {7, 9}; });
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "tests/sim/kbm_chip_sim.h"

namespace sim {

class RgbStore {
public:
    // A close (0x30B2) as the chip received it.
    struct Close {
        uint32_t start;
        uint16_t storeId;
        uint16_t length;
        uint32_t checksum;
        uint8_t param;
        bool matched;  // length and checksum agree with the bytes received
    };
    struct State {
        std::vector<uint16_t> storeIds{7};  // the n-th query answers the n-th (the last one repeats)
        int queries = 0;
        std::map<uint16_t, Bytes> stores;   // by store id: whole blocks as written
        std::vector<std::pair<uint16_t, uint32_t>> writes;  // store id, offset, as written
        std::vector<Close> closes;
        std::set<uint32_t> wrongEcho;  // blocks answered with the next block's offset
        std::set<uint32_t> shortEcho;  // blocks answered without the offset
        // Run before the n-th query (from 1) is answered, without the store's lock.
        std::function<void(int)> beforeIdAnswer;
    };

    void change(const std::function<void(State&)>& fn);
    State state() const;
    // The store's bytes for that id (empty when none came).
    Bytes stored(uint16_t storeId) const;

    ChipAnswer onIdQuery();
    ChipAnswer onBlock(const Bytes& payload);
    ChipAnswer onClose(const Bytes& payload);

private:
    mutable std::mutex mutex_;
    State state_;
};

std::shared_ptr<RgbStore> addRgbStore(KbmChipSim& chip);

}  // namespace sim
