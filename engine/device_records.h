// The records a device keeps of what its queries reported: its sides' device information and
// the dumps its flash holds. The features fill them; the device state holds them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

// The device information of one side: the agent earbud, its partner or a headset.
struct DeviceInfo {
    std::string fw_info_2;
    std::string fw_info_1;
    std::string fw_info_3;
    std::string fw_version;
    std::string bd_address;
    std::string device_name;
    int32_t role = -1;
    uint8_t is_agent = 0;
    uint32_t kind = 0;
    int32_t channel = -1;

    void setFwInfo2(std::string text) { fw_info_2 = std::move(text); }
    void setFwInfo1(std::string text) { fw_info_1 = std::move(text); }
    void setFwInfo3(std::string text) { fw_info_3 = std::move(text); }
    void setFwVersion(std::string text) { fw_version = std::move(text); }
    void setBdAddress(std::string text) { bd_address = std::move(text); }
    void setDeviceName(std::string text) { device_name = std::move(text); }
};

// One entry of a dump store. Region-list entries use dump type, lowest and highest region;
// dump-list entries dump type, start address, length, page count and region.
struct DumpInfo {
    uint32_t dumpType = 0;
    uint32_t startAddress = 0;
    uint32_t length = 0;
    uint32_t pageCount = 0;  // length / 256, rounded down
    uint32_t region = 0;
    uint32_t lowestRegion = 0;
    uint32_t highestRegion = 0;
};
