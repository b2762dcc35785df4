#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/vove_packet.h"

// The module query (0x0901): the request names a module; the answer echoes it at 6-7, has its
// status at 8 and the module's data from 9.

constexpr uint16_t kModuleQueryCmdId = 0x0901;

struct ModuleQueryRow {
    const char* name;  // the class name; the command is named name(handle)
    uint16_t module;
    uint32_t minRespLength;
    size_t mostData;  // data bytes kept from 9: at most this many, those the answer holds
};

// Every packet of the family: one-word payload (the module), module-checked answer, one record.
class ModuleQueryPacket : public BaseVovePacket {
public:
    ModuleQueryPacket(uint16_t handle, const ModuleQueryRow& row);
    void genPacket(std::vector<uint8_t>& out);
    bool respParser(const std::vector<uint8_t>& frame) override;

    const uint16_t mModule;
    const size_t mMostData;
};

template <const ModuleQueryRow& Row>
class ModuleQueryCmd final : public ModuleQueryPacket {
public:
    explicit ModuleQueryCmd(uint16_t handle) : ModuleQueryPacket(handle, Row) {}
};

inline constexpr ModuleQueryRow kGetSmartSwitchStatusCmdRow = {"GetSmartSwitchStatusCmd", 6, 10, 1};

using GetSmartSwitchStatusCmd = ModuleQueryCmd<kGetSmartSwitchStatusCmdRow>;
