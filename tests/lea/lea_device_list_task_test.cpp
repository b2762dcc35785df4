// The tasks that keep the dongle's remote-device list in step with the simulated dongle, read
// back through the remote-device exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/local_device.h"
#include "api/remote_device.h"
#include "api/sdk_manager.h"
#include "lea/lea_device_list_task.h"
#include "tests/lea/dongle_fixture.h"

namespace dongletest {
namespace {

Bytes address(uint8_t first) { return {first, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}; }

sim::DongleEntry dongleEntry(uint8_t first, uint8_t id, uint8_t status2 = 0x20) {
    return {address(first), id, 0x10, status2};
}

Bytes cmdFrame(uint8_t prefix, uint16_t id, const Bytes& payload = {}) {
    const size_t length = payload.size() + 2;
    return concat({prefix, 0x05, 0x5A, static_cast<uint8_t>(length), 0x00, static_cast<uint8_t>(id),
                   static_cast<uint8_t>(id >> 8)},
                  payload);
}
Bytes setLinkFrame(uint8_t linkType) { return cmdFrame(0x00, 0x2CB2, {linkType}); }

class DeviceListTaskTest : public DongleFixture {
protected:
    explicit DeviceListTaskTest(double clockFactor = 1.0, bool behindBystander = false)
        : DongleFixture(clockFactor, behindBystander) {}

    void SetUp() override {
        DongleFixture::SetUp();
        local = std::dynamic_pointer_cast<DazaruLocalDevice>(device);
        ASSERT_TRUE(local);
    }
    void TearDown() override {
        local.reset();
        DongleFixture::TearDown();
    }

    // An entry of the remote-device list as a report of the dongle makes it.
    void addEntry(uint8_t first, uint8_t id, uint8_t state, uint8_t linkType, uint8_t listed, uint8_t status2 = 0x20) {
        LEAStatusResult r;
        r.address = address(first);
        r.remote_handle_id = id;
        r.group_id = 0x10;
        r.group_extra = status2;
        r.state = state;
        r.link_type = linkType;
        r.listed = listed;
        local->UpdateRemoteDeviceStatus(r);
    }

    // The list as the exports give it.
    std::vector<DzRemoteDeviceListRecord> exported() {
        std::vector<DzRemoteDeviceListRecord> out;
        const size_t n = local->getRemoteDeviceList().size();
        for (uint32_t i = 0; i < n; ++i) {
            DzRemoteDeviceListRecord r;
            std::memset(&r, 0, sizeof r);
            GetRemoteDeviceListResult(dongleHandle, i, &r);
            out.push_back(r);
        }
        return out;
    }
    static Bytes addressOf(const DzRemoteDeviceListRecord& r) {
        return Bytes(r.status.address, r.status.address + sizeof r.status.address);
    }
    std::vector<Bytes> exportedAddresses() {
        std::vector<Bytes> out;
        for (const DzRemoteDeviceListRecord& r : exported()) out.push_back(addressOf(r));
        return out;
    }
    LEAStatusResult stored(uint16_t handle) {
        LEAStatusResult r;
        EXPECT_TRUE(local->copyRemoteDeviceStatus(handle, r)) << handle;
        return r;
    }

    // The addresses the list was given, in order, from the local device's step lines.
    std::vector<std::string> appliedAddresses() const {
        std::vector<std::string> out;
        const std::string key = "status.address=";
        for (const auto& line : log->lines()) {
            const size_t at = line.second.find(key);
            if (at != std::string::npos) out.push_back(line.second.substr(at + key.size()));
        }
        return out;
    }

    void expectRecord(const Event& e, int type, double value1, const std::string& message) {
        EXPECT_EQ(e.type, type);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.value1, value1);
        EXPECT_EQ(e.value2, 0);
        EXPECT_EQ(e.message, message);
    }

    void runTask(std::shared_ptr<DazaruBaseTask> task, size_t results = 1) {
        queue(std::move(task));
        ASSERT_TRUE(waitResults(results));
        ASSERT_TRUE(waitIdle());
    }

