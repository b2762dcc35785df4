// The simulated earbud pair behind one simulated connection: an agent earbud (or a headset)
// answering on its own channel, a partner earbud reached through the agent's relay (0x0D01),
// and further channels (the routing bytes of devices behind a dongle) mapped onto either node.
//
//   auto dev = sim::SimDevice::create(0x1234, 0x5678);
//   sim::EarbudPairSim pair(dev);
//   sim::addCommonQueries(pair);                       // services, in any order
//   auto settings = sim::addModuleSettings(pair);
//   pair.update([](sim::EarbudPairSim& p) { p.agent.nv[0x1002] = {'K', 'R', '7', '7', '3', '1'}; });
//   pair.mapChannel(0x80, &pair.agent);
//
// Each node has one handler table by command id. A frame's channel byte picks the node (0x00 the
// agent, others as mapped); a relay, on any mapped channel, is checked for the partner's
// destination (type, id), unwrapped once and handed to the partner's table, and its answer is
// wrapped again: start, 0x5D, length, 0x0D01, the destination, the inner answer. Frames of
// unmapped channels, commands a node has no handler for, relays to another destination and
// relays while the partner is away get no answer. Answers keep the command's start byte and go
// out as answers (delayAnswers and dropAnswers apply).
//
// Every pair serves, from its nodes' own fields, the NV read 0x0A0C (request: key, read length;
// answer: status, key, n, n bytes; an unknown key reads with status 1 and no data, a key holding
// no bytes with status 0 and n = 0), the NV write 0x0A0D (key, data; answer: status, key) and
// the MMI state 0x2C80 (the state where other
// answers have their status). Services (common_queries_service.h, device_info_service.h,
// module_settings_service.h) register the rest with onCommand: a service is one file.
//
// Built from the byte layouts alone, with nothing of the library's packet code. The device's
// handlers point at this object: keep it alive while the device carries traffic.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/sim_device.h"

namespace sim {

enum class Earbud : uint8_t { Agent, Partner };

// One earbud of the pair; the handlers answer from these fields. A flash store joins them with
// the firmware-update service.
struct SimNode {
    std::map<uint16_t, Bytes> nv;  // the NV store
    // Keys whose reads and writes answer this status (no data, nothing written).
    std::map<uint16_t, uint8_t> nvStatus;
    int32_t nvWriteEchoKey = -1;  // the key an NV write answer names; -1: the key written
    std::string fwVersion;
    uint8_t battery = 100;
    int batteryWrongRoleAnswers = 0;  // this many battery answers name the other side's role
    uint8_t role = 0x40;
    uint8_t mmiState = 3;
    bool shortMmiAnswer = false;  // answers 05 5B 02 00 80 2C, without the state byte
    uint8_t agentChannel = 1;
    Bytes destinations;                 // (type, id) entries after the answer's header
    std::map<Bytes, uint8_t> leStatus;  // by remote address; an unknown address answers 0xFF
};

struct NvWrite {
    bool partner;
    uint16_t key;
    Bytes data;
};

class EarbudPairSim;

// A command as a node takes it: straight from its channel or unwrapped from a relay (then the
// channel is the relay's). Handlers run under the pair's lock.
struct NodeCall {
    EarbudPairSim& pair;
    SimNode& node;
    const SimFrame& command;  // the whole Vove frame, without the routing byte

    bool toPartner() const;
    // Answer frames that keep the command's start byte and id.
    Bytes response(uint8_t status, const Bytes& body) const;  // type 0x5B
    Bytes reply(uint8_t type, const Bytes& payload) const;
};

// Returns the answer frame, or nothing for no answer.
using NodeHandler = std::function<Bytes(const NodeCall&)>;

class EarbudPairSim {
public:
    explicit EarbudPairSim(std::shared_ptr<SimDevice> device);
    EarbudPairSim(const EarbudPairSim&) = delete;
    EarbudPairSim& operator=(const EarbudPairSim&) = delete;

    // Service registration: the handler of cmdId in one node's table (replacing an earlier one),
    // or in the agent's and the partner's.
    void onCommand(SimNode& node, uint16_t cmdId, NodeHandler handler);
    void onCommand(uint16_t cmdId, const NodeHandler& handler);

    // Changes the nodes and flags under the lock that the handlers take.
    void update(const std::function<void(EarbudPairSim&)>& change);
    // A further channel byte answered by node (agent or partner of this object).
    void mapChannel(uint8_t channel, SimNode* node);

    SimNode& node(Earbud side) { return side == Earbud::Agent ? agent : partner; }

    SimNode agent;
    SimNode partner;
    uint8_t partnerType = 0x05;  // the destination that relays must carry to reach the partner
    std::optional<uint8_t> otherPartnerType;  // a second destination type that reaches it too
    uint8_t partnerId = 0x01;
    bool partnerPresent = true;

    // Inner frames of the relays that reached the partner.
    std::vector<Bytes> relayed() const;
    // Every NV read key in order, with whether the partner took it, and every NV write.
    std::vector<std::pair<bool, uint16_t>> reads() const;
    std::vector<NvWrite> writes() const;

private:
    void onFrame(const SimFrame& f);
    Bytes answer(SimNode& node, const SimFrame& command);
    Bytes relay(const SimFrame& f);
    void addNodeCommands();

    std::weak_ptr<SimDevice> device_;
    mutable std::recursive_mutex mutex_;
    std::map<const SimNode*, std::map<uint16_t, NodeHandler>> handlers_;
    std::map<uint8_t, SimNode*> channels_;
    std::vector<Bytes> relayed_;
    std::vector<std::pair<bool, uint16_t>> reads_;
    std::vector<NvWrite> writes_;
};

}  // namespace sim
