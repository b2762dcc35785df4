// The dongle's broadcast settings, dongle mode and stream mode against the simulated dongle, and
// the BIS code kept out of every log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/local_device.h"
#include "api/remote_device.h"
#include "lea/lea_broadcast.h"
#include "lea/lea_dongle_mode.h"
#include "tests/lea/dongle_fixture.h"

namespace dongletest {
namespace {

// The frame on the wire: prefix 00, then the command with its payload.
Bytes wire(uint16_t id, const Bytes& payload) {
    const size_t length = payload.size() + 2;
    return concat({0x00, 0x05, 0x5A, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                   static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)},
                  payload);
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

template <class Task>
std::function<std::shared_ptr<DazaruBaseTask>(uint16_t)> writing(Bytes data) {
    return [data](uint16_t h) {
        auto task = std::make_shared<Task>(h);
        task->mData = data;
        return task;
    };
}
template <class Task>
std::function<std::shared_ptr<DazaruBaseTask>(uint16_t)> plain() {
    return [](uint16_t h) { return std::make_shared<Task>(h); };
}

class LeaSettingsTest : public DongleFixture {
protected:
    explicit LeaSettingsTest(double clockFactor = 1.0) : DongleFixture(clockFactor) {}

    Event runOne(std::shared_ptr<DazaruBaseTask> task) {
        const size_t before = results().size();
        queue(std::move(task));
        EXPECT_TRUE(waitResults(before + 1));
        EXPECT_TRUE(waitIdle());
        const std::vector<Event> r = results();
        return r.size() > before ? r[before] : Event{};
    }
};

TEST_F(LeaSettingsTest, EachSettingsTaskSendsItsFrameAndReportsItsRecord) {
    const Bytes name34(34, 'n');
    const Bytes code = text("0123456789ABCDEF");
    struct Row {
        const char* what;
        std::function<void()> setUp;
        std::function<std::shared_ptr<DazaruBaseTask>(uint16_t)> make;
        uint16_t id;
        Bytes payload;
        int type;
        double value1;
        Bytes message;  // the start of the message; the rest is zero
        int32_t dongleLinkModeFlag;
    };
    const Row rows[] = {
        {"BIS name write, empty", {}, writing<LEASetDongleBisNameTask>({}), 0x2220, concat({0x01}, Bytes(34, 0)), -1, 0,
         {}, 0},
        {"BIS name read", [&] { dongle->setBroadcast(0x2220, name34); }, plain<LEAGetDongleBisNameTask>(), 0x2220,
         {0x00}, 15011, 0, name34, 0},
        {"BIS QoS write", {}, writing<LEASetDongleBisQosTask>({0x01, 0x02}), 0x2221, {0x01, 0x01, 0x02, 0x00}, -1, 0, {}, 0},
        {"BIS QoS read", [&] { dongle->setBroadcast(0x2221, {0x01, 0x02, 0x03}); }, plain<LEAGetDongleBisQosTask>(),
         0x2221, {0x00}, 15012, 0, {0x01, 0x02, 0x03}, 0},
        {"BIS code write", {}, writing<LEASetDongleBisCodeTask>(code), 0x2222, concat({0x01}, code), -1, 0, {}, 0},
        // No caller overruns a field: at most its width goes out.
        {"BIS name write, too long", {}, writing<LEASetDongleBisNameTask>(Bytes(40, 'x')), 0x2220,
         concat({0x01}, Bytes(34, 'x')), -1, 0, {}, 0},
        {"broadcast device write, too long", {}, writing<LEASetBroadcastDevTask>(Bytes(300, 0x5A)), 0x2207,
         concat({0x01, 0xFF}, Bytes(255, 0x5A)), -1, 0, {}, 0},
        {"BIS code read", [&] { dongle->setBroadcast(0x2222, code); }, plain<LEAGetDongleBisCodeTask>(), 0x2222, {0x00},
         15013, 0, code, 0},
        {"broadcast device read, nothing after the echo", [&] { dongle->setBroadcast(0x2207, {}); },
         plain<LEAGetBroadcastDevTask>(), 0x2207, {0x00}, 15006, 0, {}, 0},
        {"broadcast device write, nothing", {}, writing<LEASetBroadcastDevTask>({}), 0x2207, {0x01, 0x00}, -1, 0, {}, 0},
        {"broadcast device write", {}, writing<LEASetBroadcastDevTask>({0xAA, 0xBB, 0xCC}), 0x2207,
         {0x01, 0x03, 0xAA, 0xBB, 0xCC}, -1, 0, {}, 0},
        {"dongle mode read, 12", [&] { settings->set(sim::Earbud::Agent, 18, {12}); }, plain<GetDongleModeTask>(),
         0x2C83, {0x12, 0x00}, 15009, 12, {}, 1},
        {"dongle mode read, 3", [&] { settings->set(sim::Earbud::Agent, 18, {3}); }, plain<GetDongleModeTask>(), 0x2C83,
         {0x12, 0x00}, 15009, 3, {}, 0},
        {"dongle mode write, 12",
         [&] { device->mIsDongleLinkMode = 0; },
         [](uint16_t h) {
             auto t = std::make_shared<SetDongleModeTask>(h);
             t->mMode = 12;
             return t;
         },
         0x2C82, {0x12, 0x00, 0x0C}, 15010, 0, {}, 0},
        {"stream mode read", [&] { dongle->setStreamMode(1); }, plain<GetLeaDongleStreamModeTask>(), 0x2206, {}, 14000, 1,
         {}, 0},
        {"stream mode write",
         {},
         [](uint16_t h) { return std::make_shared<SetLeaDongleStreamModeTask>(h, 2); },
         0x2205, {0x02}, 14000, 2, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.setUp) row.setUp();
        rec.clear();
        dev->clearRecords();
        const Event e = runOne(row.make(dongleHandle));
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{wire(row.id, row.payload)});
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.value1, row.value1);
        EXPECT_EQ(e.value2, 0);
        EXPECT_EQ(e.rawMessage, concat(row.message, Bytes(1024 - row.message.size(), 0x00)));
        EXPECT_EQ(device->mIsDongleLinkMode.load(), row.dongleLinkModeFlag);
    }
    // What the writes left on the dongle.
    EXPECT_EQ(dongle->broadcast(0x2207), (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(dongle->streamMode(), 2);
    EXPECT_EQ(settings->get(sim::Earbud::Agent, 18), Bytes{12});
}

TEST_F(LeaSettingsTest, FramesGoToTheDongleAlsoFromARemoteDevicesControl) {
    auto local = std::dynamic_pointer_cast<DazaruLocalDevice>(device);
    LEAStatusResult report;
    report.address = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    report.remote_handle_id = 5;
    report.state = 1;
    local->UpdateRemoteDeviceStatus(report);
    std::shared_ptr<DazaruLEAControl> remote = local->getRemoteDevice(0x0005)->getLEAControl();
    dongle->setBroadcast(0x2222, text("0123456789ABCDEF"));
    for (const auto& make : {plain<LEAGetDongleBisCodeTask>(), plain<GetDongleModeTask>(),
                             plain<GetLeaDongleStreamModeTask>(), writing<LEASetDongleBisNameTask>(text("x"))}) {
        auto task = make(0x0005);
        task->mIsReportResult = true;
        remote->addTask(task);
    }
    ASSERT_TRUE(waitResults(4));
    const std::vector<Bytes> frames = sentFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0x22, 0x22, 0x00}));
    for (const Bytes& f : frames) {
        EXPECT_EQ(Bytes(f.begin(), f.begin() + 3), (Bytes{0x00, 0x05, 0x5A}));
        EXPECT_EQ(f[3] | f[4] << 8, static_cast<int>(f.size()) - 5);
    }
    EXPECT_EQ(results()[0].type, 15013);
}

