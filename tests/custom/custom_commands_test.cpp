// The host's raw channels through their exports against the simulated headset: NV read and
// write, the custom command and its routing byte, the refusals and the records queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "custom/custom_cmds.h"
#include "tests/api/device_test_support.h"
#include "tests/custom/custom_sim_fixture.h"

namespace {

using namespace customtest;

constexpr uint16_t kCustomId = 0x0D0A;

DzCustomNvData nvRecord(uint8_t route, uint16_t id, const Bytes& data = {}) {
    DzCustomNvData r;
    std::memset(&r, 0, sizeof r);
    r.routeType = route;
    r.nvId = id;
    r.length = static_cast<uint16_t>(data.size());
    std::copy_n(data.begin(), std::min(data.size(), sizeof r.data), r.data);
    return r;
}

DzCustomCommand command(uint8_t route, const Bytes& frame, uint8_t answerType = 0x5B) {
    DzCustomCommand c;
    std::memset(&c, 0, sizeof c);
    c.routeType = route;
    c.length = static_cast<uint16_t>(frame.size());
    std::copy_n(frame.begin(), std::min(frame.size(), sizeof c.data), c.data);
    c.answerType = answerType;
    return c;
}

const Bytes kCustomFrame{0x05, 0x5A, 0x02, 0x00, 0x0A, 0x0D};

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i);
    return b;
}

class CustomCommandsTest : public CustomSimFixture {
protected:
    // The device answers every frame of the custom id with these frames, on the channel given
    // (the frame's own when none).
    void answerCustomWith(std::vector<Bytes> answers, int channel = -1) {
        dev->onCommand(kCustomId, [answers, channel](sim::SimDevice& d, const sim::SimFrame& f) {
            for (const Bytes& a : answers) d.queueAnswer(channel < 0 ? f.channel : static_cast<uint8_t>(channel), a);
        });
    }
    // Answers the NV id command with status and echoed key, and the value when given.
    void answerNvWith(uint16_t cmdId, uint8_t status, uint16_t key, const Bytes* value) {
        headset().onCommand(headset().agent, cmdId, [=](const sim::NodeCall& c) {
            Bytes body;
            sim::pushLe16(body, key);
            if (value) {
                sim::pushLe16(body, static_cast<uint16_t>(value->size()));
                body.insert(body.end(), value->begin(), value->end());
            }
            return c.response(status, body);
        });
    }
};

// ---- NV read ----

struct NvReadCase {
    const char* name;
    std::function<void()> setUp;
    size_t sends;
    int type;
    int status;
    Bytes value;          // the result's bytes, value 1 their count
    const char* message;  // a time-out's text
    const char* line;     // a log line the case writes
};

TEST_F(CustomCommandsTest, NvReadReportsTheValueAndRejectsAWrongKeyOrAnEmptyValue) {
    static const Bytes kLong = pattern(1000, 7);
    const char* kTimeout = "CUSTOM_READ_NV_TASK->CustomReadNVTask:RESPONSE_TIMEOUT timeout";
    const std::vector<NvReadCase> cases = {
        {"three bytes", [this] { headset().update([](auto& p) { p.agent.nv[0xF50C] = {0xAA, 0xBB, 0xCC}; }); },
         1, 20005, kStatusSuccess, {0xAA, 0xBB, 0xCC}, nullptr, nullptr},
        {"a thousand bytes", [this] { headset().update([](auto& p) { p.agent.nv[0xF50C] = kLong; }); },
         1, 20005, kStatusSuccess, kLong, nullptr, nullptr},
        {"no such key: length 0", [this] { headset().update([](auto& p) { p.agent.nv.erase(0xF50C); }); },
         4, -1, kStatusTimeout, {}, kTimeout, nullptr},
        {"another key echoed",
         [this] {
             static const Bytes kValue{0x01};
             answerNvWith(0x0A0C, 0, 0xF50D, &kValue);
         },
         4, -1, kStatusTimeout, {}, kTimeout, "CustomReadNVTaskcheck nv id fail!"},
    };
    for (const NvReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        dev->clearRecords();
        log->clear();
        const Event r = run([] { CustomReadNvEx(kHandle, nvRecord(0, 0xF50C)); });
        const Bytes read{0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x0C, 0xF5, 0xE8, 0x03};
        EXPECT_EQ(sentFrames(), std::vector<Bytes>(c.sends, read));
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.value1, static_cast<double>(c.value.size()));
        if (c.message) EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(messageBytes(r, c.value.size()), c.value);
        if (c.line) EXPECT_GE(log->count(c.line), 1u);
    }
}

