// The EQ of a simulated earbud pair, on the agent and the partner (through the relay): the
// reclaim 0x0A03, the host audio status 0x09FD, the real-time update 0x0E03, the group-index
// read 0x0901 and write 0x0900. The EQ records themselves live in each node's NV store, which
// the pair's own NV read 0x0A0C and write 0x0A0D serve; the helpers below build their images.
//
//   sim::EarbudPairSim pair(dev);
//   auto eq = sim::addEqDevice(pair);
//   pair.update([](sim::EarbudPairSim& p) {
//       p.agent.nv[0xF233] = sim::eq::audioPath({{1, 0xF234}});
//       p.agent.nv[0xF234] = sim::eq::subsetList({0xF240, 0xF241});
//   });
//   eq->setRunningIndex(sim::Earbud::Agent, 2);
//
// Answers: 0x0A03, 0x09FD, 0x0E03 status (05 5B ... status); 0x0901 of the EQ's modules
// (0x000B, 0x0000) module (as asked), status, running index; 0x0900 module, status, and the
// index written becomes the running one. The same 0x0901 is the module query of other modules:
// a pair serving both passes those on to the other service (otherModules).
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

// The answer to a 0x0901 read of a module other than the EQ's (0x000B, 0x0000): another
// service's module query; empty for no answer.
using OtherModules = std::function<Bytes(const NodeCall&, Earbud)>;

// One EQ command a node received: its id and its payload.
struct EqCommand {
    uint16_t cmdId;
    Bytes payload;
    bool operator==(const EqCommand& o) const { return cmdId == o.cmdId && payload == o.payload; }
};

class EqDevice {
public:
    EqDevice(EarbudPairSim& pair, OtherModules otherModules) : pair_(pair), otherModules_(std::move(otherModules)) {}

    uint8_t runningIndex(Earbud side) const;
    void setRunningIndex(Earbud side, uint8_t index);
    // From now on the command is answered on side with this status; 0 lifts it.
    void refuse(Earbud side, uint16_t cmdId, uint8_t status);

    // The EQ commands of this service that the node received, in order.
    std::vector<EqCommand> log(Earbud side) const;
    // Their reclaim sizes, and the NV writes (key, data) the node took.
    std::vector<uint16_t> reclaims(Earbud side) const;
    std::vector<std::pair<uint16_t, Bytes>> nvWrites(Earbud side) const;

    // Answers a command frame (payload after the id) for side.
    Bytes handle(const NodeCall& call, Earbud side);

private:
    struct Node {
        uint8_t running = 0;
        std::vector<EqCommand> log;
        std::map<uint16_t, uint8_t> refusals;
    };
    EarbudPairSim& pair_;
    OtherModules otherModules_;
    mutable std::mutex mutex_;
    Node nodes_[2];
};

// Registers the handlers on the pair's agent and partner and returns the device they answer
// from. Without otherModules a read of another module fails (status 1).
std::shared_ptr<EqDevice> addEqDevice(EarbudPairSim& pair, OtherModules otherModules = nullptr);

// Images of the EQ records, as the device keeps them in NV.
namespace eq {
// Audio-path record: u16 count, then (u16 path id, u16 key of the path's group list) entries.
Bytes audioPath(const std::vector<std::pair<uint16_t, uint16_t>>& entries);
// Subset list: u16 count, then one group of one item (word 0, key) per key.
Bytes subsetList(const std::vector<uint16_t>& keys);
// UI data: flag, four bytes, then 18 bytes per band (enabled, type, frequency, gain,
// bandwidth, Q, each x 100 as i32) for each band given.
struct Band {
    uint8_t enabled;
    int32_t frequency100, gain100, bandwidth100, q100;
};
Bytes uiData(const std::vector<Band>& bands);
}  // namespace eq

}  // namespace sim
