// The UC headset features through their exports against the simulated headset: every API id's
// frame, route and record, the answer checks, the host-name count and the handler parameters.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "custom/uc_cmds.h"
#include "custom/uc_tasks.h"
#include "tests/api/device_test_support.h"
#include "tests/custom/custom_sim_fixture.h"
#include "tests/sim/uc_service.h"

namespace {

using namespace customtest;
using sim::Earbud;
using sim::UcState;

// A command frame on the routing byte: 05 5A, the length, the id, the payload.
Bytes sent(uint8_t prefix, uint16_t id, const Bytes& payload = {}) {
    Bytes b{prefix};
    const Bytes f = sim::frame::command(id, payload);
    b.insert(b.end(), f.begin(), f.end());
    return b;
}

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// A host-name record: 7 header bytes, the name length, the name.
Bytes hostName(const std::string& name, uint32_t length) {
    Bytes b{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(length >> (8 * i)));
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class UcFeaturesTest : public CustomSimFixture {
protected:
    void addServices(sim::EarbudPairSim& headset) override {
        uc = sim::addUcFeatures(headset);
        headset.mapChannel(0x80, &headset.agent);  // the route of a device behind a dongle
    }
    void TearDown() override {
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
        CustomSimFixture::TearDown();
    }
    void agent(const std::function<void(UcState&)>& change) { uc->update(Earbud::Agent, change); }

    std::shared_ptr<sim::UcStore> uc;
};

struct UcCase {
    const char* name;
    std::function<void()> call;
    std::vector<Bytes> frames;  // routing byte, then the frame
    int type;
    Bytes message;  // value 1 is its length for byte results
    double value1;
};

TEST_F(UcFeaturesTest, EveryApiIdSendsItsFrameOnItsRouteAndReportsItsRecord) {
    const Bytes map20 = pattern(20, 3);
    const Bytes le = hostName("Ann!", 4);
    agent([&](UcState& s) {
        s.values[0x0042] = 5;
        s.notificationMap = map20;
        s.telemetry[2] = {0xAA, 0xBB, 0xCC};
        s.leNames = le;
    });
    const std::vector<UcCase> cases = {
        {"wear detection set", [] { SetWearDetection(kHandle, 1); }, {sent(0, 0x0020, {1})}, -1, {}, 0},
        {"wear detection get", [] { GetWearDetection(kHandle); }, {sent(0, 0x0021)}, 20008, {}, 1},
        {"busy light set", [] { SetBusyLightStatus(kHandle, 1); }, {sent(0, 0x0022, {1})}, -1, {}, 0},
        {"busy light get", [] { GetBusyLightStatus(kHandle); }, {sent(0, 0x0023)}, 20009, {}, 1},
        {"UC profile set", [] { SetUcProfile(kHandle, 2); }, {sent(0, 0x0040, {2})}, -1, {}, 0},
        {"UC profile get", [] { GetUcProfile(kHandle); }, {sent(0, 0x0041)}, 20010, {}, 2},
        {"UC app status", [] { GetUcAppStatus(kHandle); }, {sent(0, 0x0042)}, 20011, {}, 5},
        {"activation set", [] { SetNotificationActivation(kHandle, 2, 0x0100); }, {sent(0, 0x0060, {2, 0x00, 0x01})},
         -1, {}, 0},
        {"activation get", [] { GetNotificationActivation(kHandle, 2); }, {sent(0, 0x0061, {2})}, 20012, {0x00, 0x01},
         2},
        {"notification map", [] { GetNotificationMap(kHandle, 0); }, {sent(0, 0x0062)}, 20013, map20, 20},
        {"telemetry", [] { GetTelemetryData(kHandle, 2); }, {sent(0, 0x0070, {2})}, 20014, {0xAA, 0xBB, 0xCC}, 3},
        {"loopback", [] { SetLoopbackData(kHandle, DzLoopbackData{0x01, 0, 0x1234, 0x02, 0}); },
         {sent(0, 0x0080, {0x01, 0x34, 0x12, 0x02})}, -1, {}, 0},
        {"voice guidance set", [] { SetVoiceGuidance(kHandle, 3); }, {sent(0, 0x0024, {3})}, -1, {}, 0},
        {"voice guidance get", [] { GetVoiceGuidance(kHandle); }, {sent(0, 0x0025)}, 20016, {}, 3},
        {"AINR", [] { SetAinrStatus(kHandle, 1); }, {sent(0, 0x0E0D, {1})}, -1, {}, 0},
        {"device information, no data", [] { GetDisInformation(kHandle, 1); }, {sent(0, 0x0063, {1})}, 20017, {}, 0},
        {"host names", [] { GetMultiHostName(kHandle); }, {sent(0, 0x0CC5), sent(0, 0x0CC6)}, 20018,
         join({0x01}, le), 16},
    };
    for (const UcCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->clearRecords();
        const Event r = run(c.call);
        EXPECT_EQ(sentFrames(), c.frames);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, kStatusSuccess);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, 0);
        EXPECT_EQ(messageBytes(r, c.message.size() + 1), join(c.message, {0x00}));
    }
    EXPECT_EQ(uc->state(Earbud::Agent).loopback, (Bytes{0x01, 0x34, 0x12, 0x02}));
    EXPECT_EQ(uc->state(Earbud::Agent).values.at(0x0E0D), 1);
}

