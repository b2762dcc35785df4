#include "mmi/key_action_nv.h"

#include <map>

#include "engine/common_queries.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"
#include "mmi/mmi_task.h"

namespace {

constexpr int32_t kNewestMaskless = 100;  // above this KVFS version entries carry no mask
constexpr uint8_t kAnyTrigger = 0;        // a row of the action table for every trigger code
constexpr uint8_t kK = 0xFF;              // an entry's trigger: the pair's own code

// ---- encoding ----

struct EntrySpec {
    uint8_t trigger;  // kK: the pair's code
    uint16_t event;
};

// An action's entries for pairs of one trigger code (or any); the first row that fits is used.
struct ActionRow {
    uint32_t action;
    uint8_t onTrigger;  // kAnyTrigger or a code
    uint8_t count;
    EntrySpec entries[3];
    bool setsExtraEntries;
};

// clang-format off
constexpr ActionRow kActionTable[] = {
    {0x00, kAnyTrigger, 1, {{kK, 0x0000}}, false},
    {0x01, kAnyTrigger, 1, {{kK, 0x000A}}, false},
    {0x02, kAnyTrigger, 1, {{kK, 0x000B}}, false},
    {0x03, kAnyTrigger, 1, {{kK, 0x0091}}, false},
    {0x05, kAnyTrigger, 1, {{kK, 0x0090}}, false},
    {0x06, kAnyTrigger, 1, {{kK, 0x005A}}, false},
    {0x07, kAnyTrigger, 1, {{kK, 0x005B}}, false},
    {0x08, kAnyTrigger, 2, {{kK, 0x0053}, {kK, 0x0055}}, false},
    {0x0A, kAnyTrigger, 1, {{kK, 0x0092}}, false},
    {0xA0, kAnyTrigger, 1, {{kK, 0x0020}}, false},
    {0xA1, 0x05, 3, {{0x0B, 0x0021}, {0x05, 0x0022}, {0x06, 0x0018}}, false},
    {0xA1, 0x0E, 2, {{0x0F, 0x0021}, {0x0E, 0x0022}}, false},
    {0xA2, kAnyTrigger, 1, {{kK, 0x0104}}, true},
    {0xA3, kAnyTrigger, 1, {{kK, 0x0102}}, true},
    {0xA4, 0x05, 2, {{0x04, 0x0103}, {0x06, 0x0000}}, true},
    {0xA4, kAnyTrigger, 1, {{kK, 0x0103}}, true},
    {0xA5, 0x05, 3, {{0x0B, 0x0105}, {0x05, 0x0106}, {0x06, 0x0018}}, false},
    {0xA5, 0x0E, 2, {{0x0F, 0x0105}, {0x0E, 0x0106}}, false},
    {0xA6, 0x05, 3, {{0x04, 0x011A}, {0x00, 0x011B}, {0x06, 0x0000}}, false},
    {0xA6, 0x0E, 2, {{0x0E, 0x011A}, {0x0F, 0x011B}}, false},
    {0xA7, 0x05, 3, {{0x0B, 0x0120}, {0x05, 0x0121}, {0x06, 0x0018}}, false},
    {0xA7, 0x0E, 2, {{0x0F, 0x0120}, {0x0E, 0x0121}}, false},
    {0xA8, 0x05, 3, {{0x04, 0x0123}, {0x00, 0x0124}, {0x06, 0x0000}}, false},
    {0xA8, 0x0E, 2, {{0x0E, 0x0123}, {0x0F, 0x0124}}, false},
    {0xA9, 0x05, 3, {{0x0B, 0x010F}, {0x05, 0x0110}, {0x06, 0x0018}}, false},
    {0xA9, 0x0E, 2, {{0x0F, 0x010F}, {0x0E, 0x0110}}, false},
    {0xAA, 0x05, 2, {{0x04, 0x0115}, {0x00, 0x0116}}, false},
    {0xAA, 0x0E, 2, {{0x0E, 0x0115}, {0x0F, 0x0116}}, false},
    {0xD0, kAnyTrigger, 1, {{kK, 0x0113}}, false},
    {0xD2, kAnyTrigger, 1, {{kK, 0x0130}}, false},
    {0xD3, kAnyTrigger, 1, {{kK, 0x0131}}, false},
};

// The masks of the devices that still use them; any other event has none.
constexpr struct {
    uint16_t event;
    uint32_t mask;
} kMaskTable[] = {
    {0x0000, 0xFFFFFFFF},
    {0x000A, 0x13010778}, {0x000B, 0x13010778},
    {0x0018, 0x170107FE},
    {0x0020, 0x11010008}, {0x0021, 0x11010008}, {0x0022, 0x11010008}, {0x010F, 0x11010008}, {0x0110, 0x11010008},
    {0x0120, 0x11010008},
    {0x0053, 0x0000000F},
    {0x0055, 0x11010000}, {0x005A, 0x11010000}, {0x005B, 0x11010000}, {0x0113, 0x11010000},
    {0x0090, 0x130107FF}, {0x0091, 0x130107FF}, {0x0092, 0x130107FF},
    {0x0100, 0x1101000E}, {0x0102, 0x1101000E}, {0x0103, 0x1101000E}, {0x0104, 0x1101000E}, {0x0105, 0x1101000E},
    {0x0106, 0x1101000E}, {0x011A, 0x1101000E}, {0x011B, 0x1101000E}, {0x0121, 0x1101000E},
    {0x0101, 0x110107FE},
    {0x0115, 0x01000008}, {0x0130, 0x01000008},
    {0x0116, 0x08000000}, {0x0124, 0x08000000},
    {0x0123, 0x0100000E}, {0x0131, 0x0100000E},
};
// clang-format on

// Added once after the pairs when an action that needs them was written.
constexpr EntrySpec kExtraEntries[] = {{0x09, 0x0100}, {0x00, 0x0101}};

bool masked(uint16_t handle) { return queries::handleKvfsVersion(handle) <= kNewestMaskless; }

// The entries of one pair, appended to out; true when they need the extra entries.
bool genActionEntries(uint16_t handle, uint32_t gesture, uint32_t action, std::vector<KeyActionEntry>& out) {
    const uint8_t k = keyActionTrigger(gesture);
    const bool withMask = masked(handle);
    for (const ActionRow& row : kActionTable) {
        if (row.action != action || (row.onTrigger != kAnyTrigger && row.onTrigger != k)) continue;
        for (uint8_t i = 0; i < row.count; ++i) {
            const EntrySpec& e = row.entries[i];
            out.emplace_back(e.trigger == kK ? k : e.trigger, e.event, withMask);
        }
        return row.setsExtraEntries;
    }
    // No row for this action and trigger code: no entry.
    return false;
}

// ---- decoding ----

// Single-code tests: K has the action when every one of its events is there with K.
struct CodeTest {
    uint16_t events[2];
    uint8_t count;
    uint32_t action;
};
// clang-format off
constexpr CodeTest kCodeTests[] = {
    {{0x0000}, 1, 0x00}, {{0x000A}, 1, 0x01}, {{0x000B}, 1, 0x02}, {{0x0091}, 1, 0x03}, {{0x0090}, 1, 0x05},
    {{0x005A}, 1, 0x06}, {{0x005B}, 1, 0x07}, {{0x0053, 0x0055}, 2, 0x08}, {{0x0092}, 1, 0x0A},
    {{0x0020}, 1, 0xA0}, {{0x0113}, 1, 0xD0}, {{0x0130}, 1, 0xD2}, {{0x0131}, 1, 0xD3},
};

// Group tests: the code gets the action when all the entries are there.
struct GroupTest {
    EntrySpec entries[3];
    uint8_t count;
    uint8_t code;
    uint32_t action;
};
constexpr GroupTest kGroupTests[] = {
    {{{0x0B, 0x0021}, {0x05, 0x0022}, {0x06, 0x0018}}, 3, 0x05, 0xA1},
    {{{0x0F, 0x0021}, {0x0E, 0x0022}}, 2, 0x0E, 0xA1},
    {{{0x03, 0x0104}}, 1, 0x03, 0xA2},
    {{{0x02, 0x0102}}, 1, 0x02, 0xA3},
    {{{0x04, 0x0103}, {0x06, 0x0000}}, 2, 0x05, 0xA4},
    {{{0x0E, 0x0103}}, 1, 0x0E, 0xA4},
    {{{0x0B, 0x0105}, {0x05, 0x0106}, {0x06, 0x0018}}, 3, 0x05, 0xA5},
    {{{0x0F, 0x0105}, {0x0E, 0x0106}}, 2, 0x0E, 0xA5},
    {{{0x04, 0x011A}, {0x00, 0x011B}, {0x06, 0x0000}}, 3, 0x05, 0xA6},
    {{{0x0E, 0x011A}, {0x0F, 0x011B}}, 2, 0x0E, 0xA6},
    {{{0x0B, 0x0120}, {0x05, 0x0121}, {0x06, 0x0018}}, 3, 0x05, 0xA7},
    {{{0x0F, 0x0120}, {0x0E, 0x0121}}, 2, 0x0E, 0xA7},
    {{{0x04, 0x0123}, {0x00, 0x0124}, {0x06, 0x0000}}, 3, 0x05, 0xA8},
    {{{0x0E, 0x0123}, {0x0F, 0x0124}}, 2, 0x0E, 0xA8},
    {{{0x0B, 0x010F}, {0x05, 0x0110}, {0x06, 0x0018}}, 3, 0x05, 0xA9},
    {{{0x0F, 0x010F}, {0x0E, 0x0110}}, 2, 0x0E, 0xA9},
    {{{0x04, 0x0115}, {0x00, 0x0116}}, 2, 0x05, 0xAA},
    {{{0x0E, 0x0115}, {0x0F, 0x0116}}, 2, 0x0E, 0xAA},
};
// clang-format on

// The trigger codes a record is read for, in the order they are tested.
constexpr uint8_t kDecodedCodes[] = {0x01, 0x02, 0x05, 0x03, 0x0E};

bool present(const std::vector<KeyActionEntry>& entries, uint8_t trigger, uint16_t event) {
    for (const KeyActionEntry& e : entries)
        if (e.mTrigger == trigger && e.mEvent == event) return true;
    return false;
}

}  // namespace

