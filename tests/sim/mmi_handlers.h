// Device side of the module settings: get 0x2C83 and set 0x2C82, for the agent earbud (or a
// headset) directly and for the partner earbud through the agent's relay (0x0D01), and the
// setting-change frames (type 0x5C, id 0x2C82) the device sends unasked.
//
//   auto settings = sim::addMmiSettingHandlers(*dev);        // answers from now on
//   settings->set(sim::Earbud::Partner, 0, {0x00});            // touch off on the partner
//   sim::notifyMmiSettingChange(*dev, *settings, 0x80, sim::Earbud::Agent, 6, -3);
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "tests/sim/sim_device.h"

namespace sim {

enum class Earbud : uint8_t { Agent, Partner };

// The data a get answer carries after the module number, per earbud and module:
// module 1 the enable word and time (the time only read when enabled), module 6 a u16,
// the others one byte.
class MmiSettingStore {
public:
    MmiSettingStore();
    Bytes get(Earbud side, uint16_t module) const;
    void set(Earbud side, uint16_t module, const Bytes& data);
    bool has(Earbud side, uint16_t module) const;
    // Without a partner, relayed commands go unanswered.
    void setPartnerPresent(bool present);
    bool partnerPresent() const;
    // Answers to set commands that each earbud took.
    int setCount(Earbud side) const;
    // From now on every command for module on side is answered with this status (and the
    // module number, as a refusing device does); status 0 lifts it.
    void refuse(Earbud side, uint16_t module, uint8_t status);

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
    int sets_[2] = {0, 0};
    bool partner_ = true;
};

// Registers the 0x2C83, 0x2C82 and 0x0D01 handlers on dev (replacing any of those ids) and
// returns the store they answer from.
std::shared_ptr<MmiSettingStore> addMmiSettingHandlers(SimDevice& dev);

// The relayed answer the agent sends for its partner: 05 5D len 01 0D, destination, inner frame.
Bytes relayAnswer(const Bytes& destination, const Bytes& inner);

// Changes a setting on the device's side and reports it unasked on channel: type 0x5C, id
// 0x2C82, module (u16), then the value (module 6: i16, little-endian; others one byte). The
// store of module 1, whose value does not fit one byte, is left as it is.
void notifyMmiSettingChange(SimDevice& dev, MmiSettingStore& store, uint8_t channel, Earbud side,
                            uint16_t module, int32_t value);

}  // namespace sim