class LeaSettingsTimeoutTest : public LeaSettingsTest {
protected:
    LeaSettingsTimeoutTest() : LeaSettingsTest(50.0) {}
};

TEST_F(LeaSettingsTimeoutTest, AnswersWithTheWrongEchoAreRefusedUntilTheTaskTimesOut) {
    struct Row {
        const char* what;
        std::function<std::shared_ptr<DazaruBaseTask>(uint16_t)> make;
        uint16_t id;
        const char* message;
    };
    const Row rows[] = {
        {"read answered 01", plain<LEAGetDongleBisNameTask>(), 0x2220,
         "LEA_GET_DONGLE_BIS_NAME->VoveLEAGetDongleBisName(0x0000):ERROR_STATUS timeout"},
        {"write answered 00", writing<LEASetDongleBisQosTask>({0x01}), 0x2221,
         "LEA_SET_DONGLE_BIS_QOS->VoveLEASetDongleBisQos(0x0000):ERROR_STATUS timeout"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        dongle->wrongEcho(row.id, true);
        rec.clear();
        dev->clearRecords();
        auto task = row.make(dongleHandle);
        const Event e = runOne(task);
        EXPECT_EQ(sentFrames().size(), 4u);
        EXPECT_EQ(e.type, -1);
        EXPECT_EQ(e.status, kStatusTimeout);
        EXPECT_EQ(e.message, row.message);
        EXPECT_EQ(task->mTaskCmdList[0]->mResultCode, 38);
        EXPECT_TRUE(task->mTaskCmdList[0]->mResults.empty());
    }
}

TEST_F(LeaSettingsTimeoutTest, ADongleModeAnswerForAnotherConfigIsRefused) {
    settings->set(sim::Earbud::Agent, 18, {12});
    settings->nameOtherModule(sim::Earbud::Agent, 18, 19);
    device->mIsDongleLinkMode = 0;
    const Event e = runOne(std::make_shared<GetDongleModeTask>(dongleHandle));
    EXPECT_EQ(e.status, kStatusTimeout);
    EXPECT_EQ(e.message, "LEA_GET_DONGLE_MODE->VoveGetDongleMode(0x0000):RESPONSE_TIMEOUT timeout");
    EXPECT_EQ(log->count("VoveGetDongleMode(0x0000)check config type fail!"), 4u);
    EXPECT_EQ(device->mIsDongleLinkMode.load(), 0);
}

TEST_F(LeaSettingsTimeoutTest, AStreamModeIndicationIsNotTheReadsAnswer) {
    dongle->silence(0x2206, true);
    queue(std::make_shared<GetLeaDongleStreamModeTask>(dongleHandle));
    ASSERT_TRUE(ctltest::eventually([&] { return sentFrames().size() == 1; }));
    sim::notifyStreamMode(*dev, *dongle, 2);
    ASSERT_TRUE(ctltest::eventually([&] { return log->contains("00055D040006220002"); }));
    EXPECT_TRUE(results().empty());
    EXPECT_EQ(control->windowCommandNames(), std::vector<std::string>{"GetLeaDongleStreamModeCmd(0x0000)"});
    dongle->silence(0x2206, false);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].type, 14000);
    EXPECT_EQ(results()[0].value1, 2);  // from the resend's answer
    EXPECT_GE(sentFrames().size(), 2u);
}