KeyActionEntry::KeyActionEntry(uint8_t trigger, uint16_t event, bool withMask)
    : mTrigger(trigger), mEvent(event), mMask(withMask ? eventMask(event) : 0) {}

KeyActionEntry::KeyActionEntry(const std::string& text) {
    const std::vector<uint8_t> b = hexStringToBytes(text);
    if (b.size() < 8) return;
    mTrigger = b[0];
    mByte1 = b[1];
    mEvent = static_cast<uint16_t>(b[2] | b[3] << 8);
    mMask = static_cast<uint32_t>(b[4]) | static_cast<uint32_t>(b[5]) << 8 | static_cast<uint32_t>(b[6]) << 16 |
            static_cast<uint32_t>(b[7]) << 24;
}

std::vector<uint8_t> KeyActionEntry::toBytes() const {
    return {mTrigger,
            mByte1,
            static_cast<uint8_t>(mEvent & 0xFF),
            static_cast<uint8_t>(mEvent >> 8),
            static_cast<uint8_t>(mMask),
            static_cast<uint8_t>(mMask >> 8),
            static_cast<uint8_t>(mMask >> 16),
            static_cast<uint8_t>(mMask >> 24)};
}

std::string KeyActionEntry::toHexText() const { return toPrefixedHex(toBytes()).substr(2); }

