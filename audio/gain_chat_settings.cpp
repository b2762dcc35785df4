/*
 * Holds the process's one game/chat balance record and converts it between the host's view and the
 * device's bytes. Host writes change three words and leave the others as last read from a device,
 * so nvBytes sends those back unchanged. Range checking is a separate call, which setHostWords
 * does not make.
 */
#include "audio/gain_chat_settings.h"

#include <algorithm>
#include <cstring>

#include "engine/le_bytes.h"

namespace {
constexpr int32_t kThresholdLimit = 9600;

// Both ends count as valid: 9600 passes, 9601 does not.
bool inRange(int32_t threshold) { return threshold >= -kThresholdLimit && threshold <= kThresholdLimit; }
}  // namespace

const char* gameChatBalanceRangeError(const GameChatBalanceSettings& settings) {
    if (!inRange(settings.effective_threshold)) return "effective_threshold is out of range";
    if (!inRange(settings.failure_threshold)) return "failure_threshold is out of range";
    return nullptr;
}

GainChatSettingsStore& GainChatSettingsStore::instance() {
    static GainChatSettingsStore store;
    return store;
}

GainChatSettings GainChatSettingsStore::record() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRecord;
}

GameChatBalanceSettings GainChatSettingsStore::hostWords() const {
    std::lock_guard<std::mutex> lock(mMutex);
    GameChatBalanceSettings settings;
    settings.word = mRecord.words[0];
    settings.effective_threshold = static_cast<int32_t>(mRecord.words[1]);
    settings.failure_threshold = static_cast<int32_t>(mRecord.words[3]);
    return settings;
}

void GainChatSettingsStore::setHostWords(const GameChatBalanceSettings& settings) {
    std::lock_guard<std::mutex> lock(mMutex);
    mRecord.words[0] = settings.word;
    mRecord.words[1] = static_cast<uint32_t>(settings.effective_threshold);
    mRecord.words[3] = static_cast<uint32_t>(settings.failure_threshold);
}

bool GainChatSettingsStore::takeNvValue(const std::vector<uint8_t>& value) {
    // Tested first because the subtraction below is unsigned and would wrap for a shorter value.
    if (value.size() < kGainChatWordBytes) return false;
    // A 40-byte value supplies 8 block bytes; one of 120 bytes is cut to 96 and supplies 64.
    const size_t blockBytes = std::min(value.size(), kGainChatSettingsBytes) - kGainChatWordBytes;
    std::lock_guard<std::mutex> lock(mMutex);
    for (size_t i = 0; i < 8; ++i) mRecord.words[i] = le::load32(&value[4 * i]);
    // A short value leaves the rest of the block as it was.
    std::memcpy(mRecord.block, value.data() + kGainChatWordBytes, blockBytes);
    return true;
}

std::vector<uint8_t> GainChatSettingsStore::nvBytes() const {
    // record() takes the lock itself, so it must not be held here; the bytes are then built from
    // one consistent copy.
    const GainChatSettings copy = record();
    std::vector<uint8_t> bytes(kGainChatSettingsBytes);
    for (size_t i = 0; i < 8; ++i) le::store32(&bytes[4 * i], copy.words[i]);
    std::memcpy(&bytes[kGainChatWordBytes], copy.block, sizeof copy.block);
    return bytes;
}

void GainChatSettingsStore::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mRecord = GainChatSettings{};
}
