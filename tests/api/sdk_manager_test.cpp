#include <gtest/gtest.h>

#include <memory>

#include "api/base_device.h"
#include "api/local_device.h"
#include "api/remote_device.h"
#include "api/sdk_manager.h"
#include "engine/device_directory.h"
#include "libLinker/host/general_host.h"
#include "libLinker/physical/abstract_physical.h"
#include "tests/sim/sim_device.h"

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

// The engine reaches devices through the manager: a frame on a handle with routing byte id
// goes to the remote device (handle & 0xFF00) | id of the handle's local device.
TEST_F(SdkManagerTest, IsTheEngineDeviceDirectory) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    IDeviceDirectory& directory = deviceDirectory();
    ASSERT_EQ(&directory, static_cast<IDeviceDirectory*>(&m));

    auto plain = std::make_shared<DazaruBaseDevice>(0x0000, nullptr);
    auto dongle = std::make_shared<DazaruLocalDevice>(0x0100, nullptr);
    ASSERT_EQ(m.addEntry(nullptr, plain), 0x0000);
    ASSERT_EQ(m.addEntry(nullptr, dongle), 0x0100);
    EXPECT_FALSE(directory.hasRemoteDevices(0x0100));
    directory.reportConnectedRemoteDevice(0x0105, 0x80);  // any low byte: the local device's list
    const std::shared_ptr<DazaruRemoteDevice> remote = dongle->getRemoteDevice(0x0180);
    ASSERT_NE(remote, nullptr);

    EXPECT_EQ(directory.stateOf(0x0100), dongle);
    EXPECT_EQ(directory.stateOf(0x0180), remote);
    EXPECT_EQ(directory.localStateOf(0x0180), dongle);
    EXPECT_EQ(directory.stateOf(0x0200), nullptr);
    EXPECT_EQ(directory.receiverOf(0x0100, 0x80), remote);
    EXPECT_EQ(directory.receiverOf(0x0107, 0x80), remote);
    EXPECT_EQ(directory.receiverOf(0x0180, 0x81), nullptr);
    EXPECT_EQ(directory.receiverOf(0x0000, 0x80), nullptr);  // a plain device has none behind it
    EXPECT_EQ(directory.receiverOf(0x0280, 0x80), nullptr);
    EXPECT_TRUE(directory.hasRemoteDevices(0x0100));
    EXPECT_FALSE(directory.hasRemoteDevices(0x0000));
    EXPECT_EQ(directory.remoteDeviceAddress(0x0180), remote->mRemoteStatus.address);
    EXPECT_TRUE(directory.remoteDeviceAddress(0x0181).empty());

    // The channel goes to the remote device the handle names, and only there.
    directory.setStoredChannel(0x0100, 2);
    directory.setStoredChannel(0x0181, 2);
    EXPECT_EQ(remote->mRemoteStatus.channel, 0xFF);
    directory.setStoredChannel(0x0180, 1);
    EXPECT_EQ(remote->mRemoteStatus.channel, 1);
    EXPECT_FALSE(directory.isDoingCommit(0x0180));
    EXPECT_FALSE(directory.isDoingCommit(0x0300));
}

// Before the manager is installed, look-ups find nothing; a relay destination set meanwhile
// carries over either way.
TEST_F(SdkManagerTest, RelayDestinationCarriesOverWhenTheDirectoryChanges) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    ASSERT_EQ(m.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0x0000, nullptr)), 0x0000);
    m.setRelayDestination(0x05, 0x01);
    installDeviceDirectory(nullptr);
    IDeviceDirectory& empty = deviceDirectory();
    EXPECT_NE(&empty, static_cast<IDeviceDirectory*>(&m));
    EXPECT_EQ(empty.stateOf(0x0000), nullptr);
    EXPECT_EQ(empty.relayDestination(), (std::array<uint8_t, 2>{0x05, 0x01}));
    empty.setRelayDestination(0x05, 0x02);
    EXPECT_EQ(m.relayDestination(), (std::array<uint8_t, 2>{0x05, 0x01}));

    installDeviceDirectory(&m);
    EXPECT_EQ(&deviceDirectory(), static_cast<IDeviceDirectory*>(&m));
    EXPECT_EQ(m.relayDestination(), (std::array<uint8_t, 2>{0x05, 0x02}));
    EXPECT_NE(deviceDirectory().stateOf(0x0000), nullptr);
    m.setRelayDestination(0, 0);
}

