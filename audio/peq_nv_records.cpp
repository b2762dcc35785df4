/*
 * Converts the custom EQ records between structs and little-endian NV bytes, and works out the
 * keys they are stored under. A band carries its values both as floats and as ready-made byte
 * fields; the writer copies only the byte fields, so both forms must be filled together, as
 * makeBandParam and fromBytes do. The readers stop at the first band or group that is not
 * complete. The subset functions work on plain byte lists, and only mergeSubset touches PeqData.
 */
#include "audio/peq_nv_records.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/le_bytes.h"
#include "audio/peq_data.h"
#include "engine/common_queries.h"
#include "libLinker/common/log_sink_registry.h"

uint16_t peqNvKey(PeqNvKeyPair pair, int32_t kvfsVersion) {
    return queries::nvKeyByKvfs(kvfsVersion, pair.older, pair.newer);
}

// The upper bound is exclusive: 101 + 4 = 105 is the first id rejected.
bool isCustomCategory(int32_t categoryId) {
    return categoryId >= kFirstCustomCategory && categoryId < kFirstCustomCategory + kCustomSlotCount;
}

// Category 102 is slot 1, so a base of 0xE410 gives 0xE410 + 28 + 1 = 0xE42D.
uint16_t customCoefNvKey(uint16_t peqNvKeyBase, int32_t categoryId) {
    return static_cast<uint16_t>(peqNvKeyBase + kCustomCoefKeyOffset + (categoryId - kFirstCustomCategory));
}

uint16_t uiDataNvKey(int32_t categoryId) {
    return static_cast<uint16_t>(kUiDataNvKeyBase + (categoryId - kFirstCustomCategory));
}

uint16_t uiExtDataNvKey(int32_t categoryId) {
    return static_cast<uint16_t>(kUiExtDataNvKeyBase + (categoryId - kFirstCustomCategory));
}

