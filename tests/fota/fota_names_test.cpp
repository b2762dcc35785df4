// The firmware update's texts, one table: status, mode, action and state names, the role names
// of the device records and the lower-casing of the export layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/hex_util.h"
#include "fota/fota_codes.h"
#include "mmi/device_info.h"

namespace {

struct NameCase {
    const char* what;
    std::function<std::string()> name;
    const char* expected;
};

TEST(FotaNames, EachValueHasItsText) {
    const std::vector<NameCase> cases = {
        {"status 0", [] { return getFotaStatusName(0); }, "STATUS_SUCCEED"},
        {"status 31", [] { return getFotaStatusName(31); }, "UNEXPECTED_RHO"},
        {"status 32", [] { return getFotaStatusName(32); }, "STATUS_UNKNOWN"},
        {"status 33", [] { return getFotaStatusName(33); }, "STATUS_STARTED"},
        {"status 36", [] { return getFotaStatusName(36); }, "STATUS_READY_TO_UPDATE_FILESYSTEM"},
        {"status 37", [] { return getFotaStatusName(37); }, "STATUS_UNKNOWN"},
        {"status 0xFFFFFFFF", [] { return getFotaStatusName(0xFFFFFFFFu); }, "STATUS_UNKNOWN"},
        {"mode 0", [] { return getFotaModeName(0); }, "Background"},
        {"mode 1", [] { return getFotaModeName(1); }, "Active"},
        {"mode 2", [] { return getFotaModeName(2); }, "Adaptive"},
        {"mode 7", [] { return getFotaModeName(7); }, "Adaptive"},
        {"action 0", [] { return getFotaActionName(0); }, "RestartFota"},
        {"action 6", [] { return getFotaActionName(6); }, "Commit"},
        {"action 7", [] { return getFotaActionName(7); }, "UNKNOWN"},
        {"state 0x0100", [] { return getFotaDeviceStateName(0x0100); }, "FW_MOVE_WORKING_AREA_START"},
        {"state 0x0211", [] { return getFotaDeviceStateName(0x0211); }, "APP_INTEGRITY_CHECK_SUCCESS"},
        {"state 0x0342", [] { return getFotaDeviceStateName(0x0342); }, "APP_TWS_RESULT_FOTA_FAIL_FILE_SYSTEM_RESTORE"},
        {"state 0xFFFF", [] { return getFotaDeviceStateName(0xFFFF); }, "APP_UNKNOWN"},
        {"state 0x0202", [] { return getFotaDeviceStateName(0x0202); }, "UNKNOWN"},
        {"state -1", [] { return getFotaDeviceStateName(-1); }, "UNKNOWN"},
        {"role 101", [] { return roleName(101); }, "TWS_MASTER"},
        {"role 3", [] { return roleName(3); }, "UNKNOWN"},
        {"lower TrUe", [] { return toLowerString("TrUe"); }, "true"},
        {"lower with digits", [] { return toLowerString("LDAC_1 ON"); }, "ldac_1 on"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(c.name(), c.expected) << c.what;
}

}  // namespace