// ---- NV write ----

TEST_F(CustomCommandsTest, NvWriteStoresTheValueOrTheKeyAlone) {
    struct Case {
        Bytes data;
        Bytes frame;
    };
    const std::vector<Case> cases = {
        {{0x01, 0x02}, {0x00, 0x05, 0x5A, 0x06, 0x00, 0x0D, 0x0A, 0x02, 0x10, 0x01, 0x02}},
        {{}, {0x00, 0x05, 0x5A, 0x04, 0x00, 0x0D, 0x0A, 0x02, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.size());
        dev->clearRecords();
        const Event r = run([&] { CustomWriteNvEx(kHandle, nvRecord(0, 0x1002, c.data)); });
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{c.frame});
        EXPECT_EQ(r.type, 20006);
        EXPECT_EQ(r.status, kStatusSuccess);
        EXPECT_EQ(r.value1, 0);
        EXPECT_EQ(r.message, "");
        ASSERT_FALSE(headset().writes().empty());
        EXPECT_EQ(headset().writes().back().key, 0x1002);
        EXPECT_EQ(headset().writes().back().data, c.data);
    }
}

TEST_F(CustomCommandsTest, NvWriteAnswerNotTakenIsResentOnlyAfterEachTimeOut) {
    struct Case {
        uint8_t status;
        uint16_t echoedKey;
        const char* message;
        const char* line;
    };
    const std::vector<Case> cases = {
        {0x01, 0x1002, "CUSTOM_WRITE_NV_TASK->CustomWriteNVTask:ERROR_STATUS timeout", nullptr},
        {0x00, 0x1003, "CUSTOM_WRITE_NV_TASK->CustomWriteNVTask:RESPONSE_TIMEOUT timeout",
         "CustomWriteNVTaskcheck nv id fail!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        answerNvWith(0x0A0D, c.status, c.echoedKey, nullptr);
        dev->clearRecords();
        rec.clear();
        log->clear();
        const Event r = run([] { CustomWriteNvEx(kHandle, nvRecord(0, 0x1002, {0x01, 0x02})); });
        EXPECT_EQ(r.type, -1);
        EXPECT_EQ(r.status, kStatusTimeout);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(dev->commands().size(), 4u);
        if (c.line) EXPECT_GE(log->count(c.line), 1u);
        // Each resend comes a whole response time-out after the send before it.
        std::vector<int64_t> sends;
        for (const Event& e : rec.events())
            if (e.kind == Event::Api && (e.type == 10001 || e.type == 10002) &&
                e.message.find("CustomWriteNVTask") != std::string::npos && e.message.find("task") == std::string::npos)
                sends.push_back(e.ticks);
        ASSERT_EQ(sends.size(), 4u);
        for (size_t i = 1; i < sends.size(); ++i) EXPECT_GE(sends[i] - sends[i - 1], 2000 * platform::kTicksPerMs);
    }
}

// ---- custom command ----

struct CustomCase {
    const char* name;
    uint8_t answerType;
    std::vector<Bytes> answers;  // what the device sends back, without the routing byte
    Bytes message;               // the result's bytes, value 1 their count
};

TEST_F(CustomCommandsTest, CustomCommandIsSentAsGivenAndReportsTheWholeAnswerFrame) {
    const Bytes answer{0x05, 0x5B, 0x03, 0x00, 0x0A, 0x0D, 0x00};
    const Bytes indication{0x05, 0x5D, 0x03, 0x00, 0x0A, 0x0D, 0x01};
    Bytes big = sim::frame::vove(0x05, 0x5B, kCustomId, pattern(1093, 1));
    Bytes bigReceived{0x00};
    bigReceived.insert(bigReceived.end(), big.begin(), big.end());
    ASSERT_EQ(bigReceived.size(), 1100u);
    const std::vector<CustomCase> cases = {
        {"answer", 0x5B, {answer}, {0x00, 0x05, 0x5B, 0x03, 0x00, 0x0A, 0x0D, 0x00}},
        // The answer comes first and is passed over; the indication completes the command.
        {"indication awaited", 0x5D, {answer, indication}, {0x00, 0x05, 0x5D, 0x03, 0x00, 0x0A, 0x0D, 0x01}},
        {"1100-byte answer", 0x5B, {big}, bigReceived},
    };
    for (const CustomCase& c : cases) {
        SCOPED_TRACE(c.name);
        answerCustomWith(c.answers);
        dev->clearRecords();
        const Event r = run([&] { SendCustomCommandEx(kHandle, command(0, kCustomFrame, c.answerType)); });
        EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{0x00, 0x05, 0x5A, 0x02, 0x00, 0x0A, 0x0D}}));
        EXPECT_EQ(r.type, 20007);
        EXPECT_EQ(r.status, kStatusSuccess);
        EXPECT_EQ(r.value1, static_cast<double>(c.message.size()));
        const size_t n = std::min<size_t>(c.message.size(), 1024);
        EXPECT_EQ(messageBytes(r, n), Bytes(c.message.begin(), c.message.begin() + static_cast<std::ptrdiff_t>(n)));
        if (n == 1024) EXPECT_NE(r.rawMessage[1023], 0);
    }
}

