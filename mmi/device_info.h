#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/device_records.h"

class DeviceState;

// The host's record of one side, filled by the device-information result exports.
struct DeviceInfoRecord {
    char fw_info_2[64];
    char fw_info_1[64];
    char fw_info_3[64];
    char fw_version[64];
    char bd_address[64];
    char device_name[64];
    char reserved_text_1[64];
    char reserved_text_2[64];
    char role_name[64];
    uint32_t reserved_1;
    uint32_t is_agent;
    uint32_t kind;
    int32_t channel;
    uint32_t reserved_2;
};

static_assert(sizeof(DeviceInfoRecord) == 596, "the host's device-information record is 596 bytes");
static_assert(offsetof(DeviceInfoRecord, role_name) == 512 && offsetof(DeviceInfoRecord, reserved_1) == 576 &&
                  offsetof(DeviceInfoRecord, is_agent) == 580 && offsetof(DeviceInfoRecord, kind) == 584 &&
                  offsetof(DeviceInfoRecord, channel) == 588 && offsetof(DeviceInfoRecord, reserved_2) == 592,
              "the host's device-information record has no gaps");

// One character per byte, then trailing white space (space, \t, \n, \v, \f, \r) removed.
// Zero bytes stay.
std::string bytesToTrimmedString(const std::vector<uint8_t>& bytes);
// The bytes in reverse order as upper-case hex pairs joined by ':' (an address stored least
// significant byte first comes out most significant first).
std::string bytesToColonHexString(const std::vector<uint8_t>& bytes);

// 0 "NORMAL", 1 "MASTER", 2 "SLAVE", 101 "TWS_MASTER", 102 "TWS_SLAVE", else "UNKNOWN".
std::string roleName(int32_t role);

// Writes every field of the record from info: texts cut at their first zero byte and at 63
// characters and always terminated, the reserved fields empty or 0.
void fillDeviceInfoRecord(const DeviceInfo& info, DeviceInfoRecord& record);

// What GetDeviceInfoResultEx copies: the first stored entry into agent, the second into
// partner; a record without an entry, or a null pointer, is not written.
void copyDeviceInfoRecords(const DeviceState& device, DeviceInfoRecord* agent, DeviceInfoRecord* partner);

// Replaces the device's list as a whole.
void storeDeviceInfoList(DeviceState& device, std::vector<DeviceInfo> list);
// A copy of the device's list.
std::vector<DeviceInfo> deviceInfoListOf(const DeviceState& device);
