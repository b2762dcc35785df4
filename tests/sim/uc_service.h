// The UC headset features as a service of the simulated earbud pair, on the agent (or headset)
// and on the partner (through the relay): wear detection 0x0020/0x0021, busy light
// 0x0022/0x0023, voice guidance 0x0024/0x0025, UC profile 0x0040/0x0041, UC app status 0x0042,
// notification activation 0x0060/0x0061 per sub id, notification map 0x0062, device
// information 0x0063 per information type, telemetry 0x0070 per id, loopback 0x0080, the LE
// and EDR host names 0x0CC5/0x0CC6 and AI noise reduction 0x0E0D.
//
//   sim::EarbudPairSim pair(dev);
//   auto uc = sim::addUcFeatures(pair);
//   uc->update(sim::Earbud::Agent, [](sim::UcState& s) { s.telemetry[2] = {0xAA}; });
//
// Answers: status, then the data after it (a get), or the status alone (a set). A set stores
// its value where the matching get reads it. Built from the byte layouts alone.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

struct UcState {
    // One-byte values by the id of the get that reads them (0x0021, 0x0023, 0x0025, 0x0041,
    // 0x0042); AI noise reduction, which has no get, under its own 0x0E0D.
    std::map<uint16_t, uint8_t> values{{0x0021, 0}, {0x0023, 0}, {0x0025, 0}, {0x0041, 0}, {0x0042, 0}};
    std::map<uint8_t, uint16_t> activation;  // by sub id; an unknown one reads 0
    Bytes notificationMap;
    std::map<uint8_t, Bytes> dis;        // by information type; an unknown one reads no data
    std::map<uint8_t, Bytes> telemetry;  // by id, after the echoed id
    Bytes loopback;                      // the last loopback payload
    Bytes leNames;                       // the host-name answers' data
    Bytes edrNames;
    // Faults: every command of that id is answered with this status; an echo replaced.
    std::map<uint16_t, uint8_t> refused;
    int echoOffset = 0;  // added to the echoed sub id and telemetry id
    std::map<uint16_t, Bytes> rawAnswers;  // whole answers (without routing byte) by command id
};

class UcStore {
public:
    void update(Earbud side, const std::function<void(UcState&)>& change);
    UcState state(Earbud side) const;
    // The answer frame to a command frame of side.
    Bytes handle(Earbud side, const NodeCall& call);

private:
    mutable std::mutex mutex_;
    UcState states_[2];
};

std::shared_ptr<UcStore> addUcFeatures(EarbudPairSim& pair);

}  // namespace sim