struct PrefixCase {
    const char* name;
    uint8_t route;
    uint8_t connectionMode;
    uint8_t sentPrefix;
    bool warned;
};

TEST_F(CustomCommandsTest, TheRouteTypePicksTheRoutingByteAndOnlyThatByteAnswers) {
    const std::vector<PrefixCase> cases = {
        {"route 0", 0, 0, 0x00, false},   {"route 2", 2, 0, 0x00, false},
        {"route 12", 12, 0, 0x90, false}, {"route 1", 1, 0, 0x80, false},
        {"route 3", 3, 0, 0x80, false},   {"route 1, LE connection", 1, 4, 0x00, false},
        {"route 5", 5, 0, 0x00, true},    {"route 9", 9, 0, 0x00, true},
    };
    answerCustomWith({{0x05, 0x5B, 0x03, 0x00, 0x0A, 0x0D, 0x00}});
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetConnectiontMode(kHandle, c.connectionMode);
        dev->clearRecords();
        log->clear();
        const Event r = run([&] { SendCustomCommandEx(kHandle, command(c.route, kCustomFrame)); });
        EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{c.sentPrefix, 0x05, 0x5A, 0x02, 0x00, 0x0A, 0x0D}}));
        EXPECT_EQ(r.type, 20007);
        EXPECT_EQ(r.status, kStatusSuccess);
        EXPECT_EQ(r.rawMessage[0], c.sentPrefix);
        EXPECT_EQ(log->count("has no routing byte on USB HID, sent with 0x00"), c.warned ? 1u : 0u);
    }
    SetConnectiontMode(kHandle, 0);

    // An answer on another routing byte is some other device's: never taken.
    answerCustomWith({{0x05, 0x5B, 0x03, 0x00, 0x0A, 0x0D, 0x00}}, 0x00);
    dev->clearRecords();
    const Event r = run([] { SendCustomCommandEx(kHandle, command(12, kCustomFrame)); });
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "CUSTOM_VOVE_TASK->CustomVoveTask(0x0000):RESPONSE_TIMEOUT timeout");
    EXPECT_EQ(dev->commands().size(), 4u);
}

TEST(CustomPrefix, ByRouteConnectionModeAndLink) {
    struct Case {
        uint32_t route;
        int32_t mode;
        bool usbHid;
        bool present;
        uint8_t byte;
        bool fallback;
    };
    const std::vector<Case> cases = {
        {0, 0, true, true, 0x00, false},  {2, 4, true, true, 0x00, false},  {12, 1, true, true, 0x90, false},
        {1, 0, true, true, 0x80, false},  {3, 2, true, true, 0x80, false},  {1, 1, true, true, 0x05, false},
        {3, 4, true, true, 0x05, false},  {5, 0, true, true, 0x00, true},   {7, 0, true, true, 0x00, true},
        {11, 1, true, true, 0x00, true},  {5, 0, false, false, 0x00, false}, {0, 0, false, true, 0x00, false},
        {1, 4, false, true, 0x05, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "route " << c.route << " mode " << c.mode << " usb " << c.usbHid);
        const CustomPrefix p = customPrefix(c.route, 0x0105, c.mode, c.usbHid);
        EXPECT_EQ(p.present, c.present);
        if (p.present) EXPECT_EQ(p.byte, c.byte);
        EXPECT_EQ(p.fallback, c.fallback);
    }
}

