// Exports that copy state kept on a device into the host's buffers; they send nothing.
#include <cstddef>
#include <cstring>
#include <memory>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "mmi/anc_data.h"
#include "mmi/device_info.h"
#include "mmi/environment_detection.h"

// The public record and the library's own must be the same bytes, field for field.
#define DZ_SAME_FIELD(field)                                                              \
    static_assert(offsetof(DzDeviceInfoResult, field) == offsetof(DeviceInfoRecord, field) && \
                      sizeof(DzDeviceInfoResult::field) == sizeof(DeviceInfoRecord::field),   \
                  "device-information record field " #field)
static_assert(sizeof(DzDeviceInfoResult) == sizeof(DeviceInfoRecord), "device-information record size");
DZ_SAME_FIELD(fw_info_2);
DZ_SAME_FIELD(fw_info_1);
DZ_SAME_FIELD(fw_info_3);
DZ_SAME_FIELD(fw_version);
DZ_SAME_FIELD(bd_address);
DZ_SAME_FIELD(device_name);
DZ_SAME_FIELD(reserved_text_1);
DZ_SAME_FIELD(reserved_text_2);
DZ_SAME_FIELD(role_name);
DZ_SAME_FIELD(reserved_1);
DZ_SAME_FIELD(is_agent);
DZ_SAME_FIELD(kind);
DZ_SAME_FIELD(channel);
DZ_SAME_FIELD(reserved_2);
#undef DZ_SAME_FIELD

static_assert(sizeof(DzAncSettings) == 24 && offsetof(DzAncSettings, gain1) == 8 && offsetof(DzAncSettings, gain2) == 16,
              "noise-cancellation record layout");

namespace {
constexpr int32_t kUnknownProductCategory = 26;

// The passthrough capability level of the handle: 1 until the device reported one.
template <class Test>
bool passthroughLevelIs(const char* name, uint16_t handle, Test test) {
    return exports::guarded(name, handle, false, [&] {
        const std::shared_ptr<AncData> record = AncDataMap::getInstance().getAncData(handle);
        return record && test(record->passthroughLevel());
    });
}
}  // namespace

DZ_API void GetDeviceInfoResultEx(uint16_t handle, DzDeviceInfoResult* agent, DzDeviceInfoResult* partner) {
    exports::withDevice(__func__, handle, [&](DazaruBaseDevice& device) {
        // Start from the host's bytes so a record without an entry goes back unchanged; the
        // copy out of the list happens in one step under the device's lock.
        DeviceInfoRecord agentRecord;
        DeviceInfoRecord partnerRecord;
        if (agent) std::memcpy(&agentRecord, agent, sizeof agentRecord);
        if (partner) std::memcpy(&partnerRecord, partner, sizeof partnerRecord);
        copyDeviceInfoRecords(device, agent ? &agentRecord : nullptr, partner ? &partnerRecord : nullptr);
        if (agent) std::memcpy(agent, &agentRecord, sizeof agentRecord);
        if (partner) std::memcpy(partner, &partnerRecord, sizeof partnerRecord);
    });
}

DZ_API int32_t GetProductCategoryEx(uint16_t handle) {
    return exports::withDevice(__func__, handle, kUnknownProductCategory,
                               [](DazaruBaseDevice& device) { return device.mProductCategory.load(); });
}

DZ_API void GetEnvironmentDetectionInfoResultEx(uint16_t handle, DzEnvironmentDetectionInfo* info) {
    // The store answers for any handle, with or without a device; nothing to fill, nothing made.
    if (!info) return;
    exports::guardedVoid(__func__, handle, [&] {
        EdDataMap& store = EdDataMap::getInstance();
        const std::shared_ptr<EdData> record = store.getEdData(handle);
        if (!record) return;
        const EdData data = store.copyOf(*record);
        info->ed_byte = data.mEdByte;
        info->channel0_value = data.mChannel0Value;
        info->channel1_value = data.mChannel1Value;
        info->ed_value1 = data.mEdValue1;
        info->ed_value2 = data.mEdValue2;
    });
}

DZ_API void GetAncSettingsResultEx(uint16_t handle, DzAncSettings* settings) {
    if (!settings) return;
    exports::guardedVoid(__func__, handle, [&] {
        const std::shared_ptr<AncData> record = AncDataMap::getInstance().getAncData(handle);
        if (!record) return;
        const AncSettings s = record->settings();
        settings->word1 = s.mAncMode;
        settings->word2 = s.mAncParam;
        settings->gain1 = s.mAncGain;
        settings->gain2 = s.mPassThruGain;
    });
}

DZ_API bool IsHybridPassthruSupported(uint16_t handle) {
    return passthroughLevelIs(__func__, handle, [](int32_t level) { return level >= 2; });
}

DZ_API bool IsAdaptivePassthruSupported(uint16_t handle) {
    return passthroughLevelIs(__func__, handle, [](int32_t level) { return level == 3; });
}

DZ_API bool IsHwVividPassthruSupported(uint16_t handle) {
    return passthroughLevelIs(__func__, handle, [](int32_t level) { return level >= 4; });
}
