/*
 * Converts between the host's modes and the device's filters by scanning kAncModeTable, and
 * between gains as doubles and as 16-bit hundredths. It also implements the per-handle record that
 * tasks write and host threads read. The records share the one mutex owned by the AncDataMap
 * singleton, and readers get copies, so no reference to guarded data leaves the lock. toNvImage
 * works from such a copy.
 */
#include "mmi/anc_data.h"

#include <cmath>

namespace {

const AncModeRow* rowOfMode(uint32_t mode) {
    for (const AncModeRow& row : kAncModeTable)
        if (row.mode == mode) return &row;
    return nullptr;
}

// Truncated toward zero; 0 where the conversion would be undefined.
int32_t truncatedOrZero(double value) {
    // The lower bound lies one below the 32-bit minimum because truncation moves toward zero:
    // -2147483648.5 still converts to -2147483648.
    if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return 0;
    return static_cast<int32_t>(value);
}

// The product rounded to a double through memory: the 32-bit x87 build would otherwise
// truncate a wider intermediate (-3.9 x 100 to -389).
double roundedToDouble(double value) {
    volatile double stored = value;
    return stored;
}

void pushWord(std::vector<uint8_t>& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
}

}  // namespace

uint32_t ancFilterOfMode(uint32_t mode) {
    const AncModeRow* row = rowOfMode(mode);
    return row ? row->filter : 0;
}

AncGain ancGainOfMode(uint32_t mode) {
    const AncModeRow* row = rowOfMode(mode);
    return row ? row->gain : AncGain::None;
}

uint32_t ancModeOfFilter(uint32_t filter) {
    // Filter 0 and filter 8 both read as mode 0: the first row with the filter wins.
    for (const AncModeRow& row : kAncModeTable)
        if (row.filter == filter) return row.mode;
    return 0;
}

uint16_t ancStoredGain(double gain) {
    // The whole part is cut to 16 bits before scaling, so the product fits 32 bits; the final cast
    // keeps its low 16 bits. 400.0 gives 40000, which is 0x9C40.
    const int16_t whole = static_cast<int16_t>(static_cast<uint16_t>(truncatedOrZero(gain)));
    return static_cast<uint16_t>(static_cast<int32_t>(whole) * 100);
}

uint16_t ancSentGain(double gain) { return static_cast<uint16_t>(truncatedOrZero(roundedToDouble(gain * 100.0))); }

// The division is done on integers before the conversion, which drops the fraction: -150 gives
// -1.0.
double ancGainFromAnswer(int16_t hundredths) { return static_cast<double>(hundredths / 100); }

std::mutex& AncData::storeMutex() { return AncDataMap::getInstance().mutex(); }

void AncData::assignSettings(const AncSettings& settings) {
    std::lock_guard<std::mutex> lock(storeMutex());
    mSettings = settings;
}

AncSettings AncData::settings() const {
    std::lock_guard<std::mutex> lock(storeMutex());
    return mSettings;
}

std::vector<uint8_t> AncData::toNvImage() const {
    // settings() takes the store lock itself, and std::mutex is not recursive, so a caller must
    // not hold that lock here.
    const AncSettings s = settings();
    std::vector<uint8_t> image;
    image.reserve(kAncNvImageSize);
    image.push_back(s.mFilterId != 0 ? 1 : 0);
    image.push_back(static_cast<uint8_t>(s.mFilterId & 0xFF));
    for (size_t i : {size_t{2}, size_t{3}}) image.push_back(i < s.mNvImage.size() ? s.mNvImage[i] : 0);
    // Both gains go in low byte first: 2.7 is stored as 200, bytes C8 00. They fill bytes 4 to 7,
    // and the parameter follows in bytes 8 to 11.
    pushWord(image, ancStoredGain(s.mAncGain));
    pushWord(image, ancStoredGain(s.mPassThruGain));
    for (int shift = 0; shift < 32; shift += 8) image.push_back(static_cast<uint8_t>(s.mAncParam >> shift));
    return image;
}

void AncData::setFeatureCapability(const std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> lock(storeMutex());
    for (size_t i = 0; i < kFeatureCapabilityCount && i < data.size(); ++i) mFeatureCapability[i] = data[i];
}

std::array<uint32_t, kFeatureCapabilityCount> AncData::featureCapability() const {
    std::lock_guard<std::mutex> lock(storeMutex());
    return mFeatureCapability;
}

int32_t AncData::passthroughLevel() const { return static_cast<int32_t>(featureCapability()[1]); }

AncDataMap& AncDataMap::getInstance() {
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static AncDataMap instance;
    return instance;
}