TEST(VoveCustomVoveAnswers, WithoutARoutingByteTheFrameStartsTheAnswerAndShortFramesAreRefused) {
    VoveCustomVove noPrefix(0x0000);
    noPrefix.mHostFrame = kCustomFrame;
    Bytes out;
    noPrefix.genFrame(CustomPrefix{}, out);
    EXPECT_EQ(out, kCustomFrame);
    EXPECT_FALSE(noPrefix.respParser({0x00, 0x05, 0x5B, 0x03, 0x00, 0x0A, 0x0D}));
    EXPECT_FALSE(noPrefix.respParser({0x05, 0x5B, 0x03, 0x00, 0x0A}));
    EXPECT_EQ(noPrefix.mResultCode, 34);
    EXPECT_TRUE(noPrefix.respParser({0x05, 0x5B, 0x02, 0x00, 0x0A, 0x0D}));
    ASSERT_EQ(noPrefix.mResults.size(), 1u);
    EXPECT_EQ(noPrefix.mResults[0]->mData, (Bytes{0x05, 0x5B, 0x02, 0x00, 0x0A, 0x0D}));

    VoveCustomVove prefixed(0x0000);
    prefixed.mHostFrame = kCustomFrame;
    CustomPrefix external;
    external.present = true;
    external.byte = 0x90;
    prefixed.genFrame(external, out);
    EXPECT_EQ(out, (Bytes{0x90, 0x05, 0x5A, 0x02, 0x00, 0x0A, 0x0D}));
    EXPECT_FALSE(prefixed.respParser({0x90, 0x05, 0x5B, 0x02, 0x00, 0x0A}));
    EXPECT_EQ(prefixed.mResultCode, 34);
    EXPECT_FALSE(prefixed.respParser({0x90, 0x05, 0x5B, 0x03, 0x00, 0x0B, 0x0D, 0x00}));  // another id
    EXPECT_TRUE(prefixed.respParser({0x90, 0x05, 0x5B, 0x03, 0x00, 0x0A, 0x0D, 0x00}));
    EXPECT_TRUE(prefixed.mCmdStatus);
}

// ---- refusals and unserved records ----

struct RefusalCase {
    const char* name;
    std::function<void()> call;
    int type;
    int status;
    const char* message;
};

TEST_F(CustomCommandsTest, RefusedAndUnservedRequestsSendNothingAndTheNextRecordRuns) {
    headset().update([](auto& p) { p.agent.nv[0x1234] = {0x42}; });
    DzCustomNvData longWrite = nvRecord(0, 0x1002, pattern(1024, 0));
    longWrite.length = 1025;
    DzCustomCommand longCommand = command(0, pattern(1024, 0));
    longCommand.length = 1025;
    auto queue = [this](ApiId id, size_t blockSize) {
        device->queueApiRecord(id, ControlKind::Common, 0, 0, Bytes(blockSize, 0));
    };
    const char* kUnserved = "API (NONE) : ret == false";
    const std::vector<RefusalCase> cases = {
        {"write of 1025 bytes", [&] { CustomWriteNvEx(kHandle, longWrite); }, 20006, kStatusCancel,
         "CustomWriteNv: data length above 1024."},
        {"command of 1025 bytes", [&] { SendCustomCommandEx(kHandle, longCommand); }, 20007, kStatusCancel,
         "CustomVove: command length above 1024."},
        {"command of 5 bytes", [] { SendCustomCommandEx(kHandle, command(0, {0x05, 0x5A, 0x01, 0x00, 0x0A})); }, 20007,
         kStatusCancel, "CustomVove: command shorter than 6 bytes."},
        {"read without a block", [&] { queue(ApiId::UNNAMED_79, 0); }, -1, kStatusFail, kUnserved},
        {"write with 1029 bytes", [&] { queue(ApiId::UNNAMED_80, 1029); }, -1, kStatusFail, kUnserved},
        {"command with 1029 bytes", [&] { queue(ApiId::UNNAMED_81, 1029); }, -1, kStatusFail, kUnserved},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->clearRecords();
        rec.clear();
        c.call();
        CustomReadNvEx(kHandle, nvRecord(0, 0x1234));
        ASSERT_TRUE(waitResults(2));
        const std::vector<Event> r = results();
        EXPECT_EQ(r[0].type, c.type);
        EXPECT_EQ(r[0].status, c.status);
        EXPECT_EQ(r[0].message, c.message);
        // Only the read behind it reached the device.
        EXPECT_EQ(r[1].type, 20005);
        ASSERT_EQ(dev->commands().size(), 1u);
        EXPECT_EQ(dev->commands()[0].cmdId(), 0x0A0C);
    }
}

