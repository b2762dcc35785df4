#pragma once
#include <cstdint>
#include <vector>

#include "engine/row_cmd.h"

// MMI-state query (0x2C80): the answer's byte 6 is the state, not a status.
inline constexpr CmdRow kVoveGetMmiStateRow = {"VoveGetMmiState", 0x2C80, 0x5B, 7, kNoStatusByte, 9000, 3,
                                               CmdPayload::None, CmdRecord::ByteAt6, 0x138A, 0, 0};
using VoveGetMmiState = RowCmd<BaseFotaVovePacket, kVoveGetMmiStateRow>;
