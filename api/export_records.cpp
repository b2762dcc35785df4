#include "api/export_records.h"

#include <cstddef>

AncSettingsRecord toAncSettingsRecord(const DzAncSettings& settings) {
    AncSettingsRecord record;
    record.mAncMode = settings.word1;
    record.mAncParam = settings.word2;
    record.mAncGain = settings.gain1;
    record.mPassThruGain = settings.gain2;
    return record;
}

GestureSettingsRecord toGestureSettingsRecord(const DzGestureSettings& settings) {
    GestureSettingsRecord record;
    record.side = static_cast<int32_t>(settings.words[0]);
    for (size_t i = 0; i < 10; ++i) record.actions[i] = static_cast<int32_t>(settings.words[i + 1]);
    return record;
}

EqPayload toEqPayload(const DzEqPayload& in) {
    EqPayload out;
    out.index = in.index;
    out.bandCount = in.band_count;
    out.sampleRate = in.sample_rate;
    out.valueA = in.value_a;
    out.masterGain = in.master_gain;
    out.valueB = in.value_b;
    for (size_t i = 0; i < kEqPayloadBandSlots; ++i) {
        out.bands[i].type = in.bands[i].type;
        out.bands[i].gain = in.bands[i].gain;
        out.bands[i].frequency = in.bands[i].frequency;
        out.bands[i].q = in.bands[i].q;
    }
    return out;
}
