// The firmware-update settings exports: what the stores hold after each setter, and what the
// start export copies out. The stores live for the whole process: each case has handles of
// its own.
#include <gtest/gtest.h>

#include <string>

#include "DazaruHidCoreLib.h"
#include "api/sdk_manager.h"
#include "engine/fota_data.h"
#include "fota/fota_settings.h"
#include "tests/support/log_capture.h"

namespace {

// The store of the whole process, with no clearing between cases, which is why a handle must not
// be reused in another case.
FotaSettingsMap& store() { return FotaSettingsMap::getInstance(); }

TEST(FotaSettingsExports, SettersMakeRecordsWithTheDefaultsAndNeedNoDevice) {
    DazaruSdkManager::getInstance().removeAll();
    // Looking a record up must not create it; the first setter does that, with the defaults
    // checked below.
    ASSERT_FALSE(store().find(0x0100));
    SetDfuAgentFilepathEx(0x0100, "a.bin");
    auto record = store().find(0x0100);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mBatteryLevelThrd, 50);
    EXPECT_EQ(record->mAgentFilepath, "a.bin");
    EXPECT_EQ(record->mPartnerFilepath, "");
    EXPECT_EQ(record->mDeviceFilepath, "");
    EXPECT_EQ(record->mTargetDevice, 0u);

    SetBatteryLevelEx(0x0100, 35);
    SetDfuPartnerFilepathEx(0x0100, "p.bin");
    SetDfuDeviceFilepathEx(0x0100, "d.bin");
    // Looked up again after the setters, so the checks hold whether find hands out the live record
    // or a copy. The agent path must have survived the other three setters.
    record = store().find(0x0100);
    EXPECT_EQ(record->mBatteryLevelThrd, 35);
    EXPECT_EQ(record->mAgentFilepath, "a.bin");
    EXPECT_EQ(record->mPartnerFilepath, "p.bin");
    EXPECT_EQ(record->mDeviceFilepath, "d.bin");

    // Paths go in whole, not cut as request texts are.
    const std::string longPath(2000, 'x');
    SetDfuAgentFilepathEx(0x0100, longPath.c_str());
    EXPECT_EQ(store().find(0x0100)->mAgentFilepath, longPath);
}

TEST(FotaSettingsExports, ModeAndPingSettersAndTheStartMakeNoRecord) {
    DazaruSdkManager::getInstance().removeAll();
    SetDfuModeEx(0x0110, 2);
    SetPingTimerFlagEx(0x0110, 0);
    StartDataTransferEx(0x0110);
    EXPECT_FALSE(store().find(0x0110));
    // The mode lands in FotaDataMap, a different store from the settings records, so setting it
    // leaves the settings store without an entry for the handle.
    auto fota = FotaDataMap::getInstance().getFotaData(0x0110);
    EXPECT_EQ(fota->mFotaMode, 2u);
    EXPECT_TRUE(fota->mIsDfuModeSet);
}

TEST(FotaSettingsExports, TheStartCopyCarriesTheDevicesTargetAndTheRecordKeepsItsOwn) {
    SetBatteryLevelEx(0x0120, 60);
    // The target is passed in at the start and goes into the copy only: the copy says 7 while the
    // stored record still says 0. Without a record there is nothing to copy, and the attempt does
    // not create one.
    auto copy = store().startCopy(0x0120, 7);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->mTargetDevice, 7u);
    EXPECT_EQ(copy->mBatteryLevelThrd, 60);
    EXPECT_EQ(store().find(0x0120)->mTargetDevice, 0u);
    EXPECT_FALSE(store().startCopy(0x0121, 7));
    EXPECT_FALSE(store().find(0x0121));
}

TEST(FotaSettingsExports, ANullPathIsStoredEmptyWithAWarning) {
    // Slot 1 is the high byte of handle 0x0130.
    LogCapture log(1);
    // A real path goes in first, so the empty text afterwards shows that null replaces the old
    // path. It also shows that a valid path gives no warning, as exactly one is counted.
    SetDfuAgentFilepathEx(0x0130, "a.bin");
    SetDfuAgentFilepathEx(0x0130, nullptr);
    EXPECT_EQ(store().find(0x0130)->mAgentFilepath, "");
    const std::string warning = "tag = DazaruSDK, step = SetDfuAgentFilepathEx, warning = path is null";
    ASSERT_EQ(log.count(warning), 1u);
    for (const auto& line : log.lines())
        if (line.second == warning) EXPECT_EQ(line.first, 0);
}

TEST(FotaSettingsExports, OlderSettersWriteTheOlderRecord) {
    DazaruSdkManager::getInstance().removeAll();
    setBatteryLevel(20);
    setDfuAgentFilepath("agent.bin");
    setDfuPartnerFilepath(nullptr);
    // The setters without a handle share this one record; a null path is stored as empty text here
    // too.
    const FotaSettings older = store().older();
    EXPECT_EQ(older.mBatteryLevelThrd, 20);
    EXPECT_EQ(older.mAgentFilepath, "agent.bin");
    EXPECT_EQ(older.mPartnerFilepath, "");
}

TEST(FotaSettingsExports, OlderModeWithoutADeviceForTheIdsWritesNothing) {
    LogCapture log(0);
    auto& sdk = DazaruSdkManager::getInstance();
    sdk.removeAll();
    sdk.oldApiVid = 0x7777;
    sdk.oldApiPid = 0x8888;
    // -256 as a handle would be 0xFF00, some other device's record.
    auto other = FotaDataMap::getInstance().getFotaData(0xFF00);
    // Both fields start with values that setDfuMode(2) would change, so a write to this record by
    // mistake would show.
    other->mFotaMode = 1;
    other->mIsDfuModeSet = false;
    setDfuMode(2);
    EXPECT_EQ(other->mFotaMode, 1u);
    EXPECT_FALSE(other->mIsDfuModeSet);
    bool warned = false;
    for (const auto& line : log.lines())
        if (line.second.find("step = setDfuMode, warning =") != std::string::npos) warned = line.first == 0;
    EXPECT_TRUE(warned);
    // The manager outlives the test, so the made-up ids are taken out again for the tests that
    // follow.
    sdk.oldApiVid = 0;
    sdk.oldApiPid = 0;
}

}  // namespace
