// The LE Audio control against the simulated dongle: what each API record queues and sends,
// the refusals, and the dongle's scan reports, connection indications and stream-mode changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/local_device.h"
#include "api/remote_device.h"
#include "tests/lea/dongle_fixture.h"

namespace dongletest {
namespace {

const Bytes kAddress = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
const DzRemoteDeviceAddress kAddressRecord = {{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}, 0x02};

// A frame on the wire with its channel byte first.
Bytes wireOn(uint8_t channel, uint16_t id, const Bytes& payload) {
    const size_t length = payload.size() + 2;
    return concat({channel, 0x05, 0x5A, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                   static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)},
                  payload);
}
Bytes wire(uint16_t id, const Bytes& payload = {}) { return wireOn(0x00, id, payload); }
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes padded(Bytes b, size_t n) {
    b.resize(n, 0);
    return b;
}

struct Want {
    int type;
    int status;
    double value1;
};
bool operator==(const Want& a, const Want& b) {
    return a.type == b.type && a.status == b.status && a.value1 == b.value1;
}
std::ostream& operator<<(std::ostream& o, const Want& w) {
    return o << "{" << w.type << ", " << w.status << ", " << w.value1 << "}";
}

// A feature control of its own on the dongle's connection: the frames it is offered as
// indications, by command id.
class FrameProbe : public DazaruCommonControl {
public:
    FrameProbe(uint16_t handle, std::shared_ptr<AbstractHost> host) : DazaruCommonControl(handle, nullptr, host) {}
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (frame.size() >= 7) ids_.push_back(static_cast<uint16_t>(frame[5] | frame[6] << 8));
        return false;
    }
    std::vector<uint16_t> ids() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ids_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        ids_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<uint16_t> ids_;
};

class LeaControlTest : public DongleFixture {
protected:
    explicit LeaControlTest(double clockFactor = 1.0) : DongleFixture(clockFactor) {}

    void SetUp() override {
        DongleFixture::SetUp();
        dongle->setList(sim::DongleList::Connected, 1, {{kAddress, 0x05, 0x10, 0x20}});
        dongle->setName(kAddress, text("Buds"));
        dongle->setRemoteChannel(0x05, 2);
        settings->set(sim::Earbud::Agent, 18, {3});
    }

    // Queues an API record of the LE Audio control on the dongle, as the exports do.
    void api(int id, double param1 = 0, Bytes block = {}) {
        auto record = std::make_shared<BaseApiScheduleData>();
        record->lockerKey = "LEAControlKey";
        record->apiInfo.apiId = id;
        record->apiInfo.handle = dongleHandle;
        record->apiInfo.param1 = param1;
        record->apiInfo.data = std::move(block);
        device->addApi(record);
    }

    std::vector<Want> wants() const {
        std::vector<Want> out;
        for (const Event& e : results()) out.push_back({e.type, e.status, e.value1});
        return out;
    }
    DazaruLocalDevice& local() { return dynamic_cast<DazaruLocalDevice&>(*device); }
};