// Every form in which the code's bytes could show in a line: hex with or without blanks, either
// case, four bytes at a time, and the text itself.
std::vector<std::string> secretForms(const Bytes& code) {
    static const char* digits[] = {"0123456789ABCDEF", "0123456789abcdef"};
    std::vector<std::string> forms{std::string(code.begin(), code.end())};
    for (const char* d : digits) {
        for (size_t at = 0; at + 4 <= code.size(); ++at) {
            std::string joined, spaced;
            for (size_t i = at; i < at + 4; ++i) {
                const std::string byte{d[code[i] >> 4], d[code[i] & 0xF]};
                joined += byte;
                spaced += (i == at ? "" : " ") + byte;
            }
            forms.push_back(joined);
            forms.push_back(spaced);
        }
    }
    return forms;
}

TEST_F(LeaSettingsTimeoutTest, TheBisCodeReachesNoLogLine) {
    const Bytes code = text("0123456789ABCDEF");
    dev->setMaxDataPerReport(9);  // answers spread over several reports
    // Write it, read it back.
    auto write = std::make_shared<LEASetDongleBisCodeTask>(dongleHandle);
    write->mData = code;
    EXPECT_EQ(runOne(write).type, -1);
    EXPECT_EQ(dongle->broadcast(0x2222), code);
    const Event read = runOne(std::make_shared<LEAGetDongleBisCodeTask>(dongleHandle));
    EXPECT_EQ(read.type, 15013);
    EXPECT_EQ(Bytes(read.rawMessage.begin(), read.rawMessage.begin() + 16), code);
    // A read whose answers all carry the wrong echo, until it times out.
    dongle->wrongEcho(0x2222, true);
    EXPECT_EQ(runOne(std::make_shared<LEAGetDongleBisCodeTask>(dongleHandle)).status, kStatusTimeout);
    // One more code answer after the time-out, while a stream-mode read waits for its own.
    dongle->silence(0x2206, true);
    queue(std::make_shared<GetLeaDongleStreamModeTask>(dongleHandle));
    ASSERT_TRUE(ctltest::eventually([&] { return control->windowCommandNames().size() == 1; }));
    dev->queueAnswer(0x00, sim::frame::response(0x2222, 0x00, concat({0x00}, code)));
    ASSERT_TRUE(ctltest::eventually([&] { return log->contains("[RXP 24]"); }));
    dongle->setStreamMode(1);
    dongle->silence(0x2206, false);
    const size_t before = results().size();
    ASSERT_TRUE(waitResults(before + 1));
    EXPECT_EQ(results().back().type, 14000);

    size_t redactions = 0;
    for (const auto& line : log->lines()) {
        for (const std::string& form : secretForms(code))
            EXPECT_EQ(line.second.find(form), std::string::npos) << line.second;
        if (line.second.find("bytes redacted>") != std::string::npos) ++redactions;
    }
    EXPECT_GT(redactions, 0u);
    // The late answer was dumped by the stream-mode packet and the link, its header only.
    EXPECT_TRUE(log->contains("[RXP 24] 055B14002222<18 bytes redacted>"));
    EXPECT_TRUE(log->contains("rece_raw = 00055B14002222<18 bytes redacted>"));
    EXPECT_TRUE(log->contains("tag = GetLeaDongleStreamModeCmd(0x0000), step = respParser(), variable = packet: "
                              "0x00055B14002222<18 bytes redacted>"));
    // The stream-mode frames themselves are dumped in full.
    EXPECT_TRUE(log->contains("rece_raw = 00055B040006220001"));
    EXPECT_TRUE(log->contains("variable = packet: 0x00055A02000622"));
    // The code's packets are out of the window again: the link shows what goes out.
    EXPECT_TRUE(log->contains("Write(62) : 060600055A02000622"));
}

}  // namespace
}  // namespace dongletest