    std::shared_ptr<DazaruLocalDevice> local;
};

// The address of address(first) as the local device logs it.
std::string hexOf(uint8_t first) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", first);
    return std::string(text) + "020304050607";
}

TEST_F(DeviceListTaskTest, ConnectedListTaskAppliesThePairedThenTheConnectedRecords) {
    addEntry(0xE1, 9, 0, 1, 1);
    dongle->setList(sim::DongleList::Connected, 1, {dongleEntry(0xA1, 1), dongleEntry(0xA2, 2)});
    dongle->setList(sim::DongleList::Paired, 1, {dongleEntry(0xA1, 1), dongleEntry(0xA2, 2), dongleEntry(0xA3, 3)});
    log->clear();
    auto task = std::make_shared<LEAGetConnDeviceListTask>(dongleHandle);
    task->mLinkType = 1;
    runTask(task);
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{cmdFrame(0x00, 0x2C94), cmdFrame(0x00, 0x2C96)}));
    EXPECT_EQ(task->mTaskCmdList[0]->mName, "LEAGetConnDeviceListTask(0x0000)");
    EXPECT_EQ(task->mTaskCmdList[1]->mName, "VoveLEAGetDevicePairedList0x0000)");
    EXPECT_EQ(appliedAddresses(), (std::vector<std::string>{hexOf(0xA1), hexOf(0xA2), hexOf(0xA3), hexOf(0xA1),
                                                            hexOf(0xA2)}));
    ASSERT_EQ(results().size(), 1u);
    expectRecord(results()[0], 15001, 4, "LEA get connected devices list.");
    EXPECT_TRUE(log->contains("LEAGetConnDeviceListTask(0x0000)remote_device_list count =2"));
    const std::vector<DzRemoteDeviceListRecord> list = exported();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(addressOf(list[0]), address(0xE1));
    EXPECT_EQ(list[1].status.connected, 1);
    EXPECT_EQ(list[1].link_type, 1);
    const uint16_t handle = list[1].status.handle;  // a packed field: read by value
    EXPECT_EQ(handle, 0x0001);
    EXPECT_EQ(list[3].status.connected, 0);
}

TEST_F(DeviceListTaskTest, FewerPairedRecordsThanEntriesReconcileTheListByAddress) {
    addEntry(0xA1, 1, 0, 1, 1);
    addEntry(0xE2, 8, 1, 1, 1);
    addEntry(0xE3, 9, 0, 2, 1);
    dongle->setList(sim::DongleList::Paired, 1, {dongleEntry(0xA1, 1)});
    dongle->setList(sim::DongleList::Connected, 1, {dongleEntry(0xA1, 1), dongleEntry(0xA2, 2)});
    log->clear();
    auto task = std::make_shared<LEAGetConnDeviceListTask>(dongleHandle);
    task->mLinkType = 1;
    runTask(task);
    EXPECT_EQ(appliedAddresses(), (std::vector<std::string>{hexOf(0xA1), hexOf(0xA2)}));
    EXPECT_EQ(exportedAddresses(), (std::vector<Bytes>{address(0xA1), address(0xA2)}));
    expectRecord(results()[0], 15001, 2, "LEA get connected devices list.");
}