TEST_F(UcFeaturesTest, ARefusedSetIsResentOnlyAfterEachTimeOut) {
    agent([](UcState& s) { s.refused[0x0022] = 0x01; });
    const Event r = run([] { SetBusyLightStatus(kHandle, 1); });
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "SET_BUSY_LIGHT_STATUS_TASK->VoveSetBusyLightStatus(0x0000):ERROR_STATUS timeout");
    EXPECT_EQ(sentFrames(), std::vector<Bytes>(4, sent(0, 0x0022, {1})));
    EXPECT_EQ(ctltest::Recorder::count(rec.events(), Event::Api, 10002), 3u);
}

struct EchoCase {
    const char* name;
    std::function<void(UcState&)> setUp;
    std::function<void()> call;
    int type;
    int status;
    double value1;
    Bytes message;
    std::vector<const char*> lines;
};

TEST_F(UcFeaturesTest, EchoedSelectorsAreCheckedAndTheKeptBytesReported) {
    const std::vector<EchoCase> cases = {
        {"activation of sub id 3",
         [](UcState& s) { s.rawAnswers[0x0061] = {0x05, 0x5B, 0x06, 0x00, 0x61, 0x00, 0x00, 0x03, 0x34, 0x12}; },
         [] { GetNotificationActivation(kHandle, 3); }, 20012, kStatusSuccess, 3, {0x34, 0x12, 0x00},
         {"VoveGetNotificationActivation(0x0000)variable = ret_sub_id: 3",
          "VoveGetNotificationActivation(0x0000)variable = sub_id: 3"}},
        {"activation echoing 4",
         [](UcState& s) { s.rawAnswers[0x0061] = {0x05, 0x5B, 0x06, 0x00, 0x61, 0x00, 0x00, 0x04, 0x34, 0x12}; },
         [] { GetNotificationActivation(kHandle, 3); }, -1, kStatusTimeout, 0, {},
         {"VoveGetNotificationActivation(0x0000)check sub id fail!"}},
        {"telemetry without data",
         [](UcState& s) { s.rawAnswers[0x0070] = {0x05, 0x5B, 0x04, 0x00, 0x70, 0x00, 0x00, 0x02}; },
         [] { GetTelemetryData(kHandle, 2); }, 20014, kStatusSuccess, 0, {0x00}, {}},
        {"telemetry echoing 5",
         [](UcState& s) { s.rawAnswers[0x0070] = {0x05, 0x5B, 0x05, 0x00, 0x70, 0x00, 0x00, 0x05, 0xAA}; },
         [] { GetTelemetryData(kHandle, 2); }, -1, kStatusTimeout, 0, {},
         {"VoveGetTelemetryData(0x0000)check telemetry id fail!"}},
        {"UC profile 2", [](UcState& s) { s.rawAnswers[0x0041] = {0x05, 0x5B, 0x04, 0x00, 0x41, 0x00, 0x00, 0x02}; },
         [] { GetUcProfile(kHandle); }, 20010, kStatusSuccess, 2, {0x00}, {}},
    };
    for (const EchoCase& c : cases) {
        SCOPED_TRACE(c.name);
        agent([&](UcState& s) {
            s.rawAnswers.clear();
            c.setUp(s);
        });
        log->clear();
        const Event r = run(c.call);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(messageBytes(r, c.message.size()), c.message);
        for (const char* line : c.lines) EXPECT_GE(log->count(line), 1u) << line;
    }
}

TEST_F(UcFeaturesTest, LongDataFillsTheMessageAndValueOneCountsItAll) {
    const Bytes map = pattern(1100, 9);
    agent([&](UcState& s) { s.notificationMap = map; });
    const Event r = run([] { GetNotificationMap(kHandle, 0); });
    EXPECT_EQ(r.type, 20013);
    EXPECT_EQ(r.value1, 1100);
    EXPECT_EQ(r.rawMessage, Bytes(map.begin(), map.begin() + 1024));
}

