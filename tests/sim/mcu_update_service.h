// The USB MCU behind a device as a service of the simulated earbud pair, on the agent (or
// headset): the commit (0x1102) and the update-state query (0x1103).
//
//   auto mcu = sim::addMcuUpdate(pair);
//   mcu->update([](sim::McuState& s) { s.states = {1, 1, 0}; });
//
// Layouts: 0x1102 request: two bytes; answered with status 0 when both equal the confirmation
// value, 1 otherwise. 0x1103 request: 00 00; answered with the next scripted state in the
// status byte (after the script, its last state again). Built from the byte layouts alone.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

// The MCU's own copy of the commit's go-ahead byte.
constexpr uint8_t kMcuCommitConfirmation = 0xA5;

struct McuState {
    uint8_t confirmation = kMcuCommitConfirmation;
    Bytes states{0};  // the answers to the state queries, in order
    bool silent = false;  // nothing is answered
};

class McuUpdateService {
public:
    void update(const std::function<void(McuState&)>& change);
    // The payloads that reached the MCU, by command, in order.
    std::vector<Bytes> commits() const;
    std::vector<Bytes> stateQueries() const;
    Bytes handle(const NodeCall& call);

private:
    mutable std::mutex mutex_;
    McuState state_;
    std::vector<Bytes> commits_;
    std::vector<Bytes> stateQueries_;
};

std::shared_ptr<McuUpdateService> addMcuUpdate(EarbudPairSim& pair);

}  // namespace sim
