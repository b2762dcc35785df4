#pragma once
#include <cstdint>
#include <string>

// The settings of one firmware update as the host application gave them. The device hands
// each update its own copy.
struct FotaSettings {
    int32_t mBatteryLevelThrd = 50;   // lowest battery level in percent at which the update may run
    uint32_t mTargetDevice = 0;       // the device's target, written on the copy that starts an update
    std::string mAgentFilepath;       // image of the single device or of the agent earbud
    std::string mPartnerFilepath;     // image of the partner earbud
    std::string mDeviceFilepath;      // image of the keyboard/mouse chip
    uint8_t mDeviceFlag = 0;          // read only by the keyboard/mouse chip update
};