TEST_F(LeaControlTest, EachApiQueuesItsTasksAndSendsTheirFrames) {
    const Bytes code = text("0123456789ABCDEF");
    // The bonded lists by link type: the link type read and selected, both lists, each connected
    // entry's link type and name, its agent channel from the remote device itself.
    const std::vector<Bytes> bondedFrames = {
        wire(0x2CB3),       wire(0x2CB2, {0x01}), wire(0x2C96), wire(0x2C94),
        wire(0x2CB2, {0x01}), wire(0x2C98, kAddress), wireOn(0x05, 0x0CD4, {}),
    };
    struct Row {
        const char* what;
        int id;
        double param1;
        Bytes block;
        std::vector<Bytes> frames;
        std::vector<Want> records;
        // 4: remote devices are reached by their ids, and the device list asks the names.
        int32_t connectionMode = 4;
    };
    const Row rows[] = {
        {"59 stream mode", 59, 0, {}, {wire(0x2206)}, {{14000, 0, 1}}},
        {"60 stream mode 2.9", 60, 2.9, {}, {wire(0x2205, {0x02})}, {{14000, 0, 2}}},
        {"60 stream mode 256.0", 60, 256.0, {}, {wire(0x2205, {0x00})}, {{14000, 0, 0}}},
        {"61 scan start", 61, 30, {}, {wire(0x2C90, {0x01, 0x1E, 0x00})}, {{-1, 0, 0}}},
        {"62 scan stop", 62, 0, {}, {wire(0x2C90, {0x00, 0x00, 0x00})}, {{-1, 0, 0}}},
        // The dongle's connection indication follows each answer.
        {"63 connect", 63, 0, concat(kAddress, {0x00}), {wire(0x2C92, concat({0x01}, kAddress))},
         {{15002, 0, 0}, {15002, kStatusNotify, 0}}},
        {"64 disconnect", 64, 0, concat(kAddress, {0x00}), {wire(0x2C92, concat({0x00}, kAddress))},
         {{15003, 0, 0}, {15003, kStatusNotify, 0}}},
        {"65 status", 65, 0, concat(kAddress, {0x00}), {wire(0x2C93, kAddress)}, {{15004, 0, 0}}},
        {"66 device list", 66, 1, {}, {wire(0x2C94), wire(0x2C96)}, {{15001, 0, 1}}, 0},
        {"66 device list with names", 66, 1, {},
         {wire(0x2C94), wire(0x2C96), wire(0x2CB2, {0x01}), wire(0x2C98, kAddress)}, {{15001, 0, 1}, {-1, 0, 0}}},
        {"67 active read", 67, 0, {}, {wire(0x2C95, {0x00, 0xFF})}, {{15005, 0, 0}}},
        {"68 active select", 68, 2, {}, {wire(0x2C95, {0x01, 0x02})}, {{15005, 0, 2}}},
        {"69 link type", 69, 3, {}, {wire(0x2CB2, {0x03})}, {{-1, 0, 0}}},
        {"70 broadcast device", 70, 0, {}, {wire(0x2207, {0x00})}, {{15006, 0, 0}}},
        {"71 broadcast device write", 71, 0, padded({0x03, 0xAA, 0xBB, 0xCC, 0xDD}, 1025),
         {wire(0x2207, {0x01, 0x03, 0xAA, 0xBB, 0xCC})}, {{-1, 0, 0}}},
        {"72 bonded by link type", 72, 0, {}, bondedFrames, {{15008, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {15001, 0, 1}}},
        {"73 remove", 73, 0, concat(kAddress, {0x02}), {wire(0x2CB2, {0x02}), wire(0x2C97, kAddress)},
         {{-1, 0, 0}, {15007, 0, 0}}},
        {"74 link type read", 74, 0, {}, {wire(0x2CB3)}, {{15008, 0, 0}}},
        {"75 dongle mode", 75, 0, {}, {wire(0x2C83, {0x12, 0x00})}, {{15009, 0, 3}}},
        {"76 dongle mode write", 76, 12, {}, {wire(0x2C82, {0x12, 0x00, 0x0C})}, {{15010, 0, 0}}},
        {"77 bonded by link type", 77, 0, {}, bondedFrames, {{15008, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {15001, 0, 1}}},
        {"78 bonded by dongle link mode",
         78,
         0,
         {},
         {wire(0x2CB3), wire(0x2CB2, {0x03}), wire(0x2C96), wire(0x2C94), wire(0x2CB2, {0x01}), wire(0x2C96),
          wire(0x2C94), wire(0x2CB2, {0x01}), wire(0x2C98, kAddress), wireOn(0x05, 0x0CD4, {})},
         {{15001, 0, 1}}},
        {"99 BIS name", 99, 0, {}, {wire(0x2220, {0x00})}, {{15011, 0, 0}}},
        {"100 BIS name write", 100, 0, padded(text("Stage"), 1024), {wire(0x2220, concat({0x01}, padded(text("Stage"), 34)))},
         {{-1, 0, 0}}},
        {"100 BIS name of 34", 100, 0, padded(Bytes(34, 'n'), 1024), {wire(0x2220, concat({0x01}, Bytes(34, 'n')))},
         {{-1, 0, 0}}},
        {"101 BIS QoS", 101, 0, {}, {wire(0x2221, {0x00})}, {{15012, 0, 0}}},
        {"102 BIS QoS write", 102, 0, padded(text("0x010203"), 1024), {wire(0x2221, {0x01, 0x01, 0x02, 0x03})},
         {{-1, 0, 0}}},
        {"102 BIS QoS, not hex", 102, 0, padded(text("zz"), 1024), {wire(0x2221, {0x01, 0x00, 0x00, 0x00})},
         {{-1, 0, 0}}},
        {"103 BIS code", 103, 0, {}, {wire(0x2222, {0x00})}, {{15013, 0, 0}}},
        {"104 BIS code write", 104, 0, padded(code, 1024), {wire(0x2222, concat({0x01}, code))}, {{-1, 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        dongle->setStreamMode(1);
        dongle->setReportedLinkType(1);
        dongle->setList(sim::DongleList::Connected, 1, {{kAddress, 0x05, 0x10, 0x20}});
        device->mDongleLinkMode = 1;
        device->mConnectionMode = row.connectionMode;
        rec.clear();
        dev->clearRecords();
        api(row.id, row.param1, row.block);
        EXPECT_TRUE(waitResults(row.records.size()));
        EXPECT_TRUE(waitIdle());
        EXPECT_EQ(sentFrames(), row.frames);
        EXPECT_EQ(wants(), row.records);
    }
}

TEST_F(LeaControlTest, StreamModesAboveTwoAreRefusedAtOnce) {
    SetLeaDongleStreamModeEx(dongleHandle, 3);
    // The scheduler was idle: the refusal came on this thread, before the export returned.
    ASSERT_EQ(results().size(), 1u);
    const Event e = results()[0];
    EXPECT_EQ(e.type, 14001);
    EXPECT_EQ(e.status, 3);
    EXPECT_EQ(e.value1, 0);
    EXPECT_EQ(e.message, "SetLeaDongleStreamMode: mode must be 0 ~ 2.");
    EXPECT_TRUE(log->contains(", input = LEA_dongle_stream_mode: 3.000000"));
    EXPECT_TRUE(log->contains(", step = DoSetLeaDongleStreamMode, warning =  mode must be 0 ~ 2."));
    EXPECT_FALSE(log->contains("DoSetLeaDongleStreamMode-end"));
    // The record is over: the next one runs.
    GetLeaDongleStreamModeEx(dongleHandle);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(results()[1].type, 14000);
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{wire(0x2206)});
}

TEST_F(LeaControlTest, RefusedRecordsSendNothingAndEndAtOnce) {
    const std::string code17 = "0123456789ABCDEFG";
    struct Row {
        const char* what;
        std::function<void()> call;
        int type;
        const char* message;
        const char* warning;
    };
    const Row rows[] = {
        {"connect, 6 bytes", [&] { api(63, 0, Bytes(6, 0xA1)); }, 15002, "LEA_CONNECT: parameter is missing.",
         ", step = DoLEAConnect, warning = parameter is missing."},
        {"disconnect, no block", [&] { api(64); }, 15003, "LEA_DISCONNECT: parameter is missing.",
         ", step = DoLEADisconnect, warning = parameter is missing."},
        {"status, no block", [&] { api(65); }, 15004, "LEA_GET_DEVICE_STATUS: parameter is missing.",
         ", step = DoLEAGetDeviceStatus, warning = parameter is missing."},
        {"broadcast device, fewer bytes than its length", [&] { api(71, 0, {0x05, 0x01, 0x02}); }, 15006,
         "SET_LEA_BROADCAST_DEV: parameter is missing.", ", step = DoSetBroadcastDev, warning = parameter is missing."},
        {"broadcast device, no block", [&] { api(71); }, 15006, "SET_LEA_BROADCAST_DEV: parameter is missing.", ""},
        {"removal, 7 bytes", [&] { api(73, 0, kAddress); }, 15007, "LEA_REMOVE_PAIRED_RECORD: parameter is missing.",
         ", step = DoLEARemovePairedRecord, warning = parameter is missing."},
        {"BIS name, no block", [&] { api(100); }, 15011, "SET_DONGLE_BIS_NAME: parameter is missing.", ""},
        {"BIS QoS, no block", [&] { api(102); }, 15012, "SET_DONGLE_BIS_QOS: parameter is missing.", ""},
        {"BIS code, no block", [&] { api(104); }, 15013, "SET_DONGLE_BIS_CODE: parameter is missing.", ""},
        {"BIS name of 35", [&] { SetDongleBisName(dongleHandle, std::string(35, 'n').c_str()); }, 15011,
         "SetDongleBisName: name must be at most 34 bytes.",
         ", step = DoSetDongleBisName, warning = name must be at most 34 bytes."},
        {"BIS QoS of 4", [&] { SetDongleBisQos(dongleHandle, "0x01020304"); }, 15012,
         "SetDongleBisQos: qos must be at most 3 bytes.",
         ", step = DoSetDongleBisQos, warning = qos must be at most 3 bytes."},
        {"BIS code of 17", [&] { SetDongleBisCode(dongleHandle, code17.c_str()); }, 15013,
         "SetDongleBisCode: code must be at most 16 bytes.",
         ", step = DoSetDongleBisCode, warning = code must be at most 16 bytes."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rec.clear();
        log->clear();
        row.call();
        ASSERT_EQ(results().size(), 1u);  // before the call returned
        const Event e = results()[0];
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.status, 3);
        EXPECT_EQ(e.value1, 0);
        EXPECT_EQ(e.message, row.message);
        if (*row.warning) {
            EXPECT_TRUE(log->contains(row.warning));
        }
        for (const auto& line : log->lines()) {
            if (line.second.find("DazaruLEAControl") != std::string::npos) {
                EXPECT_EQ(line.second.find("-end"), std::string::npos) << line.second;
            }
            EXPECT_EQ(line.second.find("0123456789ABCDEF"), std::string::npos) << line.second;
            EXPECT_EQ(line.second.find("30313233"), std::string::npos) << line.second;
        }
    }
    EXPECT_TRUE(sentFrames().empty());
    EXPECT_TRUE(idle(*control));
}

TEST_F(LeaControlTest, ScanReportsReachTheHostOnlyWhileAScanRuns) {
    const Bytes report = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xC5, 0x42};
    sim::notifyScanReport(*dev, report);
    ASSERT_TRUE(ctltest::eventually([&] { return log->contains("Get LEA scan notification from device."); }));
    ScanRemoteDevice(dongleHandle, 30);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{wire(0x2C90, {0x01, 0x1E, 0x00})});
    EXPECT_EQ(results().size(), 1u);  // the report before the scan was consumed silently
    // A report ends no request: the silenced stream-mode read stays the running record.
    dongle->silence(0x2206, true);
    GetLeaDongleStreamModeEx(dongleHandle);
    GetDongleMode(dongleHandle);
    ASSERT_TRUE(ctltest::eventually([&] { return sentFrames().size() == 2; }));
    sim::notifyScanReport(*dev, report);
    sim::notifyScanReport(*dev, report, true);
    ASSERT_TRUE(waitResults(3));
    const std::vector<Event> r = results();
    EXPECT_EQ(r[1].type, 15000);
    EXPECT_EQ(r[1].status, 0);
    EXPECT_EQ(r[1].rawMessage, padded(concat({0x00}, report), 1024));
    EXPECT_EQ(r[2].type, 15000);
    EXPECT_EQ(r[2].rawMessage, padded(report, 1024));
    EXPECT_EQ(sentFrames().size(), 2u);
    dongle->silence(0x2206, false);
    ASSERT_TRUE(waitResults(5));
    EXPECT_EQ(results()[3].type, 14000);
    EXPECT_EQ(results()[4].type, 15009);
    // After the stop, reports are consumed silently.
    StopScanRemoteDevice(dongleHandle);
    ASSERT_TRUE(waitResults(6));
    log->clear();
    sim::notifyScanReport(*dev, report);
    ASSERT_TRUE(ctltest::eventually([&] { return log->contains("Get LEA scan notification from device."); }));
    EXPECT_EQ(results().size(), 6u);
}

TEST_F(LeaControlTest, ConnectionIndicationsUpdateTheListAndTellTheHost) {
    const sim::DongleEntry entry{kAddress, 0x05, 0x10, 0};
    // 00 05 5D 0D 00 92 2C 00 01 A1..A7 05 10
    sim::notifyConnection(*dev, 1, entry);
    ASSERT_TRUE(waitResults(1));
    Event e = results()[0];
    EXPECT_EQ(e.type, 15002);
    EXPECT_EQ(e.status, kStatusNotify);
    EXPECT_EQ(e.rawMessage, padded(kAddress, 1024));
    ASSERT_TRUE(local().getRemoteDevice(0x0005));
    EXPECT_TRUE(local().isRemoteDeviceActive(0x0005));

    sim::notifyConnection(*dev, 1, entry, 2);
    ASSERT_TRUE(waitResults(2));
    e = results()[1];
    EXPECT_EQ(e.type, 15002);
    EXPECT_EQ(e.value1, 2);
    EXPECT_EQ(e.value2, 5);

    sim::notifyConnection(*dev, 0, entry);
    ASSERT_TRUE(waitResults(3));
    EXPECT_EQ(results()[2].type, 15003);
    EXPECT_FALSE(local().isRemoteDeviceActive(0x0005));

    // A state that is neither: the list follows, the host hears nothing.
    sim::notifyConnection(*dev, 2, entry);
    ASSERT_TRUE(ctltest::eventually([&] {
        LEAStatusResult s;
        return local().copyRemoteDeviceStatus(0x0005, s) && s.state == 2;
    }));

    // Not the local device's: another prefix, or too short. The control leaves them; the host
    // hears of each as an indication nobody took.
    const Bytes otherPrefix = sim::connectionIndication(1, {kAddress, 0x06, 0x10, 0});
    dev->queueFrame(0x07, otherPrefix);
    Bytes cut = sim::connectionIndication(1, {kAddress, 0x06, 0x10, 0});
    cut.pop_back();
    cut[2] = static_cast<uint8_t>(cut.size() - 4);
    dev->queueFrame(0x00, cut);
    ASSERT_TRUE(ctltest::eventually(
        [&] { return log->contains(", step = isNotifyFromDevice, warning = indication too short."); }));
    EXPECT_FALSE(local().getRemoteDevice(0x0006));

    // 00 05 5D 04 00 06 22 00 01
    sim::notifyStreamMode(*dev, *dongle, 1);
    ASSERT_TRUE(waitResults(6));
    const std::vector<Event> r = results();
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[3].type, 20004);
    EXPECT_EQ(r[3].rawMessage, padded(otherPrefix, 1024));
    EXPECT_EQ(r[4].type, 20004);
    EXPECT_EQ(r[4].rawMessage, padded(cut, 1024));
    e = r[5];
    EXPECT_EQ(e.type, 14000);
    EXPECT_EQ(e.status, kStatusNotify);
    EXPECT_EQ(e.value1, 1);
    EXPECT_EQ(e.rawMessage, Bytes(1024, 0));
    EXPECT_TRUE(sentFrames().empty());
}

TEST_F(LeaControlTest, AReportedIndicationReachesTheHostOnceAndTheOtherControlsStillSeeIt) {
    // A remote device with a common control of its own shares the connection.
    LEAStatusResult known;
    known.address = kAddress;
    known.remote_handle_id = 0x05;
    local().UpdateRemoteDeviceStatus(known);
    ASSERT_TRUE(local().getRemoteDevice(0x0005));
    local().getRemoteDevice(0x0005)->getCommonControl();
    auto probe = std::make_shared<FrameProbe>(dongleHandle, device->host());
    probe->setHandle(dongleHandle, "FrameProbe");
    probe->init();
    dongle->setStreamMode(1);

    const sim::DongleEntry entry{kAddress, 0x05, 0x10, 0};
    // No control reports it but the common control: once, as a notice of an indication.
    const Bytes unknown = sim::frame::indication(0x2CFE, {0x00, 0x01});
    struct Row {
        const char* what;
        std::function<void()> send;
        uint16_t id;
        Want record;
    };
    const Row rows[] = {
        {"connection", [&] { sim::notifyConnection(*dev, 1, entry); }, 0x2C92, {15002, kStatusNotify, 0}},
        {"connection with link type", [&] { sim::notifyConnection(*dev, 1, entry, 2); }, 0x2CB1,
         {15002, kStatusNotify, 2}},
        {"stream mode", [&] { sim::notifyStreamMode(*dev, *dongle, 1); }, 0x2206, {14000, kStatusNotify, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rec.clear();
        probe->clear();
        row.send();
        dev->queueFrame(0x00, unknown);
        // Its answer comes behind both frames: when it is in, they have been handled.
        GetLeaDongleStreamModeEx(dongleHandle);
        ASSERT_TRUE(rec.waitFor([](const std::vector<Event>& ev) {
            return std::any_of(ev.begin(), ev.end(), [](const Event& e) { return e.type == 14000 && e.status == 0; });
        }));
        EXPECT_EQ(wants(), (std::vector<Want>{row.record, {20004, kStatusNotify, 0}, {14000, 0, 1}}));
        EXPECT_EQ(results()[1].rawMessage, padded(Bytes(unknown.begin(), unknown.end()), 1024));
        EXPECT_EQ(probe->ids(), (std::vector<uint16_t>{row.id, 0x2CFE}));
    }
    probe->destroy();
}

TEST_F(LeaControlTest, TheDeviceListInConnectionModeFourFollowsTheLinkType) {
    device->mConnectionMode = 4;
    dongle->setReportedLinkType(2);
    dongle->setList(sim::DongleList::Connected, 2, {{kAddress, 0x05, 0x10, 0x20}});
    QueryRemoteDeviceList(dongleHandle);
    // 15008, the link type selected (-1), the list (15001), the names (-1).
    ASSERT_TRUE(waitResults(4));
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(wants(), (std::vector<Want>{{15008, 0, 0}, {-1, 0, 0}, {15001, 0, 1}, {-1, 0, 0}}));
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{wire(0x2CB3), wire(0x2CB2, {0x02}), wire(0x2C94), wire(0x2C96),
                                                 wire(0x2CB2, {0x02}), wire(0x2C98, kAddress)}));
    EXPECT_EQ(device->mDevLinkType.load(), 2);
    DzRemoteDeviceListRecord entry;
    GetRemoteDeviceListResult(dongleHandle, 0, &entry);
    EXPECT_STREQ(entry.name, "Buds");
}

TEST_F(LeaControlTest, TheLinkTypeReadsFollowUpsQueueTheirRequests) {
    device->mConnectionMode = 4;
    dongle->setReportedLinkType(2);
    dongle->setList(sim::DongleList::Connected, 2, {{kAddress, 0x05, 0x10, 0x20}});
    struct Row {
        const char* what;
        double param1;
        std::vector<Bytes> frames;
        std::vector<Want> records;
    };
    const Row rows[] = {
        {"no follow-up", 3.0, {wire(0x2CB3)}, {{15008, 0, 0}}},
        // The link type stored and selected, then the bonded devices by that link type.
        {"2.0: the bonded list",
         2.0,
         {wire(0x2CB3), wire(0x2CB2, {0x02}), wire(0x2CB3), wire(0x2CB2, {0x02}), wire(0x2C96), wire(0x2C94),
          wire(0x2CB2, {0x02}), wire(0x2C98, kAddress), wireOn(0x05, 0x0CD4, {})},
         {{15008, 0, 0}, {-1, 0, 0}, {15008, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {15001, 0, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        device->mDevLinkType = 0;
        rec.clear();
        dev->clearRecords();
        api(74, row.param1);
        EXPECT_TRUE(waitResults(row.records.size()));
        EXPECT_TRUE(waitIdle());
        EXPECT_EQ(sentFrames(), row.frames);
        EXPECT_EQ(wants(), row.records);
        EXPECT_EQ(device->mDevLinkType.load(), row.param1 == 2.0 ? 2 : 0);
    }
}

TEST_F(LeaControlTest, SetAudioActiveDeviceSendsTheListedGroupId) {
    dongle->setList(sim::DongleList::Connected, 1, {{kAddress, 0x05, 0x03, 0x20}});
    QueryRemoteDeviceStatus(dongleHandle, kAddressRecord);
    ASSERT_TRUE(waitResults(1));
    rec.clear();
    dev->clearRecords();
    SetAudioActiveDevice(dongleHandle, kAddressRecord);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{wire(0x2C95, {0x01, 0x03})});
    EXPECT_EQ(wants(), (std::vector<Want>{{15005, 0, 3}}));
}

}  // namespace
}  // namespace dongletest
