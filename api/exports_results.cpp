// Exports that copy state kept on a device into the host's buffers; they send nothing.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "api/local_device.h"
#include "engine/lea_status_result.h"
#include "mmi/anc_data.h"
#include "mmi/device_info.h"
#include "mmi/environment_detection.h"
#include "mmi/key_action_data.h"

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

static_assert(sizeof(DzGestureSettings) == kGestureRecordWords * 4, "gesture record size");
static_assert(sizeof(DzAncSettings) == 24 && offsetof(DzAncSettings, gain1) == 8 && offsetof(DzAncSettings, gain2) == 16,
              "noise-cancellation record layout");

namespace {

// The passthrough capability level of the handle: 1 until the device reported one.
template <class Test>
bool passthroughLevelIs(const char* name, uint16_t handle, Test test) {
    return exports::guarded(name, handle, false, [&] {
        const std::shared_ptr<AncData> record = AncDataMap::getInstance().getAncData(handle);
        return record && test(record->passthroughLevel());
    });
}

constexpr uint16_t kNoRemoteDevice = 0xFFFF;

// The stored statuses of the dongle behind the handle (for a remote device's handle, its
// dongle's); nothing for a handle that names no device.
bool remoteStatuses(uint16_t handle, std::vector<LEAStatusResult>& out) {
    DazaruSdkManager& manager = DazaruSdkManager::getInstance();
    if (!manager.getDevice(handle)) return false;
    auto dongle = std::dynamic_pointer_cast<DazaruLocalDevice>(manager.getLocalDevice(handle));
    if (!dongle) return false;
    out = dongle->copyRemoteDeviceStatusList();
    return true;
}

void fillStatus(const LEAStatusResult& from, DzRemoteDeviceStatus& to) {
    std::memcpy(to.address, from.address.data(), std::min(from.address.size(), sizeof to.address));
    to.handle = from.remote_handle_id;
    to.group_id = from.group_id;
    to.group_extra = from.group_extra;
    to.connected = from.state;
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

DZ_API int32_t GetGestureStatusResultEx(uint16_t handle, DzGestureSettings* settings) {
    if (!settings) return -1;
    return exports::guarded(__func__, handle, int32_t{-1}, [&]() -> int32_t {
        const std::shared_ptr<KeyActionData> record = KeyActionDataMap::getInstance().getKeyActionData(handle);
        if (!record) return -1;
        fillGestureRecord(record->keyActionList(), settings->words);
        return 0;
    });
}

DZ_API void GetRemoteDeviceListResult(uint16_t handle, uint32_t index, DzRemoteDeviceListRecord* record) {
    exports::guardedVoid(__func__, handle, [&] {
        std::vector<LEAStatusResult> list;
        if (!record || !remoteStatuses(handle, list) || index >= list.size()) return;
        const LEAStatusResult& entry = list[index];
        fillStatus(entry, record->status);
        record->link_type = entry.link_type;
        record->channel = entry.channel;
        // The block may fill all 64 bytes without a terminator.
        const size_t n = strnlen(entry.name, sizeof entry.name);
        std::snprintf(record->name, sizeof record->name, "%.*s", static_cast<int>(n), entry.name);
    });
}

DZ_API void GetRemoteDeviceStatus(uint16_t handle, DzRemoteDeviceAddress address, DzRemoteDeviceStatus* status) {
    exports::guardedVoid(__func__, handle, [&] {
        std::vector<LEAStatusResult> list;
        if (!status || !remoteStatuses(handle, list)) return;
        const std::vector<uint8_t> wanted(address.address, address.address + sizeof address.address);
        for (const LEAStatusResult& entry : list) {
            if (entry.address != wanted) continue;
            fillStatus(entry, *status);
            return;
        }
    });
}

DZ_API uint16_t GetRemoteDeviceIdByLinkType(uint16_t handle, uint8_t link_type) {
    return exports::guarded(__func__, handle, kNoRemoteDevice, [&] {
        std::vector<LEAStatusResult> list;
        if (!remoteStatuses(handle, list)) return kNoRemoteDevice;
        for (const LEAStatusResult& entry : list)
            if (entry.link_type == link_type && entry.state == 1) return entry.remote_handle_id;
        return kNoRemoteDevice;
    });
}
