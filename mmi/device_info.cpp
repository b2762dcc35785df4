/*
 * Turns raw answer bytes into display text, keeps the device's list of DeviceInfo entries, and
 * copies entries into the fixed-size records handed to the host. The list is read and written
 * under the device's mDeviceInfoMutex. Its order matters: entry 0 is copied out as the agent and
 * entry 1 as the partner.
 */
#include "mmi/device_info.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/device_state.h"

namespace {
bool isTrailingBlank(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The "%s" copy into a 64-byte field: up to the first zero byte, at most 63 characters.
template <size_t N>
void putText(char (&field)[N], const std::string& text) {
    // The limit of N - 1 leaves room for the terminator: an 80-character text is cut to 63, and
    // the memset below writes the final zero. It also clears the rest of the field, so no old
    // bytes stay in the host's record.
    const size_t n = strnlen(text.c_str(), std::min(text.size(), N - 1));
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}
}  // namespace

std::string bytesToTrimmedString(const std::vector<uint8_t>& bytes) {
    size_t end = bytes.size();
    while (end > 0 && isTrailingBlank(bytes[end - 1])) --end;
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string bytesToColonHexString(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Bytes 01 02 AB come out as "AB:02:01"; empty input gives an empty string.
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
        if (!text.empty()) text += ':';
        text += kDigits[*it >> 4];
        text += kDigits[*it & 0x0F];
    }
    return text;
}

// GetDeviceInfoTask assigns roles 1, 101 and 102, so those values must keep matching the cases
// here.
std::string roleName(int32_t role) {
    switch (role) {
    case 0: return "NORMAL";
    case 1: return "MASTER";
    case 2: return "SLAVE";
    case 101: return "TWS_MASTER";
    case 102: return "TWS_SLAVE";
    default: return "UNKNOWN";
    }
}

void fillDeviceInfoRecord(const DeviceInfo& info, DeviceInfoRecord& record) {
    putText(record.fw_info_2, info.fw_info_2);
    putText(record.fw_info_1, info.fw_info_1);
    putText(record.fw_info_3, info.fw_info_3);
    putText(record.fw_version, info.fw_version);
    putText(record.bd_address, info.bd_address);
    putText(record.device_name, info.device_name);
    putText(record.reserved_text_1, std::string());
    putText(record.reserved_text_2, std::string());
    putText(record.role_name, roleName(info.role));
    record.reserved_1 = 0;
    record.is_agent = info.is_agent != 0 ? 1 : 0;
    record.kind = info.kind;
    record.channel = info.channel;
    record.reserved_2 = 0;
}

void copyDeviceInfoRecords(const DeviceState& device, DeviceInfoRecord* agent, DeviceInfoRecord* partner) {
    // One lock covers both copies, so agent and partner come from the same list even if another
    // thread replaces it.
    std::lock_guard<std::mutex> lock(device.mDeviceInfoMutex);
    const std::vector<DeviceInfo>& list = device.mDeviceInfoList;
    if (agent && list.size() >= 1) fillDeviceInfoRecord(list[0], *agent);
    if (partner && list.size() >= 2) fillDeviceInfoRecord(list[1], *partner);
}

void storeDeviceInfoList(DeviceState& device, std::vector<DeviceInfo> list) {
    std::lock_guard<std::mutex> lock(device.mDeviceInfoMutex);
    // The list arrives by value, so any copying by the caller is done before the lock is taken.
    device.mDeviceInfoList = std::move(list);
}

std::vector<DeviceInfo> deviceInfoListOf(const DeviceState& device) {
    std::lock_guard<std::mutex> lock(device.mDeviceInfoMutex);
    return device.mDeviceInfoList;
}
