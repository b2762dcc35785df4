#pragma once
// The forms a custom EQ passes through: the host's EQ record, the parameter set kept per
// device, the UI data coefficient generation works from, and the coefficient bytes sent to
// the device.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "audio/peq_nv_records.h"
#include "engine/api_record.h"

inline constexpr size_t kEqPayloadBandSlots = 10;

// One band slot of the host's EQ record, 32 bytes.
struct EqPayloadBand {
    uint32_t type = 0;
    uint32_t reserved = 0;
    double gain = 0;
    double frequency = 0;
    double q = 0;
};

// The host's EQ record, 360 bytes. Index 0xFFFFFFFF: no payload, only a stored EQ is chosen.
struct EqPayload {
    uint32_t index = 0;
    int32_t bandCount = 0;
    uint32_t sampleRate = 0;
    uint32_t reserved = 0;
    double valueA = 0;
    double masterGain = 0;
    double valueB = 0;
    EqPayloadBand bands[kEqPayloadBandSlots];
};
static_assert(sizeof(EqPayloadBand) == 32 && sizeof(EqPayload) == kApiEqPayloadBlockSize, "EQ record layout");

struct EqBand {
    uint32_t filterType = 0;
    float gain = 0;
    float frequency = 0;
    float q = 0;
};
static_assert(sizeof(EqBand) == 16, "EQ band layout");

// The defaults are those of a preset's record.
struct EqParams {
    uint32_t index = 0xFFFFFFFF;
    float valueA = 0;
    uint32_t sampleRate = 44100;
    float masterGain = 0;
    float valueB = 0;
    float bandCount = 0;
    std::vector<EqBand> bands;
};

// One coefficient set: the rate key, the number of 16-bit coefficients and their bytes, each
// low byte first, in the coefficient library's order.
struct PeqCoefParam {
    uint16_t rateKey = 0;
    uint16_t count = 0;
    std::vector<uint8_t> coefficients;
};
using PeqCoefMap = std::map<int32_t, PeqCoefParam>;

// The record as an API record carries it: 360 bytes, member by member, the gaps zero.
std::vector<uint8_t> eqPayloadToBlock(const EqPayload& payload);
// Back from such a block; false, and payload untouched, for a block of any other size.
bool eqPayloadFromBlock(const std::vector<uint8_t>& block, EqPayload& payload);

// Reads at most the record's ten slots, whatever its band count says.
EqParams eqPayloadToParams(const EqPayload& payload);
// The bands within the band count enabled, the others and the padding up to ten disabled.
PeqUiData eqParamsToUiData(const EqParams& params);
// The enabled bands only; sampling rate 44100.
EqParams uiDataToEqParams(const PeqUiData& ui);
// u16 set count, 00 00, then each set's key, count and coefficients in ascending key order.
std::vector<uint8_t> coefParamsToBytes(const PeqCoefMap& sets);