namespace {

// Casting NaN or a double outside the int32_t range is undefined behaviour, so those inputs are
// settled before the cast.
int32_t truncateSaturated(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    // The bound lies one below the minimum because truncation drops the fraction first:
    // -2147483648.5 still casts to -2147483648.
    if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Round through memory: the 32-bit x87 build may otherwise truncate a wider intermediate,
// and the stored fields must be the same on every build.
float f32(float value) {
    volatile float stored = value;
    return stored;
}
double f64(double value) {
    volatile double stored = value;
    return stored;
}

// The field holds value x 100 computed in f32.
std::array<uint8_t, 4> hundredthsBytes(float value) {
    // The product is rounded to float before truncation, unlike in hundredths(), which works in
    // double. 0.29f x 100 rounds up to 29.0f and gives 29, while hundredths(0.29f) gives 28.
    const int32_t scaled = truncateSaturated(f32(value * 100.0f));
    std::array<uint8_t, 4> out{};
    // Negative values keep their two's complement bits: a gain of -1.5 becomes -150 and is stored
    // as 6A FF FF FF.
    le::store32(out.data(), static_cast<uint32_t>(scaled));
    return out;
}

float fromHundredths(const uint8_t* at) {
    // The cast back to int32_t restores the sign before the division; without it a stored -150
    // would read as about 42.9 million.
    return static_cast<float>(static_cast<int32_t>(le::load32(at))) / 100.0f;
}

void appendBand(std::vector<uint8_t>& out, const PeqBandParam& band) {
    out.push_back(band.enabled);
    out.push_back(band.filterType);
    // This order must match the offsets 2, 6, 10 and 14 in fromBytes.
    for (const auto* field : {&band.frequencyBytes, &band.gainBytes, &band.bandwidthBytes, &band.qBytes})
        out.insert(out.end(), field->begin(), field->end());
}

}  // namespace

int32_t hundredths(double value) { return truncateSaturated(f64(value * 100.0)); }

// Bandwidth comes before gain in the parameters, but after it in the stored bytes.
PeqBandParam PeqBandParam::makeBandParam(uint8_t enabled, float frequency, float bandwidth, float gain) {
    PeqBandParam band;
    band.enabled = enabled;
    band.filterType = 2;
    band.frequency = frequency;
    band.bandwidth = bandwidth;
    band.gain = gain;
    // A frequency of 1000 with a bandwidth of 500 gives 2.0, stored as 200. Dividing by zero would
    // give an infinity for a positive frequency, which truncateSaturated would store as the
    // largest int32_t.
    band.q = bandwidth == 0.0f ? 0.0f : f32(frequency / bandwidth);
    band.frequencyBytes = hundredthsBytes(band.frequency);
    band.gainBytes = hundredthsBytes(band.gain);
    band.bandwidthBytes = hundredthsBytes(band.bandwidth);
    band.qBytes = hundredthsBytes(band.q);
    return band;
}

PeqBandParam PeqBandParam::fromBytes(const std::array<uint8_t, kPeqBandBytes>& in) {
    PeqBandParam band;
    band.enabled = in[0];
    band.filterType = in[1];
    // The raw bytes are kept next to the floats, so a band that is read and written again comes
    // out byte for byte the same. Rebuilding them from the floats could change a value through
    // rounding and truncation.
    std::memcpy(band.frequencyBytes.data(), &in[2], 4);
    std::memcpy(band.gainBytes.data(), &in[6], 4);
    std::memcpy(band.bandwidthBytes.data(), &in[10], 4);
    std::memcpy(band.qBytes.data(), &in[14], 4);
    band.frequency = fromHundredths(&in[2]);
    band.gain = fromHundredths(&in[6]);
    band.bandwidth = fromHundredths(&in[10]);
    band.q = fromHundredths(&in[14]);
    return band;
}

std::vector<uint8_t> uiDataToBytes(PeqUiData& ui) {
    // Exactly four bytes are needed here, because uiDataFromBytes expects the first band at offset
    // 5.
    if (ui.bytes.size() != 4) ui.bytes.assign(4, 0);
    std::vector<uint8_t> out;
    out.reserve(5 + kPeqBandBytes * ui.bands.size());
    out.push_back(ui.flag);
    out.insert(out.end(), ui.bytes.begin(), ui.bytes.end());
    for (const PeqBandParam& band : ui.bands) appendBand(out, band);
    return out;
}

PeqUiData uiDataFromBytes(const std::vector<uint8_t>& data) {
    PeqUiData ui;
    ui.masterGain = -1.0;
    if (!data.empty()) ui.flag = data[0];
    // Both ends are clamped to the record: three input bytes leave two in ui.bytes, and an empty
    // record leaves none, with the flag at its default of 1.
    ui.bytes.assign(data.begin() + std::min<size_t>(1, data.size()), data.begin() + std::min<size_t>(5, data.size()));
    // 41 bytes hold 5 + 2 x 18, so two bands are read; 40 bytes give only one.
    for (size_t at = 5; at + kPeqBandBytes <= data.size(); at += kPeqBandBytes) {
        std::array<uint8_t, kPeqBandBytes> band;
        std::memcpy(band.data(), &data[at], kPeqBandBytes);
        ui.bands.push_back(PeqBandParam::fromBytes(band));
    }
    return ui;
}

std::vector<uint8_t> uiExtToBytes(const PeqUiExtRecord& ext) {
    std::vector<uint8_t> out(kPeqUiExtBytes, 0);
    le::store32(&out[0], static_cast<uint32_t>(ext.categoryId));
    le::store32(&out[4], ext.indexWord);
    le::store32(&out[8], ext.sampleRate);
    le::store16(&out[12], ext.bandCount);
    // The fields are packed without padding: the two-byte band count at 12 puts the gain at 14,
    // and its four bytes end the record at 18.
    le::store32(&out[14], static_cast<uint32_t>(ext.masterGainX100));
    return out;
}

std::vector<PeqSubsetGroup> wholeSubsetGroups(const std::vector<uint8_t>& list, size_t count) {
    std::vector<PeqSubsetGroup> groups;
    size_t at = 2;
    while (groups.size() < count && at + 2 <= list.size()) {
        const size_t items = le::load16(&list[at]);
        // The loop condition ensures at + 2 <= size, so the subtraction cannot wrap. With 4 bytes
        // left after the item count, one item fits and two do not.
        if (items * 4 > list.size() - at - 2) break;
        PeqSubsetGroup group;
        for (size_t i = 0; i < items; ++i) group.itemKeys.push_back(le::load16(&list[at + 2 + 4 * i + 2]));
        groups.push_back(std::move(group));
        at += 2 + 4 * items;
    }
    return groups;
}

std::vector<uint8_t> defaultSubsetList(const std::vector<uint8_t>& coefNvKey) {
    if (coefNvKey.size() != 2) return {0x00, 0x00};
    // One group of one item with item word 0: key bytes 2C E4 give 01 00 01 00 00 00 2C E4.
    return {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, coefNvKey[0], coefNvKey[1]};
}

PeqSubsetMerge mergeSubsetList(const std::vector<uint8_t>& list, const std::vector<uint8_t>& coefNvKey) {
    PeqSubsetMerge merge{list, {}};
    // A key that is not two bytes cannot make a group; the list goes back as it is.
    bool existing = coefNvKey.size() != 2;
    if (!existing) {
        const uint16_t key = le::load16(coefNvKey.data());
        const size_t count = list.size() < 2 ? 0 : le::load16(list.data());
        for (const PeqSubsetGroup& group : wholeSubsetGroups(list, count))
            for (uint16_t itemKey : group.itemKeys) existing = existing || itemKey == key;
    }
    if (existing) {
        merge.steps.push_back("target subset existing: " + toHexString(coefNvKey));
        return merge;
    }
    merge.steps.push_back("append target subset to write back");
    if (merge.list.size() < 2) merge.list.assign(2, 0);
    // The count is read as a signed 16-bit number, so the logged total is signed too; a stored 2
    // becomes 3, written as 03 00.
    const int32_t sets = static_cast<int16_t>(le::load16(merge.list.data())) + 1;
    merge.steps.push_back("number of sets: " + std::to_string(sets));
    le::store16(merge.list.data(), static_cast<uint16_t>(sets));
    merge.list.insert(merge.list.end(), {0x01, 0x00, 0x00, 0x00, coefNvKey[0], coefNvKey[1]});
    return merge;
}

std::vector<uint8_t> mergeSubset(PeqData& data, const std::string& tag) {
    std::vector<std::string> steps;
    std::vector<uint8_t> merged =
        data.updateSubsetData([&steps](const std::vector<uint8_t>& list, const std::vector<uint8_t>& coefNvKey) {
            PeqSubsetMerge merge = mergeSubsetList(list, coefNvKey);
            steps = std::move(merge.steps);
            // merge.list is a member, not a local variable, so without std::move it would be
            // copied on return.
            return std::move(merge.list);
        });
    // The callback only hands its log lines out through steps; logging waits until
    // updateSubsetData has returned, so no log call runs inside the update.
    for (const std::string& step : steps) LogSinkRegistry::logStep(static_cast<int>(data.mHandle), tag, step);
    return merged;
}
