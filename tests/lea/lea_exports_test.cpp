// The dongle request exports: the records they queue, and the values of the device they choose
// them by.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "tests/api/device_test_support.h"

namespace {

constexpr uint16_t kHandle = 0x0100;
constexpr const char* kLea = "LEAControlKey";
constexpr const char* kKbm = "YO8922UepqmekIkj";

using Bytes = std::vector<uint8_t>;

const DzRemoteDeviceAddress kAddress = {{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}, 0x05};
const Bytes kBlock = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0x00};
const Bytes kBlockWithLinkType = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0x05};

class LeaExportRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        sdk.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0x0000, nullptr));
        device = std::make_shared<devtest::RecordingDevice>(kHandle);
        ASSERT_EQ(sdk.addEntry(nullptr, device), kHandle);
    }
    void TearDown() override { DazaruSdkManager::getInstance().removeAll(); }

    struct Record {
        int apiId;
        const char* key;
        double param1;
        Bytes block;  // compared whole when sized 8 or less, else by size
    };
    void expectRecords(const std::vector<Record>& want) {
        const std::vector<ApiInfo>& runs = device->listener.runs;
        ASSERT_EQ(runs.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            EXPECT_EQ(runs[i].apiId, want[i].apiId);
            EXPECT_EQ(runs[i].handle, kHandle);
            EXPECT_EQ(runs[i].lockerKey, want[i].key);
            EXPECT_EQ(runs[i].param1, want[i].param1);
            EXPECT_EQ(runs[i].param2, 0);
            if (want[i].block.size() <= 8)
                EXPECT_EQ(runs[i].data, want[i].block);
            else
                EXPECT_EQ(runs[i].data.size(), want[i].block.size());
        }
    }

    std::shared_ptr<devtest::RecordingDevice> device;
};