struct HostNameCase {
    const char* name;
    Bytes le;
    Bytes edr;
    uint8_t count;
};

TEST_F(UcFeaturesTest, HostNamesAreCountedOverTheJoinedAnswersWithoutReadingPastThem) {
    const Bytes one = hostName("Ann!", 4);
    const std::vector<HostNameCase> cases = {
        {"one LE name", one, {}, 1},
        {"none", {}, {}, 0},
        {"one LE, two EDR", one, join(hostName("Bo", 2), hostName("Cy", 2)), 3},
        {"a record across both answers", Bytes(one.begin(), one.begin() + 9), Bytes(one.begin() + 9, one.end()), 1},
        {"a length of 0xFFFFFFFF ends the walk", hostName("xy", 0xFFFFFFFFu), one, 1},
        {"a 9-byte tail", one, Bytes(9, 0xEE), 2},
        {"more than the message holds", hostName(std::string(1089, 'n'), 1089), one, 2},
    };
    for (const HostNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        agent([&](UcState& s) {
            s.leNames = c.le;
            s.edrNames = c.edr;
        });
        const Event r = run([] { GetMultiHostName(kHandle); });
        const Bytes joined = join(c.le, c.edr);
        EXPECT_EQ(r.type, 20018);
        EXPECT_EQ(r.value1, static_cast<double>(joined.size() + 1));
        const Bytes expected = join({c.count}, Bytes(joined.begin(), joined.begin() + std::min<size_t>(joined.size(), 1023)));
        EXPECT_EQ(messageBytes(r, expected.size()), expected);
    }
}

struct RouteCase {
    const char* name;
    std::function<void()> call;
    uint8_t prefix;
};

TEST_F(UcFeaturesTest, BehindADongleTheDeviceRoutedTasksUseRouteOneAndTheLocalOnesStay) {
    SetConnectedDeviceTypeEx(kHandle, 1);
    const std::vector<RouteCase> cases = {
        {"wear detection set", [] { SetWearDetection(kHandle, 1); }, 0x80},
        {"wear detection get", [] { GetWearDetection(kHandle); }, 0x80},
        {"busy light set", [] { SetBusyLightStatus(kHandle, 1); }, 0x80},
        {"busy light get", [] { GetBusyLightStatus(kHandle); }, 0x80},
        {"UC profile set", [] { SetUcProfile(kHandle, 1); }, 0x80},
        {"UC profile get", [] { GetUcProfile(kHandle); }, 0x80},
        {"UC app status", [] { GetUcAppStatus(kHandle); }, 0x80},
        {"activation set", [] { SetNotificationActivation(kHandle, 1, 1); }, 0x80},
        {"activation get", [] { GetNotificationActivation(kHandle, 1); }, 0x80},
        {"telemetry", [] { GetTelemetryData(kHandle, 1); }, 0x80},
        {"voice guidance set", [] { SetVoiceGuidance(kHandle, 1); }, 0x80},
        {"host names", [] { GetMultiHostName(kHandle); }, 0x80},
        {"voice guidance get", [] { GetVoiceGuidance(kHandle); }, 0x00},
        {"device information", [] { GetDisInformation(kHandle, 1); }, 0x00},
        {"AINR", [] { SetAinrStatus(kHandle, 1); }, 0x00},
        {"loopback", [] { SetLoopbackData(kHandle, DzLoopbackData{}); }, 0x00},
        {"notification map, host's 0", [] { GetNotificationMap(kHandle, 0); }, 0x00},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->clearRecords();
        const Event r = run(c.call);
        EXPECT_EQ(r.status, kStatusSuccess);
        ASSERT_FALSE(dev->commands().empty());
        for (const sim::SimFrame& f : dev->commands()) EXPECT_EQ(f.channel, c.prefix);
    }
}

TEST_F(UcFeaturesTest, TheNotificationMapGoesWhereTheHostsByteSays) {
    DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x01);
    const Bytes partnerMap = pattern(5, 0x40);
    uc->update(Earbud::Partner, [&](UcState& s) { s.notificationMap = partnerMap; });
    const Event r = run([] { GetNotificationMap(kHandle, 3); });
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{0x80, 0x05, 0x5A, 0x0A, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x05, 0x5A, 0x02,
                                                 0x00, 0x62, 0x00}}));
    EXPECT_EQ(r.type, 20013);
    EXPECT_EQ(r.value1, 5);
    EXPECT_EQ(messageBytes(r, 5), partnerMap);
}

