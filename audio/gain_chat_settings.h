#pragma once
// The game/chat balance settings: one 96-byte record for the whole process (NV id 0xF50C on
// the device), read from and written to whichever device asked last.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

constexpr uint16_t kGainChatSettingsNvKey = 0xF50C;
constexpr size_t kGainChatSettingsBytes = 96;
constexpr size_t kGainChatWordBytes = 32;

// Little-endian words on the device; words 1 and 3 are the host's signed thresholds.
struct GainChatSettings {
    uint32_t words[8];
    uint8_t block[64];
};
static_assert(sizeof(GainChatSettings) == kGainChatSettingsBytes, "the record goes to the device as 96 bytes");

// What the host sees of it: words 0, 1 and 3.
struct GameChatBalanceSettings {
    uint32_t word = 0;
    int32_t effective_threshold = 0;
    int32_t failure_threshold = 0;
};

// The refusal of a host record, or nullptr when both thresholds lie within -9600..9600; the
// effective threshold is tested first.
const char* gameChatBalanceRangeError(const GameChatBalanceSettings& settings);

// The record is written on the receive thread and by host threads: every access copies under
// the store's lock.
class GainChatSettingsStore {
public:
    static GainChatSettingsStore& instance();

    GainChatSettings record() const;
    GameChatBalanceSettings hostWords() const;
    void setHostWords(const GameChatBalanceSettings& settings);
    // The NV value read from a device: eight words from bytes 0-31, the block from bytes 32 on,
    // as many as there are (up to 64). False, and the record untouched, under 32 bytes.
    bool takeNvValue(const std::vector<uint8_t>& value);
    // The record's NV form: the eight words little-endian, then the block.
    std::vector<uint8_t> nvBytes() const;
    // Back to all zero, as at start.
    void clear();

    GainChatSettingsStore(const GainChatSettingsStore&) = delete;
    GainChatSettingsStore& operator=(const GainChatSettingsStore&) = delete;

private:
    GainChatSettingsStore() = default;

    mutable std::mutex mMutex;
    GainChatSettings mRecord{};
};
