// The LE device status that the dongle reports for each device paired with it.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/result.h"

class LEAStatusResult : public VoveBaseResult {
public:
    LEAStatusResult() = default;

    std::vector<uint8_t> address = std::vector<uint8_t>(7, 0);
    // In a report: the dongle's one-byte remote id (0xFF for none). Stored in a remote
    // device: its full handle.
    uint16_t remote_handle_id = 0x0080;
    uint8_t group_id = 0;
    uint8_t group_extra = 0xFF;  // the byte after group_id, copied from the reports
    uint8_t state = 0;           // 1 = connected
    uint8_t link_type = 0;
    uint8_t channel = 0xFF;  // the agent channel last reported for the device
    char name[64] = {};
    uint8_t listed = 0;  // marked when the dongle's latest list names the device
};
