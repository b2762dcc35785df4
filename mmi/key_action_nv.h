#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mmi/key_action_data.h"

// The gestures as an earbud keeps them in NV: records of 8-byte entries, each a trigger code
// (mostly a gesture of the earbud), 0x18, an event code (u16) and a mask (u32), little-endian.
// Each earbud has its own record (its channel's gestures) and its peer record (the other's).

struct KeyActionEntry {
    // An entry the library writes: byte 1 0x18, the event's mask (mask 0 when withMask is false).
    KeyActionEntry(uint8_t trigger, uint16_t event, bool withMask = true);
    // The entry of 16 hexadecimal digits, its bytes in record order.
    explicit KeyActionEntry(const std::string& text);

    std::string toHexText() const;
    std::vector<uint8_t> toBytes() const;
    static uint32_t eventMask(uint16_t event);

    uint8_t mTrigger = 0;
    uint8_t mByte1 = 0x18;
    uint16_t mEvent = 0;
    uint32_t mMask = 0;
};

// The trigger code of a gesture id (both sides of a gesture share it); 0xFF outside 1-10.
uint8_t keyActionTrigger(uint32_t gesture);

enum class KeyActionRecord : uint8_t { Own, Peer };

// The record of the list that the earbud a command goes to keeps (own or peer); the KVFS version
// of the handle decides the masks, the agent's channel the side.
std::vector<uint8_t> genKeyActionRecord(uint16_t handle, const KeyActionList& list, KeyActionRecord record,
                                        bool toPartner);

// The entries of 16-digit pieces of the text; a shorter tail is dropped.
std::vector<KeyActionEntry> parseKeyActionEntries(const std::string& text);
// The five pairs of one side's own record (side 0 the agent, 1 the partner), in the order of
// their trigger codes 0x01, 0x02, 0x03, 0x05, 0x0E; 0xD1 for a gesture no entries match.
KeyActionList decodeKeyActionEntries(const std::vector<KeyActionEntry>& entries, uint8_t side, uint8_t agentChannel);
// Gesture id of a trigger code on a side; -1 for a code that is no gesture.
int32_t keyActionGestureIdOf(uint8_t side, uint32_t trigger, uint8_t agentChannel);