TEST_F(DeviceListTaskTest, InfoListTaskReconcilesByLinkTypeAndReportsOnlyWithoutConnections) {
    struct Row {
        const char* what;
        std::vector<sim::DongleEntry> connected;
        std::vector<Bytes> remaining;
        int type;
        double value1;
        const char* message;
    };
    const Row rows[] = {
        {"nothing connected", {}, {address(0xA1), address(0xC1)}, 15001, 2, "LEA update device status."},
        {"one connected afterwards", {dongleEntry(0xA1, 1)}, {address(0xA1), address(0xC1)}, -1, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        local->syncRemoteDeviceList({});  // empties the list
        addEntry(0xA1, 1, 0, 1, 1);
        addEntry(0xB1, 2, 0, 1, 0);  // not bonded: goes with an empty paired list
        addEntry(0xC1, 3, 0, 2, 1);
        dongle->setList(sim::DongleList::Connected, 1, row.connected);
        rec.clear();
        dev->clearRecords();
        auto task = std::make_shared<LEAGetAllDeviceInfoListTask>(dongleHandle);
        task->mLinkType = 1;
        runTask(task);
        EXPECT_EQ(sentFrames(), (std::vector<Bytes>{cmdFrame(0x00, 0x2C96), cmdFrame(0x00, 0x2C94)}));
        EXPECT_EQ(task->mTaskCmdList[0]->mName, "LEAGetPairedDeviceListTask(0x0000)");
        EXPECT_EQ(task->mTaskCmdList[1]->mName, "LEAGetConnDeviceListTask(0x0000)");
        EXPECT_EQ(exportedAddresses(), row.remaining);
        ASSERT_EQ(results().size(), 1u);
        expectRecord(results()[0], row.type, row.value1, row.message);
    }
}

TEST_F(DeviceListTaskTest, NameTaskStoresEachConnectedDevicesNameInItsBlock) {
    addEntry(0xA1, 5, 1, 4, 1);
    addEntry(0xB1, 6, 0, 4, 1);
    addEntry(0xC1, 7, 1, 5, 1);
    const std::string longName(70, 'L');
    dongle->setName(address(0xA1), Bytes(longName.begin(), longName.end()));
    dongle->setName(address(0xC1), Bytes(20, 'c'));
    auto task = std::make_shared<LEAGetAllDeviceNameTask>(dongleHandle);
    runTask(task);
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{setLinkFrame(4), cmdFrame(0x00, 0x2C98, address(0xA1)),
                                                setLinkFrame(5), cmdFrame(0x00, 0x2C98, address(0xC1))}));
    EXPECT_EQ(task->mTaskCmdList[0]->mName, "HID_LINK_TYPE_4");
    EXPECT_EQ(task->mTaskCmdList[1]->mName, "VoveLEAGetDeviceName(0x0005)");
    EXPECT_EQ(task->mTaskCmdList[3]->mName, "VoveLEAGetDeviceName(0x0007)");
    expectRecord(results()[0], -1, 0, "");
    const LEAStatusResult a = stored(0x0005);
    EXPECT_EQ(Bytes(a.name, a.name + sizeof a.name), Bytes(64, 'L'));  // cut, unterminated
    EXPECT_EQ(std::string(exported()[0].name), std::string(63, 'L'));
    EXPECT_EQ(stored(0x0006).name[0], 0);

    // A shorter name leaves nothing of the longer one behind.
    dongle->setName(address(0xC1), {'C', 'e', 'e'});
    rec.clear();
    runTask(std::make_shared<LEAGetAllDeviceNameTask>(dongleHandle));
    const LEAStatusResult c = stored(0x0007);
    EXPECT_EQ(Bytes(c.name, c.name + sizeof c.name), concat({'C', 'e', 'e'}, Bytes(61, 0x00)));
}

