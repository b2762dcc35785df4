#pragma once
// The custom EQ as the device keeps it in NV storage: the band record, the byte forms of the
// UI data, the extended UI data and the subset list, and the keys they live under. Every
// multi-byte integer of these records is little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PeqData;

// Keys that the older (KVFS version up to 100) and the newer numbering place differently.
struct PeqNvKeyPair {
    uint16_t older;
    uint16_t newer;
};
inline constexpr PeqNvKeyPair kAudioPathNvKey{0xF233, 0xE401};
inline constexpr PeqNvKeyPair kAudioGroupBaseNvKey{0xF234, 0xE402};
inline constexpr PeqNvKeyPair kPeqNvKeyBase{0xF260, 0xE410};
uint16_t peqNvKey(PeqNvKeyPair pair, int32_t kvfsVersion);

// Custom EQs: categories 101 to 104 in slots 0 to 3. Their coefficient records lie 28 keys
// above the PEQ NV key base (0xF27C, 0xE42C for slot 0); UI and extended UI data keep one
// numbering.
inline constexpr int32_t kFirstCustomCategory = 101;
inline constexpr int32_t kCustomSlotCount = 4;
inline constexpr uint16_t kCustomCoefKeyOffset = 28;
inline constexpr uint16_t kUiDataNvKeyBase = 0xEF00;
inline constexpr uint16_t kUiExtDataNvKeyBase = 0xEF10;

bool isCustomCategory(int32_t categoryId);
// For a custom category; the key arithmetic wraps in 16 bits like the device's.
uint16_t customCoefNvKey(uint16_t peqNvKeyBase, int32_t categoryId);
uint16_t uiDataNvKey(int32_t categoryId);
uint16_t uiExtDataNvKey(int32_t categoryId);

// value x 100 truncated toward zero; products beyond i32 saturate and NaN gives 0.
int32_t hundredths(double value);

inline constexpr size_t kPeqBandBytes = 18;

// One parametric band. The byte fields always hold the values x 100 (as f32, then
// hundredths), little-endian.
struct PeqBandParam {
    uint8_t enabled = 0;  // 1: the band is in use; any other value is skipped
    uint8_t filterType = 0;
    std::array<uint8_t, 4> frequencyBytes{};
    std::array<uint8_t, 4> gainBytes{};
    std::array<uint8_t, 4> bandwidthBytes{};
    std::array<uint8_t, 4> qBytes{};
    float frequency = 0;
    float gain = 0;
    float bandwidth = 0;
    float q = 0;

    // Filter type 2; Q = frequency / bandwidth, 0 for a zero bandwidth.
    static PeqBandParam makeBandParam(uint8_t enabled, float frequency, float bandwidth, float gain);
    // The 18-byte NV form: enabled, filter type, then frequency, gain, bandwidth and Q x 100.
    static PeqBandParam fromBytes(const std::array<uint8_t, kPeqBandBytes>& band);
};

// The UI data of a custom EQ: what coefficient generation works from and what is saved.
struct PeqUiData {
    double masterGain = -1.0;
    uint8_t flag = 1;
    std::vector<uint8_t> bytes;  // four bytes in the NV form
    std::vector<PeqBandParam> bands;
};

// NV form: the flag, the four bytes, then every band's 18 bytes. A byte field of any other
// length is replaced by four zero bytes in ui itself.
std::vector<uint8_t> uiDataToBytes(PeqUiData& ui);
// Master gain -1.0; only whole 18-byte bands are read, a shorter tail is dropped.
PeqUiData uiDataFromBytes(const std::vector<uint8_t>& data);

// The extended UI data of a save; the defaults are those of a save not yet set up.
struct PeqUiExtRecord {
    int32_t categoryId = -1;
    uint32_t indexWord = 0xFFFFFFFF;
    uint32_t sampleRate = 0xFFFFFFFF;
    uint16_t bandCount = 0xFFFF;
    int32_t masterGainX100 = -1;
};
inline constexpr size_t kPeqUiExtBytes = 18;
std::vector<uint8_t> uiExtToBytes(const PeqUiExtRecord& ext);

// Subset list, NV form: u16 group count, then the groups, each a u16 item count m and m
// items of {u16 item word, u16 NV key}. A group's key is its first item's.
struct PeqSubsetGroup {
    std::vector<uint16_t> itemKeys;
};
// The first `count` groups, stopping at the first that does not lie whole within the list.
std::vector<PeqSubsetGroup> wholeSubsetGroups(const std::vector<uint8_t>& list, size_t count);

// What the subset read takes when the device has no list: the one group of the staged
// coefficient key, or no group at all while no two-byte key is staged.
std::vector<uint8_t> defaultSubsetList(const std::vector<uint8_t>& coefNvKey);

// The list with the group of coefNvKey appended unless one of its groups already holds that
// key; steps are the log lines of the merge, in order.
struct PeqSubsetMerge {
    std::vector<uint8_t> list;
    std::vector<std::string> steps;
};
PeqSubsetMerge mergeSubsetList(const std::vector<uint8_t>& list, const std::vector<uint8_t>& coefNvKey);

// Merges the staged coefficient key into the record's subset list, stores and returns the
// result; the steps go out under tag after the record is released.
std::vector<uint8_t> mergeSubset(PeqData& data, const std::string& tag);