uint32_t KeyActionEntry::eventMask(uint16_t event) {
    for (const auto& row : kMaskTable)
        if (row.event == event) return row.mask;
    return 0;
}

uint8_t keyActionTrigger(uint32_t gesture) {
    switch (gesture) {
    case 1: case 2: return 0x01;
    case 3: case 4: return 0x02;
    case 5: case 6: return 0x05;
    case 7: case 8: return 0x03;
    case 9: case 10: return 0x0E;
    default: return 0xFF;
    }
}

std::vector<uint8_t> genKeyActionRecord(uint16_t handle, const KeyActionList& list, KeyActionRecord record,
                                        bool toPartner) {
    // An earbud's own record holds its channel's gestures, its peer record the other's; the
    // agent is on the channel agentChannel names.
    const bool channelZero = readMmiDeviceFields(handle).agentChannel == 0;
    const bool takesOdd = ((record == KeyActionRecord::Own) == !toPartner) == channelZero;
    std::vector<KeyActionEntry> entries;
    bool extra = false;
    for (const KeyActionPair& pair : list)
        if ((pair.first % 2 == 1) == takesOdd) extra = genActionEntries(handle, pair.first, pair.second, entries) || extra;
    if (extra) {
        const bool withMask = masked(handle);
        for (const EntrySpec& e : kExtraEntries) entries.emplace_back(e.trigger, e.event, withMask);
    }
    if (entries.empty()) entries.emplace_back(0x00, 0x0000, false);
    std::vector<uint8_t> bytes;
    for (const KeyActionEntry& e : entries) {
        const std::vector<uint8_t> b = e.toBytes();
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
}

std::vector<KeyActionEntry> parseKeyActionEntries(const std::string& text) {
    std::vector<KeyActionEntry> entries;
    for (size_t at = 0; at + 16 <= text.size(); at += 16) entries.emplace_back(text.substr(at, 16));
    return entries;
}

int32_t keyActionGestureIdOf(uint8_t side, uint32_t trigger, uint8_t agentChannel) {
    const int32_t channel = side == 0 ? (agentChannel != 0 ? 1 : 0) : (agentChannel == 0 ? 1 : 0);
    switch (trigger) {
    case 0x01: return 1 + channel;
    case 0x02: return 3 + channel;
    case 0x04:
    case 0x05: return 5 + channel;
    case 0x03: return 7 + channel;
    case 0x0E: return 9 + channel;
    default: return -1;
    }
}

KeyActionList decodeKeyActionEntries(const std::vector<KeyActionEntry>& entries, uint8_t side, uint8_t agentChannel) {
    std::map<uint32_t, uint32_t> actions;  // by trigger code, ascending
    for (uint8_t k : kDecodedCodes) {
        for (const CodeTest& t : kCodeTests) {
            bool all = true;
            for (uint8_t i = 0; i < t.count; ++i) all = all && present(entries, k, t.events[i]);
            if (all) actions[k] = t.action;
        }
    }
    for (const GroupTest& t : kGroupTests) {
        bool all = true;
        for (uint8_t i = 0; i < t.count; ++i) all = all && present(entries, t.entries[i].trigger, t.entries[i].event);
        if (all) actions[t.code] = t.action;
    }
    for (uint8_t k : kDecodedCodes) actions.emplace(k, kUnknownKeyAction);
    KeyActionList list;
    for (const auto& [code, action] : actions)
        list.emplace_back(static_cast<uint32_t>(keyActionGestureIdOf(side, code, agentChannel)), action);
    return list;
}
