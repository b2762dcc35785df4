// Device side of the common queries for the simulator: an agent earbud answering on its own
// channel and a partner earbud behind it, reached through the relay command 0x0D01, on one
// simulated connection.
//
//   auto dev = sim::SimDevice::create(0x1234, 0x5678);
//   sim::EarbudPairSim pair(dev);
//   pair.update([](sim::EarbudPairSim& p) { p.agent.nv[0x1002] = {'K', 'R', '7', '7', '3', '1'}; });
//   pair.install();
//
// Commands served: 0x0A0C NV read (any key in the node's store: 0x1002, 0x1001, 0xF2B0,
// 0x183D ...), 0x2C80 MMI state, 0x0D00 destination list, 0x0CD4 agent channel, 0x0CC4 role,
// 0x2C93 LE device status, and 0x0D01 relay to the partner. A frame's channel byte (the routing
// byte the library sent) picks the node: 0x00 the agent, further channels as mapped with
// mapChannel (for instance the role bytes 0x80 and 0x81 to a device behind a dongle). Frames of
// unmapped channels and relays to another destination get no answer.
//
// Answers are built from the byte layouts alone, with nothing of the library's packet code.
// The handlers point at this object: keep it alive while the device carries traffic.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/sim/sim_device.h"

namespace sim {

// One device that answers the common queries.
struct QueryNode {
    std::map<uint16_t, Bytes> nv;  // NV store; an unknown key answers status 1 and no data
    uint8_t mmiState = 3;
    uint8_t agentChannel = 1;
    uint8_t role = 0x40;
    Bytes destinations;                // (type, id) entries after the answer's header
    std::map<Bytes, uint8_t> leStatus;  // by remote address; an unknown address answers 0xFF
};

namespace query_answers {
// The node's answer to one Vove command frame (no routing byte), or empty when it has none.
// The answer keeps the command's start byte.
Bytes answerFor(const QueryNode& node, const Bytes& command);
// A relay answer: start, 0x5D, length, 0x0D01, the destination, then the inner answer.
Bytes relayAnswer(uint8_t start, uint8_t type, uint8_t id, const Bytes& inner);
}  // namespace query_answers

class EarbudPairSim {
public:
    explicit EarbudPairSim(std::shared_ptr<SimDevice> device);

    // Registers the handlers on the device; replaces any earlier ones of these command ids.
    void install();
    // Changes the nodes under the lock that the handlers take.
    void update(const std::function<void(EarbudPairSim&)>& change);
    // A further channel byte answered by node (agent or partner of this object).
    void mapChannel(uint8_t channel, QueryNode* node);

    QueryNode agent;
    QueryNode partner;
    uint8_t partnerType = 0x05;  // the destination that relays must carry to reach the partner
    uint8_t partnerId = 0x01;
    bool partnerPresent = true;

    // Inner frames of the relays that reached the partner.
    std::vector<Bytes> relayed() const;

private:
    void onFrame(const SimFrame& f);

    std::weak_ptr<SimDevice> device_;
    mutable std::recursive_mutex mutex_;
    std::map<uint8_t, QueryNode*> channels_;
    std::vector<Bytes> relayed_;
};

}  // namespace sim
