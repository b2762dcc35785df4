// The LE device status that the dongle reports for each remote device it knows, and its two
// lists of them.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/result.h"

// A value type: copies are deep, moves move the two byte vectors. The raw answer bytes of the
// base stay empty.
class LEAStatusResult : public VoveBaseResult {
public:
    LEAStatusResult() = default;

    // Always 7 bytes, in the order the dongle sent them.
    std::vector<uint8_t> address = std::vector<uint8_t>(7, 0);
    // In a report: the dongle's one-byte remote id (0xFF for none). Stored in a remote
    // device: its full handle.
    uint16_t remote_handle_id = 0x0080;
    uint8_t group_id = 0;        // first status byte, passed on as reported
    uint8_t group_extra = 0xFF;  // second status byte, as reported
    uint8_t state = 0;           // 1 = connected to the dongle
    uint8_t link_type = 0;       // the dongle link type the record belongs to
    uint8_t channel = 0xFF;      // the agent channel last reported for the device
    char name[64] = {};          // not terminated when the name fills it
    uint8_t listed = 0;          // 1 = bonded: in the dongle's paired list, or seen connecting
};

// The records of one list answer, in the dongle's order. The class tells a connected list from
// a paired one.
class LEAConnectedListResult : public VoveBaseResult {
public:
    std::vector<LEAStatusResult> mList;
};

class LEAPairedListResult : public VoveBaseResult {
public:
    std::vector<LEAStatusResult> mList;
};
