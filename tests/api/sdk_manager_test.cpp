#include <gtest/gtest.h>

#include <memory>

#include "api/base_device.h"
#include "api/sdk_manager.h"

namespace {

class SdkManagerTest : public ::testing::Test {
protected:
    void SetUp() override { DazaruSdkManager::getInstance().removeAll(); }
    void TearDown() override { DazaruSdkManager::getInstance().removeAll(); }
};

TEST_F(SdkManagerTest, LooksDevicesUpByHandle) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    EXPECT_EQ(&m, &DazaruSdkManager::getInstance());
    EXPECT_EQ(m.getDevice(0x0000), nullptr);
    EXPECT_EQ(m.getLocalDevice(0x0000), nullptr);

    auto first = std::make_shared<DazaruBaseDevice>(0x0000, nullptr);
    auto second = std::make_shared<DazaruBaseDevice>(0x0100, nullptr);
    EXPECT_EQ(m.addEntry(nullptr, first), 0x0000);
    EXPECT_EQ(m.addEntry(nullptr, second), 0x0100);

    EXPECT_EQ(m.getDevice(0x0000), first);
    EXPECT_EQ(m.getDevice(0x0100), second);
    EXPECT_EQ(m.getDevice(0x0200), nullptr);
    EXPECT_EQ(m.getDevice(0xFF00), nullptr);
    // No remote devices are listed: a non-zero low byte finds nothing.
    EXPECT_EQ(m.getDevice(0x0105), nullptr);
    EXPECT_EQ(m.getDevice(0x01FF), nullptr);
    // The local device, whatever the remote id.
    EXPECT_EQ(m.getLocalDevice(0x0105), second);
    EXPECT_EQ(m.getLocalDevice(0x0200), nullptr);

    m.removeAll();
    EXPECT_EQ(m.getDevice(0x0000), nullptr);
    EXPECT_EQ(m.addEntry(nullptr, second), 0x0000);  // indexes start again at 0
}

TEST_F(SdkManagerTest, EntriesStopWhereHandlesNoLongerFit) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(m.addEntry(nullptr, nullptr), i << 8);
    EXPECT_EQ(m.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0, nullptr)), -1);
    EXPECT_EQ(m.getLocalDevice(0x0000), nullptr);
}

TEST_F(SdkManagerTest, RelayDestinationIsOneValueOfTwoBytes) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    m.setRelayDestination(0x05, 0x01);
    EXPECT_EQ(m.relayDestination()[0], 0x05);
    EXPECT_EQ(m.relayDestination()[1], 0x01);
    EXPECT_EQ(m.mRelayDestination.load(), 0x0105);
    m.setRelayDestination(0, 0);
}

TEST(BaseDeviceTest, InitialValues) {
    DazaruBaseDevice d(0x0100, nullptr);
    EXPECT_EQ(d.tag(), "DazaruBaseDevice(0x0100)");
    EXPECT_EQ(d.mHandle, 0x0100);
    EXPECT_EQ(d.mCommonControlKey, "CommonControlKey");
    EXPECT_EQ(d.mLogDumpControlKey, "LogDumpControlKey");
    EXPECT_EQ(d.mRU9275ControlKey, "YO8922UepqmekIkj");
    EXPECT_EQ(d.mTarget, 0);
    EXPECT_EQ(d.mConnectedDeviceType, -1);
    EXPECT_EQ(d.gIsPartnerExisting, 0);
    EXPECT_EQ(d.mAgentChannelFlag, 0);
    EXPECT_EQ(d.mPmxRole, 0x80);
    EXPECT_EQ(d.mChipCode, -1);
    EXPECT_EQ(d.mDeviceType, -1);
    EXPECT_EQ(d.mProductCategory, 26);
    EXPECT_EQ(d.mConnectionMode, 0);
    EXPECT_EQ(d.mDongleLinkMode, 1);
    EXPECT_EQ(d.mApiResultCallback.load(), nullptr);
    EXPECT_EQ(d.apiScheduler(), nullptr);
}

}  // namespace