TEST_F(DeviceListTaskTest, TasksWithoutAConnectedDeviceReportAtOnceThroughTheLeAudioControlWhenTheyReport) {
    addEntry(0xA1, 5, 0, 4, 1);
    struct Row {
        const char* what;
        std::function<std::shared_ptr<DazaruBaseTask>()> make;
        bool report;
        bool onCommonControl;
        int type;
        double value1;
        const char* message;
    };
    const uint16_t h = dongleHandle;
    const Row rows[] = {
        {"names, reporting", [h] { return std::make_shared<LEAGetAllDeviceNameTask>(h); }, true, false, -1, 0, ""},
        {"names, silent", [h] { return std::make_shared<LEAGetAllDeviceNameTask>(h); }, false, false, -1, 0, ""},
        {"names on another control", [h] { return std::make_shared<LEAGetAllDeviceNameTask>(h); }, true, true, -1, 0,
         ""},
        {"channels", [h] { return std::make_shared<LEAGetAllDeviceChannelTask>(h); }, true, false, 15001, 1,
         "LEA get connected devices list."},
        {"channels, silent", [h] { return std::make_shared<LEAGetAllDeviceChannelTask>(h); }, false, false, 15001, 1,
         "LEA get connected devices list."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rec.clear();
        log->clear();
        auto task = row.make();
        task->mIsReportResult = row.report;
        std::shared_ptr<DazaruCommonControl> runner = control;
        if (row.onCommonControl) runner = device->getCommonControl();
        runner->addTask(task);
        // Delivered on this thread, before addTask returns; a silent task delivers none.
        ASSERT_EQ(results().size(), row.report ? 1u : 0u);
        if (row.report) expectRecord(results()[0], row.type, row.value1, row.message);
        ASSERT_TRUE(ctltest::eventually([&] { return idle(*runner); }));
        EXPECT_EQ(results().size(), row.report ? 1u : 0u) << "no further record";
        EXPECT_TRUE(sentFrames().empty());
        if (row.report) EXPECT_TRUE(log->contains("tag = DazaruLEAControl(0x0000), step = updateResult"));
    }
}

TEST_F(DeviceListTaskTest, ChannelTaskAsksEachConnectedDeviceAndKeepsTheAnswerWhereItCounts) {
    device->mConnectionMode = 4;  // remote devices are reached by their ids
    addEntry(0xA1, 5, 1, 4, 1, 0xFF);
    addEntry(0xB1, 6, 1, 4, 1, 0x20);
    addEntry(0xC1, 7, 0, 4, 1, 0x20);
    dongle->setRemoteChannel(5, 2);
    dongle->setRemoteChannel(6, 3);
    auto task = std::make_shared<LEAGetAllDeviceChannelTask>(dongleHandle);
    runTask(task);
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{cmdFrame(0x05, 0x0CD4), cmdFrame(0x06, 0x0CD4)}));
    EXPECT_EQ(task->mTaskCmdList[0]->mName, "GetAgentChannelCmd(0x0005)");
    EXPECT_EQ(stored(0x0005).channel, 0xFF);  // asked, not stored
    EXPECT_EQ(stored(0x0006).channel, 3);
    EXPECT_EQ(stored(0x0007).channel, 0xFF);
    expectRecord(results()[0], 15001, 3, "LEA get connected devices list.");
    EXPECT_EQ(exported()[1].channel, 3);
}

class SecondDongleListTest : public DeviceListTaskTest {
protected:
    SecondDongleListTest() : DeviceListTaskTest(1.0, true) {}
};

TEST_F(SecondDongleListTest, ChannelCommandsTakeTheHandleTheirEntryHolds) {
    device->mConnectionMode = 4;
    addEntry(0xA1, 5, 1, 4, 1, 0x20);
    dongle->setRemoteChannel(5, 2);
    auto task = std::make_shared<LEAGetAllDeviceChannelTask>(dongleHandle);
    runTask(task);
    ASSERT_EQ(task->mTaskCmdList.size(), 1u);
    EXPECT_EQ(task->mTaskCmdList[0]->mName, "GetAgentChannelCmd(0x0105)");
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{cmdFrame(0x05, 0x0CD4)}));
    EXPECT_EQ(stored(0x0105).channel, 2);
    EXPECT_EQ(results()[0].value1, 1);
}

const std::vector<Bytes> kThreeInOneFrames = {
    setLinkFrame(6), cmdFrame(0x00, 0x2C94), cmdFrame(0x00, 0x2C96),
    setLinkFrame(5), cmdFrame(0x00, 0x2C94), cmdFrame(0x00, 0x2C96),
    setLinkFrame(4), cmdFrame(0x00, 0x2C94), cmdFrame(0x00, 0x2C96),
};

