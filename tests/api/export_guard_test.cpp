// A failure inside an export stays inside the library: the export returns the value it gives
// for a missing device and logs the failure under its own name.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "DazaruHidCoreLib.h"
#include "api/sdk_manager.h"
#include "tests/support/log_capture.h"

namespace {

constexpr uint16_t kHandle = 0x0300;

void failingLookup(uint16_t) { throw std::runtime_error("lookup failed"); }

class ExportGuardTest : public ::testing::Test {
protected:
    void SetUp() override { DazaruSdkManager::getInstance().mLookupProbe = &failingLookup; }
    void TearDown() override { DazaruSdkManager::getInstance().mLookupProbe = nullptr; }
};

TEST_F(ExportGuardTest, EveryFamilyReturnsItsNoDeviceValueAndLogsItsName) {
    const struct {
        const char* name;
        std::function<int()> call;  // the export's value, 0 for those without one
        int noDevice;
    } rows[] = {
        // start-up and handle exports
        {"GetTargetDeviceEx", [] { return GetTargetDeviceEx(kHandle); }, -1},
        {"GetConnectiontMode", [] { return int{GetConnectiontMode(kHandle)}; }, 0xFF},
        {"SetTargetDeviceEx", [] { SetTargetDeviceEx(kHandle, 4); return 0; }, 0},
        // request exports
        {"GetTouchStatusEx", [] { GetTouchStatusEx(kHandle); return 0; }, 0},
        {"GetBatteryInfoEx", [] { GetBatteryInfoEx(kHandle); return 0; }, 0},
        {"SetDeviceNameEx", [] { SetDeviceNameEx(kHandle, "Studio"); return 0; }, 0},
        // result exports
        {"GetProductCategoryEx", [] { return GetProductCategoryEx(kHandle); }, 26},
        {"GetDeviceInfoResultEx",
         [] {
             DzDeviceInfoResult agent;
             std::memset(&agent, 0x5A, sizeof agent);
             GetDeviceInfoResultEx(kHandle, &agent, nullptr);
             return int{reinterpret_cast<const unsigned char*>(&agent)[0]};
         },
         0x5A},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log(kHandle >> 8);
        EXPECT_EQ(row.call(), row.noDevice);
        EXPECT_TRUE(log.contains(std::string("tag = DazaruSDK, ") + row.name + ", exception = lookup failed"));
    }
}

// The older exports find their device by the ids of the older start-up; that look-up fails
// inside the guard as well, and the failure goes to the first log slot.
TEST_F(ExportGuardTest, OlderExportsLookTheirDeviceUpInsideTheGuard) {
    const struct {
        const char* name;
        std::function<int()> call;
        int noDevice;
    } rows[] = {
        {"registerUpdateResultCallback", [] { registerUpdateResultCallback(nullptr); return 0; }, 0},
        {"registerUpdateApiResultCallback", [] { registerUpdateApiResultCallback(nullptr); return 0; }, 0},
        {"setTargetDevice", [] { setTargetDevice(4); return 0; }, 0},
        {"getConnectedDeviceType", [] { return getConnectedDeviceType(); }, -1},
        {"clearResource", [] { clearResource(); return 0; }, 0},
        {"setBatteryLevel", [] { setBatteryLevel(30); return 0; }, 0},
        {"setDfuAgentFilepath", [] { setDfuAgentFilepath("agent.bin"); return 0; }, 0},
        {"setDfuPartnerFilepath", [] { setDfuPartnerFilepath("partner.bin"); return 0; }, 0},
        {"setDfuMode", [] { setDfuMode(1); return 0; }, 0},
        {"setPingTimerFlag", [] { setPingTimerFlag(1); return 0; }, 0},
        {"requestDFUInfo", [] { requestDFUInfo(); return 0; }, 0},
        {"startDataTransfer", [] { startDataTransfer(); return 0; }, 0},
        {"applyNewFirmware", [] { applyNewFirmware(30); return 0; }, 0},
        {"StopDataTransfer", [] { StopDataTransfer(); return 0; }, 0},
        {"programCustomPartition", [] { programCustomPartition("image.bin", 0x1000, 0, 0); return 0; }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log(0);
        EXPECT_EQ(row.call(), row.noDevice);
        EXPECT_TRUE(log.contains(std::string("tag = DazaruSDK, ") + row.name + ", exception = lookup failed"));
    }
}

}  // namespace
