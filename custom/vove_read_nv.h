#pragma once
#include <cstdint>
#include <vector>

#include "engine/common_queries.h"

// NV read (0x0A0C) of mNvKey; the answer's byte 6 is not a status. Its one record is the value.
class VoveReadNV : public NvReadPacket {
public:
    explicit VoveReadNV(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
};