TEST(UcAnswerChecks, AnswersShorterThanTheirParserReadsAreRefusedUnread) {
    struct Case {
        const char* name;
        std::shared_ptr<BaseVovePacket> packet;
        Bytes answer;  // routing byte 00, then the frame
    };
    auto activation = std::make_shared<VoveGetNotificationActivation>(0x0000);
    activation->mValue = 3;
    auto telemetry = std::make_shared<VoveGetTelemetryData>(0x0000);
    telemetry->mValue = 2;
    const std::vector<Case> cases = {
        {"one-byte get of 7 bytes", std::make_shared<VoveGetBusyLightStatus>(0x0000),
         {0x00, 0x05, 0x5B, 0x02, 0x00, 0x23, 0x00, 0x00}},
        {"activation of 9 bytes", activation, {0x00, 0x05, 0x5B, 0x05, 0x00, 0x61, 0x00, 0x00, 0x03, 0x34}},
        {"telemetry of 7 bytes", telemetry, {0x00, 0x05, 0x5B, 0x02, 0x00, 0x70, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.packet->respParser(c.answer));
        EXPECT_EQ(c.packet->mResultCode, 34);
        EXPECT_TRUE(c.packet->mResults.empty());
    }
    // The byte-block parser takes an answer ending with its status, keeping nothing.
    VoveGetDisInformation dis(0x0000);
    ASSERT_TRUE(dis.respParser({0x00, 0x05, 0x5B, 0x03, 0x00, 0x63, 0x00, 0x00}));
    ASSERT_EQ(dis.mResults.size(), 1u);
    EXPECT_TRUE(dis.mResults[0]->mData.empty());
}

struct ParamCase {
    const char* name;
    ApiId apiId;
    double param1;
    double param2;
    Bytes block;
    Bytes sent;
};

TEST_F(UcFeaturesTest, HandlersTruncateAndNarrowTheirParameters) {
    const std::vector<ParamCase> cases = {
        {"300.0", ApiId::SET_BUSY_LIGHT_STATUS, 300.0, 0, {}, sent(0, 0x0022, {44})},
        {"1.9", ApiId::SET_BUSY_LIGHT_STATUS, 1.9, 0, {}, sent(0, 0x0022, {1})},
        {"-1.0", ApiId::SET_BUSY_LIGHT_STATUS, -1.0, 0, {}, sent(0, 0x0022, {0xFF})},
        {"activation value of 17 bits", ApiId::SET_NOTIFICATION_ACTIVATION, 258.0, 70000.0, {},
         sent(0, 0x0060, {0x02, 0x70, 0x11})},
        {"loopback block", ApiId::SET_LOOPBACK_DATA, 0, 0, {0x01, 0x00, 0x34, 0x12, 0x07, 0x00},
         sent(0, 0x0080, {0x01, 0x34, 0x12, 0x07})},
    };
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->clearRecords();
        const Event r = run([&] { device->queueApiRecord(c.apiId, ControlKind::Common, c.param1, c.param2, c.block); });
        EXPECT_EQ(r.status, kStatusSuccess);
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{c.sent});
    }
    EXPECT_TRUE(log->contains("tag = DazaruCommonControl(0x0000), step = doSetBusyLightStatus-begin"));
    EXPECT_TRUE(log->contains("tag = DazaruCommonControl(0x0000), state = doSetBusyLightStatus-end"));

    // Without its block the loopback request is not served, and the next record runs.
    dev->clearRecords();
    rec.clear();
    device->queueApiRecord(ApiId::SET_LOOPBACK_DATA, ControlKind::Common, 0, 0, Bytes(5, 0));
    GetUcProfile(kHandle);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(results()[0].type, -1);
    EXPECT_EQ(results()[0].status, kStatusFail);
    EXPECT_EQ(results()[0].message, "API (SET_LOOPBACK_DATA) : ret == false");
    EXPECT_EQ(results()[1].type, 20010);
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{sent(0, 0x0041)});
}

