// Key remaps as a service of the simulated keyboard/mouse chip: the write 0x30C2 (mouse) /
// 0x30E2 (keyboard) stores what follows the key id (key type and key data) under the key id;
// the read 0x30C3 / 0x30E3 of a key id answers status 0, the key id and what is stored (only
// the key id for a key never written); 0x30C1 answers the key count, 0x30E4 the key-remap id
// bytes, 0x30D1 deletes a macro by the name it carries.
//
//   sim::KbmChipSim chip(pair);
//   auto keys = sim::addKeyRemaps(chip);
//   keys->setKey(sim::KeyKind::Mouse, 5, {0x06, 0xE9, 0x00, 0x00, 0x00});
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/sim/kbm_chip_sim.h"

namespace sim {

enum class KeyKind : uint8_t { Mouse, Keyboard };

class KeyRemapStore {
public:
    void setKey(KeyKind kind, uint8_t keyId, const Bytes& typeAndData);
    Bytes key(KeyKind kind, uint8_t keyId) const;
    void setKeyCount(uint8_t count);
    void setRemapId(const Bytes& data);  // the bytes after the status byte
    std::vector<Bytes> deletedNames() const;

    uint8_t keyCount() const;
    Bytes remapId() const;
    void deleted(const Bytes& name);

private:
    mutable std::mutex mutex_;
    std::map<uint8_t, Bytes> keys_[2];
    uint8_t keyCount_ = 0;
    Bytes remapId_;
    std::vector<Bytes> deleted_;
};

std::shared_ptr<KeyRemapStore> addKeyRemaps(KbmChipSim& chip);

}  // namespace sim
