// The module settings as a service of the simulated earbud pair: get 0x2C83 and set 0x2C82 on
// the agent earbud (or a headset) and on the partner (through the relay), and the
// setting-change frames (type 0x5C, id 0x2C82) the device sends unasked.
//
//   sim::EarbudPairSim pair(dev);
//   auto settings = sim::addModuleSettings(pair);             // answers from now on
//   settings->set(sim::Earbud::Partner, 0, {0x00});            // touch off on the partner
//   sim::notifyMmiSettingChange(*dev, *settings, 0x80, sim::Earbud::Agent, 6, -3);
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

// The data a get answer carries after the module number, per earbud and module:
// module 1 the enable word and time (the time only read when enabled), module 6 a u16,
// the others one byte.
class MmiSettingStore {
public:
    MmiSettingStore();
    Bytes get(Earbud side, uint16_t module) const;
    void set(Earbud side, uint16_t module, const Bytes& data);
    bool has(Earbud side, uint16_t module) const;
    // Answers to set commands that each earbud took.
    int setCount(Earbud side) const;
    // From now on every command for module on side is answered with this status (and the
    // module number, as a refusing device does); status 0 lifts it.
    void refuse(Earbud side, uint16_t module, uint8_t status);
    // From now on answers for module on side name the module `named` instead; named == module
    // lifts it.
    void nameOtherModule(Earbud side, uint16_t module, uint16_t named);

    // Answers a command frame (payload after the id) for side: status and answer body.
    struct Answer {
        uint8_t status;
        Bytes body;
    };
    Answer handle(Earbud side, uint16_t cmdId, const Bytes& payload);

private:
    mutable std::mutex mutex_;
    std::map<uint16_t, Bytes> values_[2];
    std::map<uint16_t, uint8_t> refusals_[2];
    std::map<uint16_t, uint16_t> renamed_[2];
    int sets_[2] = {0, 0};
};

// Registers the 0x2C83 and 0x2C82 handlers on the pair's agent and partner and returns the store
// they answer from.
std::shared_ptr<MmiSettingStore> addModuleSettings(EarbudPairSim& pair);

// Changes a setting on the device's side and reports it unasked on channel: type 0x5C, id
// 0x2C82, module (u16), then the value (module 6: i16, little-endian; others one byte). The
// store of module 1, whose value does not fit one byte, is left as it is.
void notifyMmiSettingChange(SimDevice& dev, MmiSettingStore& store, uint8_t channel, Earbud side,
                            uint16_t module, int32_t value);

}  // namespace sim