TEST_F(UcFeaturesTest, RecordsRunInCallOrderAndUnknownHandlesDoNothing) {
    GetUcProfile(kHandle);
    SetBusyLightStatus(kHandle, 1);
    GetBusyLightStatus(kHandle);
    GetMultiHostName(kHandle);
    ASSERT_TRUE(waitResults(4));
    std::vector<int> types;
    for (const Event& e : results()) types.push_back(e.type);
    EXPECT_EQ(types, (std::vector<int>{20010, -1, 20009, 20018}));

    dev->clearRecords();
    rec.clear();
    for (uint16_t h : {uint16_t{0x0100}, uint16_t{0x0005}}) {
        SetWearDetection(h, 1);
        GetWearDetection(h);
        SetBusyLightStatus(h, 1);
        GetBusyLightStatus(h);
        SetUcProfile(h, 1);
        GetUcProfile(h);
        GetUcAppStatus(h);
        SetNotificationActivation(h, 1, 1);
        GetNotificationActivation(h, 1);
        GetNotificationMap(h, 0);
        GetTelemetryData(h, 1);
        SetLoopbackData(h, DzLoopbackData{});
        SetVoiceGuidance(h, 1);
        GetVoiceGuidance(h);
        SetAinrStatus(h, 1);
        GetDisInformation(h, 1);
        GetMultiHostName(h);
    }
    EXPECT_TRUE(rec.events().empty());
    EXPECT_TRUE(dev->commands().empty());
}

struct ExportCase {
    const char* name;
    std::function<void(uint16_t)> call;
    int apiId;
    double param1;
    double param2;
    Bytes block;
};

TEST(UcExportRecords, EachExportQueuesItsRecordWithItsValues) {
    auto& sdk = DazaruSdkManager::getInstance();
    sdk.removeAll();
    auto device = std::make_shared<devtest::RecordingDevice>(kHandle);
    ASSERT_EQ(sdk.addEntry(nullptr, device), kHandle);
    const std::vector<ExportCase> cases = {
        {"SetWearDetection", [](uint16_t h) { SetWearDetection(h, 255); }, 82, 255, 0, {}},
        {"GetWearDetection", [](uint16_t h) { GetWearDetection(h); }, 83, 0, 0, {}},
        {"SetBusyLightStatus", [](uint16_t h) { SetBusyLightStatus(h, 7); }, 84, 7, 0, {}},
        {"GetBusyLightStatus", [](uint16_t h) { GetBusyLightStatus(h); }, 85, 0, 0, {}},
        {"SetUcProfile", [](uint16_t h) { SetUcProfile(h, 2); }, 86, 2, 0, {}},
        {"GetUcProfile", [](uint16_t h) { GetUcProfile(h); }, 87, 0, 0, {}},
        {"GetUcAppStatus", [](uint16_t h) { GetUcAppStatus(h); }, 88, 0, 0, {}},
        {"SetNotificationActivation", [](uint16_t h) { SetNotificationActivation(h, 9, 0xFFFF); }, 89, 9, 65535, {}},
        {"GetNotificationActivation", [](uint16_t h) { GetNotificationActivation(h, 4); }, 90, 4, 0, {}},
        {"GetNotificationMap", [](uint16_t h) { GetNotificationMap(h, 3); }, 91, 3, 0, {}},
        {"GetTelemetryData", [](uint16_t h) { GetTelemetryData(h, 2); }, 92, 2, 0, {}},
        {"SetLoopbackData", [](uint16_t h) { SetLoopbackData(h, DzLoopbackData{0xA1, 0xEE, 0xBEEF, 0xC3, 0xEE}); }, 93,
         0, 0, {0xA1, 0x00, 0xEF, 0xBE, 0xC3, 0x00}},
        {"SetVoiceGuidance", [](uint16_t h) { SetVoiceGuidance(h, 1); }, 94, 1, 0, {}},
        {"GetVoiceGuidance", [](uint16_t h) { GetVoiceGuidance(h); }, 95, 0, 0, {}},
        {"SetAinrStatus", [](uint16_t h) { SetAinrStatus(h, 1); }, 96, 1, 0, {}},
        {"GetDisInformation", [](uint16_t h) { GetDisInformation(h, 6); }, 97, 6, 0, {}},
        {"GetMultiHostName", [](uint16_t h) { GetMultiHostName(h); }, 98, 0, 0, {}},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        device->listener.runs.clear();
        c.call(kHandle);
        ASSERT_EQ(device->listener.runs.size(), 1u);
        const ApiInfo& info = device->listener.runs[0];
        EXPECT_EQ(info.apiId, c.apiId);
        EXPECT_EQ(info.lockerKey, "CommonControlKey");
        EXPECT_EQ(info.param1, c.param1);
        EXPECT_EQ(info.param2, c.param2);
        EXPECT_EQ(info.data, c.block);
    }
    sdk.removeAll();
}

}  // namespace
