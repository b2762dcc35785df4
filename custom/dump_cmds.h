// The device-side commands of a dump: region range per dump type (0x1E04), address and length
// per region (0x1E05), one page (0x0403), and the trigger that makes the device dump (0x1E07).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/result.h"
#include "engine/row_cmd.h"
#include "engine/vove_packet.h"

class GetDumpRegionInfoResult : public VoveBaseResult {
public:
    uint32_t mHighestRegion = 0;
    uint32_t mLowestRegion = 0;
    uint32_t mDumpType = 0;
};

class GetDumpAddressInfoResult : public VoveBaseResult {
public:
    uint32_t mLength = 0;
    uint32_t mStartAddress = 0;
    uint32_t mDumpType = 0;
    uint32_t mRegion = 0;
};

// The dump type (mValue) as payload; the answer's bytes 8-11 and 12-15 are the lowest and
// highest region. A highest region above 255 is refused.
class DumpRegionPacket : public ValuePacket {
public:
    using ValuePacket::ValuePacket;
    bool keepOwnRecord();
};

// Payload: the dump type, the region little-endian. The answer's bytes 8-11 and 12-15 are the
// length and the start address. A length above 16 MiB is refused.
class DumpAddressPacket : public BaseVovePacket {
public:
    using BaseVovePacket::BaseVovePacket;
    void genOwnPacket(std::vector<uint8_t>& out);
    bool keepOwnRecord();

    uint8_t mDumpType = 0;
    uint32_t mRegion = 0;
};

// Payload: two bytes, then the address little-endian. The answer must echo the address at
// bytes 10-13 (else result code 38); its bytes 14-269 are the page.
class ReadPagePacket : public BaseVovePacket {
public:
    using BaseVovePacket::BaseVovePacket;
    void genOwnPacket(std::vector<uint8_t>& out);
    bool keepOwnRecord();

    uint8_t mFirst = 0;
    uint8_t mSecond = 0;
    uint32_t mAddress = 0;
};

// Answered by a frame of type 0x5C; a frame it does not take leaves result code 3.
class TriggerLogDumpPacket : public BaseVovePacket {
public:
    explicit TriggerLogDumpPacket(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
};

// Status at 6 must be 0; the answers of 0x1E04 and 0x1E05 hold 16 bytes, of 0x0403 270.
// clang-format off
inline constexpr CmdRow kVoveGetDumpRegionRow = {"VoveGetDumpRegion", 0x1E04, 0x5B, 7, 6, 2000, 3, CmdPayload::Byte, CmdRecord::Own, -1, 0, 0};
inline constexpr CmdRow kVoveGetDumpAddressRow = {"VoveGetDumpAddress", 0x1E05, 0x5B, 7, 6, 2000, 3, CmdPayload::Own, CmdRecord::Own, -1, 0, 0};
inline constexpr CmdRow kVoveReadPageRow = {"VoveReadPage", 0x0403, 0x5B, 7, 6, 2000, 3, CmdPayload::Own, CmdRecord::Own, -1, 0, 0};
inline constexpr CmdRow kVoveTriggerLogDumpRow = {"VoveTriggerLogDump", 0x1E07, 0x5C, 7, 6, 2000, 3, CmdPayload::None, CmdRecord::None, -1, 0, 0};
// clang-format on

using VoveGetDumpRegion = RowCmd<DumpRegionPacket, kVoveGetDumpRegionRow>;
using VoveGetDumpAddress = RowCmd<DumpAddressPacket, kVoveGetDumpAddressRow>;
using VoveReadPage = RowCmd<ReadPagePacket, kVoveReadPageRow>;
using VoveTriggerLogDump = RowCmd<TriggerLogDumpPacket, kVoveTriggerLogDumpRow>;