TEST_F(DeviceListTaskTest, ThreeInOneWithNothingAnywhereEmptiesTheList) {
    addEntry(0xA1, 5, 1, 4, 1);
    addEntry(0xB1, 6, 0, 5, 1);
    auto task = std::make_shared<LEAGetConnDeviceList3in1Task>(dongleHandle);
    EXPECT_EQ(task->mName, "LEAGetConnDeviceList3in1Task(0x0000)");
    runTask(task);
    EXPECT_EQ(sentFrames(), kThreeInOneFrames);
    const char* names[] = {"HID_MS_LINK_TYPE",       "HID_MS_CONN_LIST",       "HID_MS_PAIR_LIST",
                           "HID_KB_LINK_TYPE",       "HID_KB_CONN_LIST",       "HID_KB_PAIR_LIST",
                           "HID_AUDIO_HS_LINK_TYPE", "HID_AUDIO_HS_CONN_LIST", "HID_AUDIO_HS_PAIR_LIST"};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(task->mTaskCmdList[i]->mName, names[i]);
    EXPECT_TRUE(local->getRemoteDeviceList().empty());
    expectRecord(results()[0], 15001, 0, "LEA get connected devices list.");
    EXPECT_TRUE(log->contains("LEAGetConnDeviceList3in1Task(0x0000)GetRemoteDeviceCount count =2"));
}

TEST_F(DeviceListTaskTest, ThreeInOneAppliesTheMergedListsInLinkTypeOrder) {
    addEntry(0xE1, 9, 0, 4, 1);
    dongle->setList(sim::DongleList::Paired, 5, {dongleEntry(0xA1, 1)});
    dongle->setList(sim::DongleList::Paired, 4, {dongleEntry(0xA1, 1)});
    log->clear();
    runTask(std::make_shared<LEAGetConnDeviceList3in1Task>(dongleHandle));
    EXPECT_EQ(appliedAddresses(), (std::vector<std::string>{hexOf(0xA1), hexOf(0xA1)}));
    std::vector<std::string> linkTypes;
    for (const auto& line : log->lines())
        if (line.second.find("DazaruLocalDevice(0x0000)status.link_type=") == 0) linkTypes.push_back(line.second);
    EXPECT_EQ(linkTypes, (std::vector<std::string>{"DazaruLocalDevice(0x0000)status.link_type=5",
                                                   "DazaruLocalDevice(0x0000)status.link_type=4"}));
    EXPECT_EQ(stored(0x0001).link_type, 4);
    EXPECT_EQ(stored(0x0001).listed, 1);
    expectRecord(results()[0], 15001, 2, "LEA get connected devices list.");
}

class DeviceListTimeoutTest : public DeviceListTaskTest {
protected:
    DeviceListTimeoutTest() : DeviceListTaskTest(50.0) {}
};

TEST_F(DeviceListTimeoutTest, ASilentListCommandEndsTheThreeInOneAndTheTasksBehindIt) {
    addEntry(0xA1, 5, 1, 4, 1);
    dongle->setList(sim::DongleList::Paired, 6, {dongleEntry(0xB1, 1)});
    dongle->silence(0x2C94, true);
    queue(std::make_shared<LEAGetConnDeviceList3in1Task>(dongleHandle));
    queue(std::make_shared<LEAGetAllDeviceNameTask>(dongleHandle), false);
    ASSERT_TRUE(waitResults(1));
    ASSERT_TRUE(waitIdle());
    const std::vector<Event> r = results();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status, kStatusTimeout);
    EXPECT_EQ(r[0].message.rfind("LEA_GET_CONN_DEVICE_LIST_3IN1->HID_MS_CONN_LIST:", 0), 0u) << r[0].message;
    EXPECT_EQ(sentFrames().size(), 5u);  // the link type, then the list four times
    EXPECT_EQ(exportedAddresses(), std::vector<Bytes>{address(0xA1)});
}

