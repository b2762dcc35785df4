#include "fota/fota_codes.h"

#include <iterator>

namespace {

const char* const kStatusNames[] = {
    "STATUS_SUCCEED",                               // 0
    "EXCEPTION",                                    // 1
    "INTERRUPTED",                                  // 2
    "ERROR_STATUS",                                 // 3
    "RESPONSE_TIMEOUT",                             // 4
    "BATTERY_LOW",                                  // 5
    "WRONG_PARTITION_ADDR",                         // 6
    "FOTA_BIN_FILE_NOT_FOUND",                      // 7
    "ABNORMALLY_DISCONNECTED",                      // 8
    "USER_CANCELLED",                               // 9
    "DEVICE_CANCELLED",                             // 10
    "DEVICE_CANCELLED_PARTNER_LOSS",                // 11
    "DEVICE_CANCELLED_FOTA_FAIL",                   // 12
    "DEVICE_CANCELLED_FOTA_TIMEOUT",                // 13
    "DEVICE_CANCELLED_FOTA_NOT_ALLOWED",            // 14
    "DEVICE_CANCELLED_FOTA_SP_LOST",                // 15
    "DEVICE_CANCELLED_FOTA_AGENT_LOST",             // 16
    "DEVICE_CANCELLED_FOTA_BT_OFF",                 // 17
    "DEVICE_CANCELLED_FOTA_UNEXPECTED_RHO_ONGOING",  // 18
    "DEVICE_CANCELLED_FOTA_UNEXPECTED_RHO_DONE",    // 19
    "DEVICE_CANCELLED_FOTA_UNKNOWN_REASON",         // 20
    "CONNECTION_ERROR",                             // 21
    "FOTA_BIN_FILE_SIZE_TOO_LARGE",                 // 22
    "PING_FAIL",                                    // 23
    "RHO_FAIL",                                     // 24
    "ERROR_SHA256",                                 // 25
    "PARTNER_NOT_FOUND",                            // 26
    "FILESYSTEM_SIZE_FAIL",                         // 27
    "COMMIT_FAIL",                                  // 28
    "CMD_RETRY_FAIL",                               // 29
    "FOTA_START_FAIL",                              // 30
    "UNEXPECTED_RHO",                               // 31
    nullptr,                                        // 32 has no name
    "STATUS_STARTED",                               // 33
    "STATUS_REBOOT",                                // 34
    "STATUS_AUTO_REBOOT",                           // 35
    "STATUS_READY_TO_UPDATE_FILESYSTEM",            // 36
};

const char* const kActionNames[] = {
    "RestartFota", "NeedToUpdateReconnectNvKey", "StartFota", "RestoreOldFileSystem",
    "RestoreNewFileSystem", "RestartNvKeyUpdate", "Commit",
};

struct StateName {
    int32_t state;
    const char* name;
};
const StateName kStateNames[] = {
    {0x0100, "FW_MOVE_WORKING_AREA_START"},
    {0x0101, "FW_MOVE_WORKING_AREA_COMPLETE"},
    {0x0102, "FW_MOVE_WORKING_AREA_FAIL"},
    {0x0103, "FW_STATE_ERASE_PACKAGE"},
    {0x0104, "FW_STATE_PACKAGE_NG"},
    {0x0200, "APP_ERASE_START"},
    {0x0201, "APP_ERASE_COMPLETE"},
    {0x0210, "APP_WRITE_START"},
    {0x0211, "APP_INTEGRITY_CHECK_SUCCESS"},
    {0x0220, "APP_FILE_SYSTEM_ERASE_START"},
    {0x0221, "APP_FILE_SYSTEM_NEED_RESTORE"},
    {0x0222, "APP_NEW_FILE_SYSTEM_UPDATE_COMPLETE"},
    {0x0230, "APP_NV_KEY_UPDATE_START"},
    {0x0240, "APP_RESULT_FOTA_NV_SUCCESS"},
    {0x0241, "APP_RESULT_FOTA_FILE_SYSTEM_NVKEY_SUCCESS"},
    {0x0242, "APP_RESULT_FOTA_FAIL_FILE_SYSTEM_RESTORE"},
    {0x0300, "APP_TWS_ERASE_START"},
    {0x0301, "APP_TWS_ERASE_COMPLETE"},
    {0x0310, "APP_TWS_WRITE_START"},
    {0x0311, "APP_TWS_INTEGRITY_CHECK_SUCCESS"},
    {0x0320, "APP_TWS_FILE_SYSTEM_ERASE_START"},
    {0x0321, "APP_TWS_FILE_SYSTEM_NEED_RESTORE"},
    {0x0322, "APP_TWS_NEW_FILE_SYSTEM_UPDATE_COMPLETE"},
    {0x0330, "APP_TWS_START_UPDTAE_NV_KEY"},
    {0x0340, "APP_TWS_RESULT_FOTA_NV_SUCCESS"},
    {0x0341, "APP_TWS_RESULT_FOTA_FILE_SYSTEM_NVKEY_SUCCESS"},
    {0x0342, "APP_TWS_RESULT_FOTA_FAIL_FILE_SYSTEM_RESTORE"},
    {0xFFFF, "APP_UNKNOWN"},
};

}  // namespace

std::string getFotaModeName(uint32_t mode) {
    switch (mode) {
    case 0: return "Background";
    case 1: return "Active";
    default: return "Adaptive";
    }
}

std::string getFotaStatusName(uint32_t code) {
    if (code < std::size(kStatusNames) && kStatusNames[code]) return kStatusNames[code];
    return "STATUS_UNKNOWN";
}

std::string getFotaActionName(uint32_t action) {
    return action < std::size(kActionNames) ? kActionNames[action] : "UNKNOWN";
}

std::string getFotaDeviceStateName(int32_t state) {
    for (const StateName& s : kStateNames)
        if (s.state == state) return s.name;
    return "UNKNOWN";
}
