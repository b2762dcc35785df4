// The records that the request methods build: id, priority, key, parameters and blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/local_device.h"
#include "engine/api_scheduler.h"
#include "tests/api/device_test_support.h"
#include "tests/support/log_capture.h"

namespace {


struct Expect {
    const char* method;
    std::function<void(DazaruBaseDevice&)> call;
    int apiId;
    const char* key;
    double param1;
    double param2;
    size_t blockSize;
};

TEST(RequestMethods, EachQueuesOneHighRecordWithTheServingControlsKeyAndItsParameters) {
    const std::vector<Expect> cases = {
        {"getDeviceType", [](DazaruBaseDevice& d) { d.getDeviceType(); }, 1, "CommonControlKey", 0, 0, 0},
        {"getTwsConnectStatus", [](DazaruBaseDevice& d) { d.getTwsConnectStatus(); }, 2, "CommonControlKey", 0, 0, 0},
        {"getAgentChannel", [](DazaruBaseDevice& d) { d.getAgentChannel(); }, 3, "CommonControlKey", 0, 0, 0},
        {"getBatteryInfo", [](DazaruBaseDevice& d) { d.getBatteryInfo(); }, 9, "MmiControlKey", 0, 0, 0},
        {"checkRemoteStatus", [](DazaruBaseDevice& d) { d.checkRemoteStatus(); }, 49, "CommonControlKey", 0, 0, 0},
        {"getDeviceInfo", [](DazaruBaseDevice& d) { d.getDeviceInfo(); }, 7, "MmiControlKey", 0, 0, 0},
        {"setDeviceName", [](DazaruBaseDevice& d) { d.setDeviceName("buds"); }, 8, "MmiControlKey", 0, 0, 1024},
        {"getAllEQSettings", [](DazaruBaseDevice& d) { d.getAllEQSettings(); }, 4, "PeqControlKey", 0, 0, 0},
        {"getRunningEQSetting", [](DazaruBaseDevice& d) { d.getRunningEQSetting(); }, 5, "PeqControlKey", 0, 0, 0},
        {"setEQSetting", [](DazaruBaseDevice& d) { d.setEQSetting(-3, 200, EqPayload{}); }, 6, "PeqControlKey", -3, 200,
         360},
        {"getAncSettings", [](DazaruBaseDevice& d) { d.getAncSettings(); }, 10, "MmiControlKey", 0, 0, 0},
        {"setAncSettings", [](DazaruBaseDevice& d) { d.setAncSettings(-1, AncSettingsRecord{}); }, 11, "MmiControlKey",
         -1, 0, 24},
        {"getGameChatBalanceSettings", [](DazaruBaseDevice& d) { d.getGameChatBalanceSettings(); }, 53,
         "DspControlKey", 0, 0, 0},
        {"setGameChatBalanceSettings", [](DazaruBaseDevice& d) { d.setGameChatBalanceSettings({1, 9600, -9600}); }, 54,
         "DspControlKey", 0, 0, 0},
        {"getGameChatMixRatio", [](DazaruBaseDevice& d) { d.getGameChatMixRatio(); }, 55, "DspControlKey", 0, 0, 0},
        {"setGameChatMixRatio", [](DazaruBaseDevice& d) { d.setGameChatMixRatio(0xFFFFFFFFu); }, 56, "DspControlKey",
         4294967295.0, 0, 0},
        {"getGameMicVolume", [](DazaruBaseDevice& d) { d.getGameMicVolume(); }, 57, "DspControlKey", 0, 0, 0},
        {"setGameMicVolume", [](DazaruBaseDevice& d) { d.setGameMicVolume(255); }, 58, "DspControlKey", 255, 0, 0},
        {"getGestureStatus", [](DazaruBaseDevice& d) { d.getGestureStatus(); }, 20, "MmiControlKey", 0, 0, 0},
        {"setGestureStatus", [](DazaruBaseDevice& d) { d.setGestureStatus(GestureSettingsRecord{}); }, 21,
         "MmiControlKey", 0, 0, 44},
        {"getMmiState", [](DazaruBaseDevice& d) { d.getMmiState(); }, 29, "MmiControlKey", 0, 0, 0},
        {"handlePhone", [](DazaruBaseDevice& d) { d.handlePhone(3000000000u); }, 30, "MmiControlKey", 3000000000.0, 0, 0},
        {"stopScanRemoteDevice", [](DazaruBaseDevice& d) { d.stopScanRemoteDevice(); }, 62, "LEAControlKey", 0, 0, 0},
        {"getLEADeviceList", [](DazaruBaseDevice& d) { d.getLEADeviceList(); }, 66, "LEAControlKey", 0, 0, 0},
        {"setDevLinkType", [](DazaruBaseDevice& d) { d.setDevLinkType(2); }, 69, "LEAControlKey", 2, 0, 0},
        {"setDongleBisName", [](DazaruBaseDevice& d) { d.setDongleBisName("n"); }, 100, "LEAControlKey", 0, 0, 1024},
        {"setDongleBisQos", [](DazaruBaseDevice& d) { d.setDongleBisQos("q"); }, 102, "LEAControlKey", 0, 0, 1024},
        {"setDongleBisCode", [](DazaruBaseDevice& d) { d.setDongleBisCode("c"); }, 104, "LEAControlKey", 0, 0, 1024},
        {"setReportRate", [](DazaruBaseDevice& d) { d.setReportRate(1000); }, 110, "YO8922UepqmekIkj", 0, 1000, 0},
        {"getReportRate", [](DazaruBaseDevice& d) { d.getReportRate(); }, 111, "YO8922UepqmekIkj", 0, 0, 0},
        {"setPowerSaving", [](DazaruBaseDevice& d) { d.setPowerSaving(1, 2, 3); }, 112, "YO8922UepqmekIkj", 0, 0, 12},
        {"getPowerSaving", [](DazaruBaseDevice& d) { d.getPowerSaving(); }, 113, "YO8922UepqmekIkj", 0, 0, 0},
        {"setKeyReMap",
         [](DazaruBaseDevice& d) {
             MouseKeyReMapInfo r{};
             r.keyid = 7;
             r.keytype = 2;
             d.setKeyReMap(r);
         },
         115, "YO8922UepqmekIkj", 7, 2, 204},
        {"mouseChangeProfile", [](DazaruBaseDevice& d) { d.mouseChangeProfile(3, 4); }, 121, "YO8922UepqmekIkj", 4, 3, 0},
        {"mouseGetProfile", [](DazaruBaseDevice& d) { d.mouseGetProfile(4); }, 122, "YO8922UepqmekIkj", 4, 0, 0},
        {"mouseRestoreSetting", [](DazaruBaseDevice& d) { d.mouseRestoreSetting(3); }, 133, "YO8922UepqmekIkj", 3, 0, 0},
        {"mouseGetBattery", [](DazaruBaseDevice& d) { d.mouseGetBattery(3); }, 134, "YO8922UepqmekIkj", 3, 0, 0},
    };
    EXPECT_EQ(cases.size(), kApiRequestTableSize);
    LogCapture log(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        auto device = std::make_shared<devtest::RecordingDevice>(0x0103);
        log.clear();
        c.call(*device);
        ASSERT_EQ(device->listener.runs.size(), 1u);
        const ApiInfo& info = device->listener.runs[0];
        EXPECT_EQ(info.apiId, c.apiId);
        EXPECT_EQ(info.handle, 0x0103);
        EXPECT_EQ(info.lockerKey, c.key);
        EXPECT_EQ(info.param1, c.param1);
        EXPECT_EQ(info.param2, c.param2);
        EXPECT_EQ(info.data.size(), c.blockSize);
        // Priority 0 puts every record in the High queue.
        EXPECT_EQ(log.count(", step = mApiQueueHigh"), 1u);
        EXPECT_EQ(log.count(", step = mApiQueueMiddle") + log.count(", step = mApiQueueLow"), 0u);
    }
}

TEST(RequestMethods, TextBlocksKeep511CharactersAndATerminator) {
    auto device = std::make_shared<devtest::RecordingDevice>(0x0000);
    std::string name(600, 'x');
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>('a' + i % 26);
    device->setDeviceName(name);
    device->setDeviceName("");
    device->setDongleBisCode(name);
    ASSERT_EQ(device->listener.runs.size(), 3u);
    for (size_t r : {size_t{0}, size_t{2}}) {
        const std::vector<uint8_t>& block = device->listener.runs[r].data;
        ASSERT_EQ(block.size(), 1024u);
        EXPECT_EQ(std::string(block.begin(), block.begin() + 511), name.substr(0, 511));
        EXPECT_EQ(block[511], 0);
    }
    EXPECT_EQ(device->listener.runs[1].data.at(0), 0);
}

TEST(RequestMethods, BlocksCarryTheRecordsInTheirLayout) {
    auto device = std::make_shared<devtest::RecordingDevice>(0x0000);
    EqPayload eq;
    eq.index = 0x01020304;
    eq.bandCount = -2;
    eq.sampleRate = 48000;
    eq.reserved = 0xDEADBEEF;  // the gap is written as zero whatever the caller left there
    eq.masterGain = -1.5;
    eq.bands[9].type = 3;
    eq.bands[9].reserved = 0xFFFFFFFF;
    eq.bands[9].q = 0.7;
    device->setEQSetting(5, 1, eq);
    device->setPowerSaving(0x11111111, 0x22222222, 0x33333333);
    AncSettingsRecord anc;
    anc.mAncMode = 2;
    anc.mPassThruGain = 3.25;
    device->setAncSettings(1, anc);
    ASSERT_EQ(device->listener.runs.size(), 3u);

    const std::vector<uint8_t>& b = device->listener.runs[0].data;
    ASSERT_EQ(b.size(), 360u);
    auto u32 = [](const std::vector<uint8_t>& v, size_t at) {
        uint32_t x;
        std::memcpy(&x, &v[at], 4);
        return x;
    };
    auto f64 = [](const std::vector<uint8_t>& v, size_t at) {
        double x;
        std::memcpy(&x, &v[at], 8);
        return x;
    };
    EXPECT_EQ(u32(b, 0), 0x01020304u);
    EXPECT_EQ(static_cast<int32_t>(u32(b, 4)), -2);
    EXPECT_EQ(u32(b, 8), 48000u);
    EXPECT_EQ(u32(b, 12), 0u);
    EXPECT_EQ(f64(b, 24), -1.5);
    EXPECT_EQ(u32(b, 40 + 9 * 32), 3u);
    EXPECT_EQ(u32(b, 40 + 9 * 32 + 4), 0u);
    EXPECT_EQ(f64(b, 40 + 9 * 32 + 24), 0.7);

    const std::vector<uint8_t>& p = device->listener.runs[1].data;
    EXPECT_EQ(u32(p, 0), 0x11111111u);
    EXPECT_EQ(u32(p, 4), 0x22222222u);
    EXPECT_EQ(u32(p, 8), 0x33333333u);

    const std::vector<uint8_t>& a = device->listener.runs[2].data;
    EXPECT_EQ(u32(a, 0), 2u);
    EXPECT_EQ(f64(a, 16), 3.25);
}

TEST(RequestMethods, DeviceStateThatRequestsRead) {
    auto device = std::make_shared<devtest::RecordingDevice>(0x0000);
    device->setDevLinkType(4);
    device->getLEADeviceList();
    device->mTarget = 12;
    device->setReportRate(500);
    ASSERT_EQ(device->listener.runs.size(), 3u);
    EXPECT_EQ(device->mDevLinkType.load(), 4);
    EXPECT_EQ(device->listener.runs[1].param1, 4);
    EXPECT_EQ(device->listener.runs[2].param1, 12);
    EXPECT_EQ(device->listener.runs[2].param2, 500);
}

TEST(RequestMethods, MouseRequestsLogTheDeviceKindBeforeQueuing) {
    LogCapture log(0);
    auto device = std::make_shared<devtest::RecordingDevice>(0x0000);
    device->mouseGetBattery(3);
    const auto lines = log.lines();
    size_t kindLine = lines.size(), queued = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].second == "MouseGetBattery DazaruDeviceType=UNKNOWN" && lines[i].first == 2) kindLine = i;
        if (lines[i].second.find(", step = addApi: MOUSE_GET_BATTERY") != std::string::npos) queued = i;
    }
    ASSERT_LT(kindLine, lines.size());
    ASSERT_LT(queued, lines.size());
    EXPECT_LT(kindLine, queued);
    // Records of ids without a name are written as NONE.
    log.clear();
    device->setDeviceName("x");
    device->setGameMicVolume(1);
    EXPECT_EQ(log.count(", step = addApi: NONE"), 2u);
}

}  // namespace
