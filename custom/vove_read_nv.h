#pragma once
#include <cstdint>
#include <vector>

#include "engine/row_cmd.h"

// NV read (0x0A0C) of mNvKey, 0x1002 until its task sets another; the answer's byte 6 is not a
// status. Its one record is the value.
inline constexpr CmdRow kVoveReadNVRow = {"VoveReadNV", kNvReadCmdId, 0x5B, 11, kNoStatusByte, 2000, 3,
                                          CmdPayload::NvRead, CmdRecord::NvValue, -1, 0x1002, 0x1002};
using VoveReadNV = RowCmd<NvReadPacket, kVoveReadNVRow>;
