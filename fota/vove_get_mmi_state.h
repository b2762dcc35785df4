#pragma once
#include <cstdint>
#include <vector>

#include "engine/vove_packet.h"

// MMI-state query (0x2C80): the answer's byte 6 is the state, not a status.
class VoveGetMmiState : public BaseFotaVovePacket {
public:
    explicit VoveGetMmiState(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
};
