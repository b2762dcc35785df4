/*
 * Converts a custom EQ between its forms. A host record is packed into a 360-byte block and read
 * back, then narrowed to the float parameter set, from which the UI data is made; UI data can also
 * be turned back into parameters. Coefficient sets are flattened into one byte string. The
 * functions share no state, and the block writer and reader must keep the same offsets.
 */
#include "audio/eq_records.h"

#include <algorithm>
#include <cstring>

#include "engine/le_bytes.h"

namespace {

// Ten bands of 32 bytes after the 40-byte head make 360 bytes. Band 1 starts at 72, with its gain
// at 80.
constexpr size_t kBandsOffset = 40;
constexpr size_t kBandBytes = 32;

// memcpy allows any address, aligned or not, and copies the double in the machine's own byte
// order, unlike the le:: helpers.
void putF64(uint8_t* at, double value) { std::memcpy(at, &value, sizeof value); }
double getF64(const uint8_t* at) {
    double value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

std::vector<uint8_t> eqPayloadToBlock(const EqPayload& payload) {
    // Zero-filling covers the gaps that are never written: bytes 12-15 of the head and bytes 4-7
    // of each band.
    std::vector<uint8_t> block(sizeof(EqPayload), 0);
    uint8_t* at = block.data();
    le::store32(at, payload.index);
    le::store32(at + 4, static_cast<uint32_t>(payload.bandCount));
    le::store32(at + 8, payload.sampleRate);
    putF64(at + 16, payload.valueA);
    putF64(at + 24, payload.masterGain);
    putF64(at + 32, payload.valueB);
    for (size_t i = 0; i < kEqPayloadBandSlots; ++i) {
        uint8_t* band = at + kBandsOffset + kBandBytes * i;
        le::store32(band, payload.bands[i].type);
        putF64(band + 8, payload.bands[i].gain);
        putF64(band + 16, payload.bands[i].frequency);
        putF64(band + 24, payload.bands[i].q);
    }
    return block;
}

bool eqPayloadFromBlock(const std::vector<uint8_t>& block, EqPayload& payload) {
    // The exact size keeps every read below inside the block; the last, the q of band 9, covers
    // bytes 352-359.
    if (block.size() != sizeof(EqPayload)) return false;
    const uint8_t* at = block.data();
    EqPayload read;
    read.index = le::load32(at);
    read.bandCount = static_cast<int32_t>(le::load32(at + 4));
    read.sampleRate = le::load32(at + 8);
    read.valueA = getF64(at + 16);
    read.masterGain = getF64(at + 24);
    read.valueB = getF64(at + 32);
    for (size_t i = 0; i < kEqPayloadBandSlots; ++i) {
        const uint8_t* band = at + kBandsOffset + kBandBytes * i;
        read.bands[i].type = le::load32(band);
        read.bands[i].gain = getF64(band + 8);
        read.bands[i].frequency = getF64(band + 16);
        read.bands[i].q = getF64(band + 24);
    }
    payload = read;
    return true;
}

EqParams eqPayloadToParams(const EqPayload& payload) {
    EqParams params;
    params.index = payload.index;
    params.sampleRate = payload.sampleRate;
    params.valueA = static_cast<float>(payload.valueA);
    params.masterGain = static_cast<float>(payload.masterGain);
    params.valueB = static_cast<float>(payload.valueB);
    // The count is kept as the host gave it, even when fewer bands are copied: a count of 12 stays
    // 12.0 beside ten bands, and a negative count copies none.
    params.bandCount = static_cast<float>(payload.bandCount);
    const int32_t bands = std::min<int32_t>(payload.bandCount, static_cast<int32_t>(kEqPayloadBandSlots));
    for (int32_t i = 0; i < bands; ++i) {
        const EqPayloadBand& slot = payload.bands[i];
        params.bands.push_back(EqBand{slot.type, static_cast<float>(slot.gain), static_cast<float>(slot.frequency),
                                      static_cast<float>(slot.q)});
    }
    return params;
}

// A band's position decides whether it is enabled: with three bands and a bandCount of 2, bands 0
// and 1 are enabled and band 2 becomes a zeroed, disabled one. Padding only adds bands, so a list
// longer than ten keeps its length.
PeqUiData eqParamsToUiData(const EqParams& params) {
    PeqUiData ui;
    ui.masterGain = static_cast<double>(params.masterGain);
    ui.flag = 1;
    for (size_t i = 0; i < params.bands.size(); ++i) {
        // Bandwidth is frequency over Q, so 1000 Hz with a Q of 2 gives 500; a Q of 0 gives 0
        // instead of a division by zero.
        const EqBand& band = params.bands[i];
        // A NaN Q is not 0 and gives a NaN bandwidth.
        const float bandwidth = band.q != 0.0f ? band.frequency / band.q : 0.0f;
        ui.bands.push_back(params.bandCount > static_cast<float>(i)
                               ? PeqBandParam::makeBandParam(1, band.frequency, bandwidth, band.gain)
                               : PeqBandParam::makeBandParam(0, 0, 0, 0));
    }
    while (ui.bands.size() < kEqPayloadBandSlots) ui.bands.push_back(PeqBandParam::makeBandParam(0, 0, 0, 0));
    return ui;
}

// Disabled bands are dropped and the rest close up: with only bands 0 and 2 enabled, they become 0
// and 1 and the count is 2. The original positions are lost.
EqParams uiDataToEqParams(const PeqUiData& ui) {
    EqParams params;
    for (const PeqBandParam& band : ui.bands) {
        if (band.enabled != 1) continue;
        params.bands.push_back(EqBand{band.filterType, band.gain, band.frequency, band.q});
    }
    params.bandCount = static_cast<float>(params.bands.size());
    return params;
}

std::vector<uint8_t> coefParamsToBytes(const PeqCoefMap& sets) {
    std::vector<uint8_t> out(4, 0);
    le::store16(out.data(), static_cast<uint16_t>(sets.size()));
    // The map key sets only the order; the key written is the set's rateKey. The count is written
    // as stored, so coefficients must hold twice that many bytes for a reader to find the next
    // set. One set with count 2 takes 4 + 4 + 4 = 12 bytes.
    for (const auto& entry : sets) {
        const PeqCoefParam& set = entry.second;
        uint8_t head[4];
        le::store16(head, set.rateKey);
        le::store16(head + 2, set.count);
        out.insert(out.end(), head, head + 4);
        out.insert(out.end(), set.coefficients.begin(), set.coefficients.end());
    }
    return out;
}