TEST_F(CustomCommandsTest, HandlerLinesTheReceivingFlagAndUnknownHandles) {
    headset().update([](auto& p) { p.agent.nv[0x1234] = {0x42}; });
    answerCustomWith({{0x05, 0x5B, 0x03, 0x00, 0x0A, 0x0D, 0x00}});
    auto common = device->getCommonControl();
    EXPECT_EQ(common->mCustomCmdReceiving.load(), 0);
    run([] { CustomReadNvEx(kHandle, nvRecord(0, 0x1234)); });
    run([] { SendCustomCommandEx(kHandle, command(0, kCustomFrame)); });
    EXPECT_TRUE(log->contains("tag = DazaruCommonControl(0x0000), step = doCustomReadNv-begin"));
    EXPECT_TRUE(log->contains("tag = DazaruCommonControl(0x0000), step = doCustomReadNv-end"));
    EXPECT_TRUE(log->contains("tag = DazaruCommonControl(0x0000), step = doCustomVove-begin"));
    EXPECT_TRUE(log->contains("tag = DazaruCommonControl(0x0000), state = doCustomVove-end"));
    EXPECT_EQ(common->mCustomCmdReceiving.load(), 1);
    CustomCommandReceiverStopEx(kHandle);
    EXPECT_EQ(common->mCustomCmdReceiving.load(), 0);

    dev->clearRecords();
    rec.clear();
    for (uint16_t h : {uint16_t{0x0100}, uint16_t{0x0005}}) {
        CustomReadNvEx(h, nvRecord(0, 0x1234));
        CustomWriteNvEx(h, nvRecord(0, 0x1234, {1}));
        SendCustomCommandEx(h, command(0, kCustomFrame));
        CustomCommandReceiverStopEx(h);
    }
    EXPECT_TRUE(rec.events().empty());
    EXPECT_TRUE(dev->commands().empty());
}

// ---- the records the exports queue ----

class CustomRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DazaruSdkManager::getInstance().removeAll();
        device = std::make_shared<devtest::RecordingDevice>(kHandle);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(nullptr, device), kHandle);
    }
    void TearDown() override { DazaruSdkManager::getInstance().removeAll(); }
    const ApiInfo& only() {
        EXPECT_EQ(device->listener.runs.size(), 1u);
        const ApiInfo& info = device->listener.runs.back();
        EXPECT_EQ(info.lockerKey, "CommonControlKey");
        EXPECT_EQ(info.param1, 0);
        EXPECT_EQ(info.param2, 0);
        EXPECT_EQ(info.data.size(), 1030u);
        return info;
    }
    std::shared_ptr<devtest::RecordingDevice> device;
};

TEST_F(CustomRecordsTest, BlocksHoldWhatTheirRecordsSayAndNeverMoreThanTheRecord) {
    const Bytes data = pattern(1024, 3);
    DzCustomNvData nv = nvRecord(2, 0xF50C, data);

    CustomReadNvEx(kHandle, nv);
    Bytes read(1030, 0);
    read[0] = 2;
    read[2] = 0x0C;
    read[3] = 0xF5;
    EXPECT_EQ(only().apiId, 79);
    EXPECT_EQ(device->listener.runs.back().data, read);  // route and id only

    device->listener.runs.clear();
    nv.length = 3;
    CustomWriteNvEx(kHandle, nv);
    Bytes write = read;
    write[4] = 3;
    std::copy(data.begin(), data.begin() + 3, write.begin() + 6);
    EXPECT_EQ(only().apiId, 80);
    EXPECT_EQ(device->listener.runs.back().data, write);

    // A length past the record: the record's 1024 bytes, and the length for the handler to refuse.
    device->listener.runs.clear();
    nv.length = 0xFFFF;
    CustomWriteNvEx(kHandle, nv);
    const Bytes& longer = only().data;
    EXPECT_EQ(longer[4], 0xFF);
    EXPECT_EQ(longer[5], 0xFF);
    EXPECT_EQ(Bytes(longer.begin() + 6, longer.end()), data);

    device->listener.runs.clear();
    SendCustomCommandEx(kHandle, command(3, kCustomFrame, 0x5D));
    Bytes custom(1030, 0);
    custom[0] = 3;
    custom[2] = 6;
    std::copy(kCustomFrame.begin(), kCustomFrame.end(), custom.begin() + 4);
    custom[1028] = 0x5D;
    EXPECT_EQ(only().apiId, 81);
    EXPECT_EQ(device->listener.runs.back().data, custom);
}

}  // namespace