TEST_F(SdkManagerTest, EntriesAreFoundByTheIdsOfTheirHostAndCreatedUnopened) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    EXPECT_EQ(m.getHandle(0x1234, 0x5678), -256);
    EXPECT_EQ(m.getDeviceByIds(0x1234, 0x5678), nullptr);

    EXPECT_EQ(m.findOrCreateDevice(0x1234, 0x5678), 0x0000);
    EXPECT_EQ(m.findOrCreateDevice(0x1234, 0x5679), 0x0100);
    EXPECT_EQ(m.findOrCreateDevice(0x1234, 0x5678), -2);
    EXPECT_EQ(m.getHandle(0x1234, 0x5679), 0x0100);
    EXPECT_EQ(m.getHandle(0x5678, 0x1234), -256);  // vendor and product are not interchangeable

    std::shared_ptr<DazaruLocalDevice> device = m.getDeviceByIds(0x1234, 0x5679);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device, m.getDevice(0x0100));
    EXPECT_EQ(device->mHandle, 0x0100);
    EXPECT_EQ(device->tag(), "DazaruLocalDevice(0x0100)");
    EXPECT_EQ(device->apiScheduler(), nullptr);  // nothing opened
    ASSERT_NE(device->host(), nullptr);
    EXPECT_FALSE(device->host()->isOpened());
    const std::shared_ptr<LinkParam> param = device->host()->getLinkParam();
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->linkType, 3);
    EXPECT_EQ(param->mtu, 59);
    EXPECT_EQ(param->vid, 0x1234);
    EXPECT_EQ(param->pid, 0x5679);
    EXPECT_TRUE(param->serial.empty());

    m.closeAllDevices();
    EXPECT_EQ(m.getHandle(0x1234, 0x5679), -256);
    EXPECT_EQ(m.getDevice(0x0000), nullptr);
    EXPECT_EQ(m.findOrCreateDevice(0x1234, 0x5679), 0x0000);
}

TEST_F(SdkManagerTest, ANewDeviceTakesTheFirstFreeSlotAndTheLastHandleIsFF00) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    // Entries without a host are free slots; lookups by ids pass over them.
    auto placeholder = std::make_shared<DazaruBaseDevice>(0x0000, nullptr);
    ASSERT_EQ(m.addEntry(nullptr, placeholder), 0x0000);
    EXPECT_EQ(m.findOrCreateDevice(0x1000, 0x0001), 0x0000);
    EXPECT_NE(m.getDevice(0x0000), placeholder);
    EXPECT_EQ(m.getHandle(0x1000, 0x0001), 0x0000);

    for (uint16_t pid = 2; pid <= 256; ++pid) ASSERT_EQ(m.findOrCreateDevice(0x1000, pid), (pid - 1) << 8);
    EXPECT_EQ(m.getHandle(0x1000, 256), 0xFF00);
    // A 257th entry would wrap onto handle 0.
    EXPECT_EQ(m.findOrCreateDevice(0x1000, 257), -1);
    EXPECT_EQ(m.initializeByIds(0x1000, 257), -1);
    EXPECT_EQ(m.getHandle(0x1000, 257), -256);
    EXPECT_EQ(m.findOrCreateDevice(0x1000, 256), -2);
}

TEST_F(SdkManagerTest, OlderStartUpHandsTheDeviceTheStoredTypeAndOpensItEachTime) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    sim::unplugAll();
    EXPECT_EQ(m.initializeByIds(0x1234, 0x5678), -1);  // nothing plugged in: the entry stays unopened
    EXPECT_EQ(m.getHandle(0x1234, 0x5678), 0x0000);

    auto dev = sim::SimDevice::create(0x1234, 0x5678);
    sim::plug(dev);
    m.oldApiConnectedDeviceType = 2;
    EXPECT_EQ(m.initializeByIds(0x1234, 0x5678), 1);
    std::shared_ptr<DazaruLocalDevice> device = m.getDeviceByIds(0x1234, 0x5678);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->mConnectedDeviceType, 2);
    EXPECT_NE(device->apiScheduler(), nullptr);
    EXPECT_EQ(dev->openCount(0), 1);

    m.oldApiConnectedDeviceType = 0;
    EXPECT_EQ(m.initializeByIds(0x1234, 0x5678), 1);  // open already: opened again, keeps the bus
    EXPECT_EQ(device->mConnectedDeviceType, 0);
    EXPECT_EQ(dev->openHandles(0), 1);

    m.closeAllDevices();
    EXPECT_EQ(dev->openHandles(0), 0);
    EXPECT_EQ(device->apiScheduler(), nullptr);
    m.oldApiConnectedDeviceType = -1;
    sim::unplugAll();
}

TEST_F(SdkManagerTest, GameChatRecordIsTheOneProcessWideStore) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    EXPECT_EQ(&m.gainChatSettings(), &GainChatSettingsStore::instance());
    EXPECT_EQ(m.gainChatSettings().nvBytes().size(), 96u);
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
