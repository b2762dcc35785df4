#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "mmi/handle_records.h"

// Noise cancellation as the library keeps it per device handle: the setting last read from or
// sent to the device, the image of NV key 0xE1E0 last read, and the device's audio feature
// capabilities.

constexpr uint16_t kAncNvKey = 0xE1E0;
constexpr size_t kAncNvImageSize = 12;
constexpr size_t kFeatureCapabilityCount = 8;

// Which gain a mode uses.
enum class AncGain : uint8_t { None, Anc, PassThru };

// The host's modes 0-13 and the device's filters 0-14.
struct AncModeRow {
    uint32_t mode;
    uint32_t filter;
    AncGain gain;
};

// clang-format off
inline constexpr AncModeRow kAncModeTable[] = {
    {0, 0, AncGain::None},      {1, 1, AncGain::Anc},       {2, 2, AncGain::Anc},       {3, 3, AncGain::Anc},
    {4, 9, AncGain::PassThru},  {5, 10, AncGain::PassThru}, {6, 11, AncGain::PassThru}, {7, 4, AncGain::Anc},
    {8, 5, AncGain::PassThru},  {9, 6, AncGain::PassThru},  {10, 7, AncGain::PassThru}, {11, 12, AncGain::PassThru},
    {12, 13, AncGain::PassThru}, {13, 14, AncGain::PassThru},
};
// clang-format on

// A mode above 13 is off (filter 0, no gain); filter 8 and filters above 14 read as mode 0.
uint32_t ancFilterOfMode(uint32_t mode);
AncGain ancGainOfMode(uint32_t mode);
uint32_t ancModeOfFilter(uint32_t filter);

// Gains travel as hundredths in 16 bits. A gain that is not a number, or whose integer does
// not fit 32 bits, converts as 0.
// Stored in the image: the whole part only, times 100 (2.7 -> 200, -1.5 -> -100).
uint16_t ancStoredGain(double gain);
// Sent in the passthrough-gain command: the hundredths (2.7 -> 270).
uint16_t ancSentGain(double gain);
// Read from an answer: hundredths, rounded toward zero to whole units (1234 -> 12.0).
double ancGainFromAnswer(int16_t hundredths);

// The settings part, replaced as a whole.
struct AncSettings {
    uint32_t mAncMode = 0;
    double mGain = 0.0;  // the gain of the current mode
    uint32_t mAncParam = 0;
    double mAncGain = 0.0;
    double mPassThruGain = 0.0;
    uint32_t mFilterId = 0;
    std::vector<uint8_t> mNvImage;  // the bytes last read from 0xE1E0
};

// One handle's record. Tasks write it on the receive thread while host threads copy it out:
// every access takes the store's one lock, which is a leaf (nothing is called under it).
class AncData {
public:
    AncData() = default;

    void assignSettings(const AncSettings& settings);
    AncSettings settings() const;
    // A read-modify-write of the settings in one step; change only touches the fields.
    template <class Change>
    void updateSettings(Change change) {
        std::lock_guard<std::mutex> lock(storeMutex());
        change(mSettings);
    }
    // The 12 bytes of NV key 0xE1E0 for the current settings; bytes 2 and 3 come from the image
    // last read, 0 where it is shorter.
    std::vector<uint8_t> toNvImage() const;

    // The first eight bytes of a capability answer go to elements 0-7; the others keep theirs.
    void setFeatureCapability(const std::vector<uint8_t>& data);
    std::array<uint32_t, kFeatureCapabilityCount> featureCapability() const;
    // Element 1, compared as a signed number.
    int32_t passthroughLevel() const;

private:
    static std::mutex& storeMutex();

    AncSettings mSettings;
    std::array<uint32_t, kFeatureCapabilityCount> mFeatureCapability = {1, 1, 0, 0, 0, 0, 1, 1};
};

class AncDataMap {
public:
    static AncDataMap& getInstance();
    // The record of the handle, made with the defaults on first use; empty for 0xFFFFFFFF.
    std::shared_ptr<AncData> getAncData(uint32_t handle) { return mRecords.find(handle); }
    std::mutex& mutex() const { return mRecords.mutex(); }

    AncDataMap(const AncDataMap&) = delete;
    AncDataMap& operator=(const AncDataMap&) = delete;

private:
    AncDataMap() = default;
    HandleRecords<AncData> mRecords;
};
