// The EQ exports: the three requests of the PEQ control, the fetches of stored EQ entries and
// the extra parameters, which work on the handle's EQ record and never touch the device.
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "api/export_records.h"
#include "audio/eq_records.h"
#include "audio/peq_data.h"
#include "engine/api_record.h"

static_assert(sizeof(DzEqPayload) == sizeof(EqPayload), "EQ record layout");

namespace {

using exports::guarded;
using exports::guardedVoid;
using exports::withDevice;

constexpr int32_t kLastPreset = 100;
constexpr uint32_t kUnusedBandType = 2;

// Fills the host's record field by field: its reserved words keep what the caller had, and so
// does the band area of a preset.
void fillResult(const EqSettingRecord& record, uint32_t number, DzEqSettingsResult& out) {
    const EqParams& p = record.params;
    const int32_t bandCount = apiParamToI32(static_cast<double>(p.bandCount));
    out.category_id = static_cast<uint32_t>(record.categoryId);
    out.in_use = static_cast<uint32_t>(record.running);
    out.number = number;
    out.band_count = bandCount;
    out.sample_rate = p.sampleRate;
    out.value_a = p.valueA;
    out.master_gain = p.masterGain;
    out.value_b = p.valueB;
    if (record.categoryId <= kLastPreset) return;
    for (size_t i = 0; i < kEqPayloadBandSlots; ++i) {
        DzEqBand& slot = out.bands[i];
        // The band count and the band list are kept apart: a slot takes a band only where both have one.
        if (static_cast<int64_t>(i) < bandCount && i < p.bands.size()) {
            slot.type = p.bands[i].filterType;
            slot.gain = p.bands[i].gain;
            slot.frequency = p.bands[i].frequency;
            slot.q = p.bands[i].q;
        } else {
            slot.type = kUnusedBandType;
            slot.gain = slot.frequency = slot.q = 0.0;
        }
    }
}

std::shared_ptr<PeqData> eqRecordOf(uint16_t handle) { return PeqDataMap::getInstance().getPeqData(handle); }

}  // namespace

void GetAllEQSettingsEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getAllEQSettings(); });
}

void GetRunningEQSettingEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getRunningEQSetting(); });
}

void SetEQSettingEx(uint16_t handle, int32_t eq_categoryId, DzEqPayload payload, uint8_t eq_saveOrNot) {
    withDevice(__func__, handle,
               [&](DazaruBaseDevice& d) { d.setEQSetting(eq_categoryId, eq_saveOrNot, toEqPayload(payload)); });
}

int32_t GetEqSettingsBySeqNumEx(uint16_t handle, uint32_t seq, DzEqSettingsResult* out) {
    return guarded(__func__, handle, -1, [&]() -> int32_t {
        if (out == nullptr) return -1;
        const std::vector<EqSettingRecord> records = eqRecordOf(handle)->getAllEqSettings();
        if (seq >= records.size()) return -1;
        fillResult(records[seq], seq + 1, *out);
        return 0;
    });
}

int32_t GetEqSettingsByCategoryIdEx(uint16_t handle, int32_t categoryId, DzEqSettingsResult* out) {
    return guarded(__func__, handle, -1, [&]() -> int32_t {
        if (out == nullptr) return -1;
        const std::shared_ptr<PeqData> peq = eqRecordOf(handle);
        const int32_t key = peq->getSeqNumByCategoryId(categoryId);
        if (key == -1) return -1;
        const std::optional<EqSettingRecord> record = peq->findEqSetting(key);
        if (!record) return -1;
        fillResult(*record, static_cast<uint32_t>(key), *out);
        return 0;
    });
}

void GetEQExtraParamEx(uint16_t handle, const char* key, char* value) {
    guardedVoid(__func__, handle, [&] {
        if (value == nullptr) return;
        if (key == nullptr) {
            value[0] = '\0';
            return;
        }
        eqRecordOf(handle)->copyExtraParam(key, value);
    });
}

void SetEQExtraParamEx(uint16_t handle, const char* key, const char* value) {
    guardedVoid(__func__, handle, [&] {
        if (key == nullptr || value == nullptr) return;
        eqRecordOf(handle)->setExtraParam(key, value);
    });
}
