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

// Where a report of one remote device comes from, which tells what it leaves out: the list
// keeps its stored value of what a report does not carry.
enum class LeaReport : uint8_t {
    Full,                // a paired-list entry, or a status answer for a device the dongle knows
    ConnectedListEntry,  // its bonded flag says nothing: a connected device may well be bonded
    Connection,          // a 0x2C92 indication: no link type, no second status byte
    ConnectionLinkType,  // a 0x2CB1 indication: no second status byte
    UnknownStatus,       // a status answer for an address the dongle does not know: no link type,
                         // no second status byte, and no device of its own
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