TEST_F(DeviceListTaskTest, APairedAndConnectedDeviceSurvivesTheBondedListRefreshes) {
    // The bonded lists by the dongle link mode: link type 3 first (none there), then 1.
    device->mIsDongleLinkMode = 1;
    device->mConnectionMode = 4;  // remote devices are reached by their ids
    dongle->setList(sim::DongleList::Paired, 1, {dongleEntry(0xA1, 5)});
    dongle->setList(sim::DongleList::Connected, 1, {dongleEntry(0xA1, 5)});
    dongle->setName(address(0xA1), {'B', 'u', 'd', 's'});
    dongle->setRemoteChannel(5, 2);
    QueryRemoteAllDeviceInfoList(dongleHandle);
    ASSERT_TRUE(waitResults(1));
    ASSERT_TRUE(waitIdle());
    const std::shared_ptr<DazaruBaseDevice> remote = DazaruSdkManager::getInstance().getDevice(0x0005);
    ASSERT_TRUE(remote);
    SetTargetDeviceEx(0x0005, 9);

    for (int refresh = 1; refresh <= 2; ++refresh) {
        SCOPED_TRACE(refresh);
        rec.clear();
        QueryRemoteAllDeviceInfoList(dongleHandle);
        ASSERT_TRUE(waitResults(1));
        ASSERT_TRUE(waitIdle());
        expectRecord(results()[0], 15001, 1, "LEA get connected devices list.");
        EXPECT_EQ(DazaruSdkManager::getInstance().getDevice(0x0005), remote);
        EXPECT_EQ(GetTargetDeviceEx(0x0005), 9);
        const LEAStatusResult s = stored(0x0005);
        EXPECT_EQ(s.listed, 1);
        EXPECT_EQ(s.state, 1);
        EXPECT_EQ(s.link_type, 1);
        EXPECT_EQ(s.channel, 2);
        EXPECT_STREQ(exported()[0].name, "Buds");
    }
}

TEST_F(DeviceListTaskTest, ReportsKeepWhatTheyDoNotCarryAndAnUnknownAddressAddsNoDevice) {
    // A keyboard listed under link type 5.
    const sim::DongleEntry keyboard = dongleEntry(0xA1, 5, 0x20);
    dongle->setList(sim::DongleList::Paired, 5, {keyboard});
    dongle->setList(sim::DongleList::Connected, 5, {keyboard});
    dongle->setName(address(0xA1), {'K', 'B'});
    SetDevLinkType(dongleHandle, 5);
    QueryRemoteDeviceList(dongleHandle);
    ASSERT_TRUE(waitResults(2));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(GetRemoteDeviceIdByLinkType(dongleHandle, 5), 0x0005);

    // It reconnects: the indications carry neither its link type nor its second status byte.
    rec.clear();
    sim::notifyConnection(*dev, 0, keyboard);
    sim::notifyConnection(*dev, 1, keyboard);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(GetRemoteDeviceIdByLinkType(dongleHandle, 5), 0x0005);
    EXPECT_EQ(stored(0x0005).link_type, 5);
    EXPECT_EQ(stored(0x0005).group_extra, 0x20);
    // The names are asked under its own link type.
    dev->clearRecords();
    rec.clear();
    runTask(std::make_shared<LEAGetAllDeviceNameTask>(dongleHandle));
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{setLinkFrame(5), cmdFrame(0x00, 0x2C98, address(0xA1))}));

    // The dongle forgets it: the status answer names no link type and no status byte either.
    dongle->setList(sim::DongleList::Paired, 5, {});
    dongle->setList(sim::DongleList::Connected, 5, {});
    for (uint8_t first : {0xA1, 0xB1}) {
        const Bytes asked = address(first);
        DzRemoteDeviceAddress record{};
        std::memcpy(record.address, asked.data(), asked.size());
        rec.clear();
        QueryRemoteDeviceStatus(dongleHandle, record);
        ASSERT_TRUE(waitResults(1));
        ASSERT_TRUE(waitIdle());
        expectRecord(results()[0], 15004, 0, std::string(asked.begin(), asked.end()));
    }
    EXPECT_EQ(exportedAddresses(), std::vector<Bytes>{address(0xA1)});
    const LEAStatusResult s = stored(0x0005);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.link_type, 5);
    EXPECT_EQ(s.group_extra, 0x20);
}