TEST_F(LeaExportRecordsTest, EachExportQueuesItsRecords) {
    const Bytes text(1024, 0);
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<void(uint16_t)> call;
        std::vector<Record> records;
    };
    const std::vector<Case> cases = {
        {"GetLeaDongleStreamModeEx", {}, [](uint16_t h) { GetLeaDongleStreamModeEx(h); }, {{59, kLea, 0, {}}}},
        {"SetLeaDongleStreamModeEx", {}, [](uint16_t h) { SetLeaDongleStreamModeEx(h, 255); }, {{60, kLea, 255, {}}}},
        {"ScanRemoteDevice", {}, [](uint16_t h) { ScanRemoteDevice(h, 0xFFFF); }, {{61, kLea, 65535, {}}}},
        {"StopScanRemoteDevice", {}, [](uint16_t h) { StopScanRemoteDevice(h); }, {{62, kLea, 0, {}}}},
        {"ConnectRemoteDevice, mode 0", {}, [](uint16_t h) { ConnectRemoteDevice(h, kAddress); },
         {{62, kLea, 0, {}}, {63, kLea, 0, kBlock}}},
        {"ConnectRemoteDevice, mode 4", [&] { device->mConnectionMode = 4; },
         [](uint16_t h) { ConnectRemoteDevice(h, kAddress); },
         {{62, kLea, 0, {}}, {69, kLea, 5, {}}, {63, kLea, 0, kBlock}}},
        {"ConnectRemoteDevice, mode 0x104", [&] { device->mConnectionMode = 0x104; },
         [](uint16_t h) { ConnectRemoteDevice(h, kAddress); },
         {{62, kLea, 0, {}}, {69, kLea, 5, {}}, {63, kLea, 0, kBlock}}},
        {"DisconnectRemoteDevice, mode 0", {}, [](uint16_t h) { DisconnectRemoteDevice(h, kAddress); },
         {{64, kLea, 0, kBlock}}},
        {"DisconnectRemoteDevice, mode 4", [&] { device->mConnectionMode = 4; },
         [](uint16_t h) { DisconnectRemoteDevice(h, kAddress); }, {{69, kLea, 5, {}}, {64, kLea, 0, kBlock}}},
        {"QueryRemoteDeviceStatus", {}, [](uint16_t h) { QueryRemoteDeviceStatus(h, kAddress); },
         {{65, kLea, 0, kBlock}}},
        {"QueryRemoteDeviceList, mode 4", [&] { device->mConnectionMode = 4; },
         [](uint16_t h) { QueryRemoteDeviceList(h); }, {{74, kLea, 1.0, {}}}},
        {"QueryRemoteDeviceList, mode 0, link type 5", [] { SetDevLinkType(kHandle, 5); },
         [](uint16_t h) { QueryRemoteDeviceList(h); }, {{66, kLea, 5.0, {}}}},
        {"RemovePairedRecord", {}, [](uint16_t h) { RemovePairedRecord(h, kAddress); },
         {{73, kLea, 0, kBlockWithLinkType}}},
        {"GetAudioActiveDevice", {}, [](uint16_t h) { GetAudioActiveDevice(h); }, {{67, kLea, 0, {}}}},
        {"SetAudioActiveDevice, unknown address", {}, [](uint16_t h) { SetAudioActiveDevice(h, kAddress); },
         {{68, kLea, 255, {}}}},
        {"SetAudioActiveDevice, listed",
         [&] {
             LEAStatusResult r = devtest::report({0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}, 0x05, 1, 4, 1, 0x21);
             device->UpdateRemoteDeviceStatus(r);
         },
         [](uint16_t h) { SetAudioActiveDevice(h, kAddress); }, {{68, kLea, 0x21, {}}}},
        {"SetDevLinkType", {}, [](uint16_t h) { SetDevLinkType(h, 6); }, {{69, kLea, 6, {}}}},
        {"GetLEABroadcastDevice", {}, [](uint16_t h) { GetLEABroadcastDevice(h); }, {{70, kLea, 0, {}}}},
        {"SetLEABroadcastDevice", {}, [](uint16_t h) { SetLEABroadcastDevice(h, DzBroadcastDevice{}); },
         {{71, kLea, 0, Bytes(1025, 0)}}},
        {"QueryRemoteAllDeviceInfoList, mode 0", {}, [](uint16_t h) { QueryRemoteAllDeviceInfoList(h); },
         {{77, kLea, 0, {}}}},
        {"QueryRemoteAllDeviceInfoList, dongle link mode", [&] { device->mIsDongleLinkMode = 1; },
         [](uint16_t h) { QueryRemoteAllDeviceInfoList(h); }, {{78, kLea, 0, {}}}},
        {"GetDongleMode", {}, [](uint16_t h) { GetDongleMode(h); }, {{75, kLea, 0, {}}}},
        {"SetDongleMode", {}, [](uint16_t h) { SetDongleMode(h, 12); }, {{76, kLea, 12, {}}}},
        {"GetDongleBisName", {}, [](uint16_t h) { GetDongleBisName(h); }, {{99, kLea, 0, {}}}},
        {"SetDongleBisName", {}, [](uint16_t h) { SetDongleBisName(h, "Stage"); }, {{100, kLea, 0, text}}},
        {"GetDongleBisQos", {}, [](uint16_t h) { GetDongleBisQos(h); }, {{101, kLea, 0, {}}}},
        {"SetDongleBisQos", {}, [](uint16_t h) { SetDongleBisQos(h, "0x010203"); }, {{102, kLea, 0, text}}},
        {"GetDongleBisCode", {}, [](uint16_t h) { GetDongleBisCode(h); }, {{103, kLea, 0, {}}}},
        {"SetDongleBisCode", {}, [](uint16_t h) { SetDongleBisCode(h, ""); }, {{104, kLea, 0, text}}},
        {"QueryRemoteDeviceListLinkType", {}, [](uint16_t h) { QueryRemoteDeviceListLinkType(h, 5); },
         {{146, kKbm, 5.0, {}}}},
        {"QueryRemoteDeviceList3IN1", {}, [](uint16_t h) { QueryRemoteDeviceList3IN1(h); }, {{145, kKbm, 0, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->mConnectionMode = 0;
        device->mIsDongleLinkMode = 0;
        device->mDevLinkType = 0;
        if (c.setUp) c.setUp();
        device->listener.runs.clear();
        c.call(kHandle);
        expectRecords(c.records);

        // A handle that names no device queues nothing.
        device->listener.runs.clear();
        c.call(0x0200);
        c.call(0x0106);  // remote id 5 is listed by one case
        EXPECT_TRUE(device->listener.runs.empty());
    }
}

TEST_F(LeaExportRecordsTest, BlocksHoldWhatTheRecordsSay) {
    DzBroadcastDevice broadcast;
    std::memset(&broadcast, 0xEE, sizeof broadcast);
    broadcast.length = 3;
    broadcast.data[0] = 0x11;
    broadcast.data[1] = 0x22;
    broadcast.data[2] = 0x33;
    SetLEABroadcastDevice(kHandle, broadcast);
    // The link type a connect in mode 4 selected stays the device's.
    device->mConnectionMode = 4;
    ConnectRemoteDevice(kHandle, kAddress);
    std::string longCode(600, 'c');
    longCode[510] = 'z';
    SetDongleBisCode(kHandle, longCode.c_str());
    SetDongleBisName(kHandle, nullptr);  // nothing to send: ignored
    SetDongleBisQos(kHandle, "");

    const std::vector<ApiInfo>& runs = device->listener.runs;
    ASSERT_EQ(runs.size(), 6u);
    Bytes broadcastBlock(1025, 0);
    broadcastBlock[0] = 3;
    broadcastBlock[1] = 0x11;
    broadcastBlock[2] = 0x22;
    broadcastBlock[3] = 0x33;
    EXPECT_EQ(runs[0].data, broadcastBlock);
    EXPECT_EQ(device->mDevLinkType.load(), 5);
    EXPECT_EQ(runs[4].apiId, 104);
    ASSERT_EQ(runs[4].data.size(), 1024u);
    EXPECT_EQ(runs[4].data[510], 'z');
    EXPECT_EQ(runs[4].data[511], 0);
    EXPECT_EQ(runs[5].apiId, 102);
    EXPECT_EQ(runs[5].data, Bytes(1024, 0));
}

}  // namespace