TEST_F(DeviceListTaskTest, ExportsReadTheStoredStatuses) {
    addEntry(0xA1, 5, 0, 4, 1, 0x21);
    addEntry(0xB1, 6, 1, 4, 1, 0x22);
    addEntry(0xC1, 7, 1, 5, 1, 0x23);
    local->getRemoteDevice(0x0006)->setStoredChannel(2);
    local->getRemoteDevice(0x0006)->setStoredName({'B', 'u', 'd', 's'});
    local->getRemoteDevice(0x0007)->setStoredName(Bytes(64, 'N'));

    DzRemoteDeviceListRecord r;
    std::memset(&r, 0xA5, sizeof r);
    GetRemoteDeviceListResult(dongleHandle, 1, &r);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(Bytes(bytes, bytes + 7), address(0xB1));
    EXPECT_EQ(bytes[7], 0xA5);  // not written
    EXPECT_EQ(bytes[8], 0x06);  // handle, low byte first
    EXPECT_EQ(bytes[9], 0x00);
    EXPECT_EQ(Bytes(bytes + 10, bytes + 15), (Bytes{0x10, 0x22, 0x01, 0x04, 0x02}));
    EXPECT_STREQ(r.name, "Buds");
    GetRemoteDeviceListResult(dongleHandle, 2, &r);
    EXPECT_EQ(std::string(r.name), std::string(63, 'N'));

    // Past the end, a handle of no device, no record: nothing written.
    for (uint16_t handle : {dongleHandle, uint16_t{0x0200}}) {
        std::memset(&r, 0xA5, sizeof r);
        GetRemoteDeviceListResult(handle, handle == dongleHandle ? 3 : 0, &r);
        EXPECT_EQ(Bytes(bytes, bytes + sizeof r), Bytes(sizeof r, 0xA5));
    }
    GetRemoteDeviceListResult(dongleHandle, 0, nullptr);
    // A remote device's handle reads its dongle's list.
    std::memset(&r, 0, sizeof r);
    GetRemoteDeviceListResult(0x0005, 0, &r);
    EXPECT_EQ(addressOf(r), address(0xA1));

    // Status: exactly 13 bytes, so a write past them shows under ASan.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[13]);
    auto* status = reinterpret_cast<DzRemoteDeviceStatus*>(buffer.get());
    DzRemoteDeviceAddress asked{};
    std::memcpy(asked.address, address(0xC1).data(), 7);
    asked.link_type = 0x99;
    std::memset(buffer.get(), 0xA5, 13);
    GetRemoteDeviceStatus(dongleHandle, asked, status);
    EXPECT_EQ(Bytes(buffer.get(), buffer.get() + 13),
              concat(address(0xC1), {0xA5, 0x07, 0x00, 0x10, 0x23, 0x01}));
    asked.address[6] = 0x08;
    std::memset(buffer.get(), 0xA5, 13);
    GetRemoteDeviceStatus(dongleHandle, asked, status);
    GetRemoteDeviceStatus(dongleHandle, asked, nullptr);
    EXPECT_EQ(Bytes(buffer.get(), buffer.get() + 13), Bytes(13, 0xA5));

    // The first connected device of the link type.
    EXPECT_EQ(GetRemoteDeviceIdByLinkType(dongleHandle, 4), 0x0006);
    EXPECT_EQ(GetRemoteDeviceIdByLinkType(dongleHandle, 5), 0x0007);
    EXPECT_EQ(GetRemoteDeviceIdByLinkType(dongleHandle, 6), 0xFFFF);
    EXPECT_EQ(GetRemoteDeviceIdByLinkType(0x0200, 4), 0xFFFF);
}

}  // namespace
}  // namespace dongletest
