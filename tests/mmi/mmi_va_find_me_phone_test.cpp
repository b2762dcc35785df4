// The voice-assistant index, find-me and phone handling through their exports, against the
// simulated earbud pair: the frames sent, the records reported, what each earbud took.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "mmi/mmi_control.h"
#include "tests/mmi/mmi_pair_fixture.h"

namespace {

using namespace mmipair;
using sim::Earbud;

const Bytes kVaRead{0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0xEA, 0xF2, 0xE8, 0x03};
const Bytes kVaReload{0x05, 0x5A, 0x04, 0x00, 0x09, 0x0A, 0xEA, 0xF2};

Bytes vaWrite(uint8_t index) { return {0x05, 0x5A, 0x05, 0x00, 0x0D, 0x0A, 0xEA, 0xF2, index}; }

class MmiVaFindMePhoneTest : public MmiPairFixture {
protected:
    explicit MmiVaFindMePhoneTest(double clockFactor = 1.0) : MmiPairFixture(clockFactor) {}
    void setIndex(Earbud side, const Bytes& data) {
        pair().update([&](sim::EarbudPairSim& p) { (side == Earbud::Agent ? p.agent : p.partner).nv[0xF2EA] = data; });
    }
    Bytes indexOf(Earbud side) {
        Bytes data;
        pair().update([&](sim::EarbudPairSim& p) { data = (side == Earbud::Agent ? p.agent : p.partner).nv[0xF2EA]; });
        return data;
    }
    // The agent answers the voice-assistant read with this payload (status first).
    void answerVaReadWith(const Bytes& payload) {
        pair().onCommand(pair().agent, 0x0A0C, [payload](const sim::NodeCall& c) { return c.reply(0x5B, payload); });
    }
};

TEST_F(MmiVaFindMePhoneTest, VoiceAssistantReadAsksTheAgentOnly) {
    const struct {
        const char* name;
        Bytes stored;
        double value;
    } rows[] = {{"index 2", {0x02}, 2.0}, {"index 0", {0x00}, 0.0}, {"0xFF", {0xFF}, -1.0}, {"0x80", {0x80}, -128.0},
                {"longer item: its first byte", {0x03, 0x07}, 3.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setIndex(Earbud::Agent, row.stored);
        setIndex(Earbud::Partner, {0x01});
        dev->clearRecords();
        const Event r = run([] { GetMultiAIStatusEx(kHandle); });
        EXPECT_EQ(r.type, 1004);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, row.value);
        EXPECT_EQ(r.value2, 0.0);
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{toAgent(kVaRead)});
        EXPECT_TRUE(commandStarted("GetVaIndexCmd(0x0100)"));
    }
}

TEST_F(MmiVaFindMePhoneTest, VoiceAssistantReadWithoutDataFails) {
    // An empty item, answered as the device does in 11 bytes: taken, but there is no index to report.
    answerVaReadWith({0x00, 0xEA, 0xF2, 0x00, 0x00});
    const Event r = run([] { GetMultiAIStatusEx(kHandle); });
    EXPECT_EQ(r.type, 1004);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.value1, 0.0);
    EXPECT_EQ(r.message, "GetMultiAiStatus: no data.");
    // The record is ended: the next request runs.
    EXPECT_EQ(run([] { GetTouchStatusEx(kHandle); }).type, 1500);
}

struct VaWriteCase {
    const char* name;
    int32_t request;
    int32_t deviceType;
    uint8_t partner;
    std::vector<Bytes> frames;
    Bytes stored;  // on the partner too when it was written
};

TEST_F(MmiVaFindMePhoneTest, VoiceAssistantWriteReloadsOnEachEarbud) {
    const std::vector<VaWriteCase> cases = {
        {"2 with a partner", 2, 1, 1,
         {toAgent(vaWrite(0x02)), toAgent(kVaReload), toPartner(vaWrite(0x02)), toPartner(kVaReload)}, {0x02}},
        {"-1 is 0xFF", -1, 1, 1,
         {toAgent(vaWrite(0xFF)), toAgent(kVaReload), toPartner(vaWrite(0xFF)), toPartner(kVaReload)}, {0xFF}},
        {"255", 255, 1, 1,
         {toAgent(vaWrite(0xFF)), toAgent(kVaReload), toPartner(vaWrite(0xFF)), toPartner(kVaReload)}, {0xFF}},
        {"259 is 3", 259, 1, 1,
         {toAgent(vaWrite(0x03)), toAgent(kVaReload), toPartner(vaWrite(0x03)), toPartner(kVaReload)}, {0x03}},
        {"headset, no partner", 1, 0, 0, {toAgent(vaWrite(0x01)), toAgent(kVaReload)}, {0x01}},
    };
    for (const VaWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        device->mDeviceType = c.deviceType;
        device->gIsPartnerExisting = c.partner;
        setIndex(Earbud::Agent, {0x00});
        setIndex(Earbud::Partner, {0x00});
        for (Earbud side : {Earbud::Agent, Earbud::Partner})
            features->update(side, [](sim::FeatureNode& n) { n.reloads.clear(); });
        dev->clearRecords();
        const Event r = run([&] { SetMultiAIStatusEx(kHandle, c.request); });
        EXPECT_EQ(r.type, 1005);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, 0.0);
        EXPECT_EQ(r.value2, 0.0);
        EXPECT_EQ(sentFrames(), c.frames);
        EXPECT_EQ(indexOf(Earbud::Agent), c.stored);
        EXPECT_EQ(features->node(Earbud::Agent).reloads, std::vector<uint16_t>{0xF2EA});
        if (c.partner) {
            EXPECT_EQ(indexOf(Earbud::Partner), c.stored);
            EXPECT_EQ(features->node(Earbud::Partner).reloads, std::vector<uint16_t>{0xF2EA});
            for (const char* name : {"SetVaIndexCmd_Agent(0x0100)", "ReloadNvCmd_Agent(0x0100)",
                                     "SetVaIndexCmd_Partner(0x0100)", "ReloadNvCmd_Partner(0x0100)"})
                EXPECT_TRUE(commandStarted(name)) << name;
        } else {
            EXPECT_EQ(indexOf(Earbud::Partner), Bytes{0x00});
        }
    }
    // What was written is what a read reports: 0xFF as -1.
    device->mDeviceType = 1;
    device->gIsPartnerExisting = 1;
    run([] { SetMultiAIStatusEx(kHandle, 255); });
    EXPECT_EQ(run([] { GetMultiAIStatusEx(kHandle); }).value1, -1.0);
}

TEST_F(MmiVaFindMePhoneTest, VoiceAssistantRefusalsComeBeforeAnyFrame) {
    const struct {
        const char* name;
        int32_t request;
        int32_t deviceType;
        uint8_t partner;
        const char* message;
    } rows[] = {
        {"4 on earbuds without a partner: the value first", 4, 1, 0,
         "SetMultiAiStatus: AI setting must be 0 ~ 3 or 0xFF."},
        {"254", 254, 1, 1, "SetMultiAiStatus: AI setting must be 0 ~ 3 or 0xFF."},
        {"-2 is 0xFE", -2, 0, 0, "SetMultiAiStatus: AI setting must be 0 ~ 3 or 0xFF."},
        {"3 on earbuds without a partner", 3, 1, 0, "SetMultiAiStatus: Please check partner exists."},
        {"-1 on earbuds without a partner", -1, 1, 0, "SetMultiAiStatus: Please check partner exists."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        device->mDeviceType = row.deviceType;
        device->gIsPartnerExisting = row.partner;
        dev->clearRecords();
        rec.clear();
        SetMultiAIStatusEx(kHandle, row.request);
        const std::vector<Event> r = results();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].type, 1005);
        EXPECT_EQ(r[0].status, kStatusCancel);
        EXPECT_EQ(r[0].message, row.message);
        EXPECT_TRUE(sentFrames().empty());
    }
}

TEST_F(MmiVaFindMePhoneTest, FindMeSendsTheBytesOfChannelAndBehaviourToTheAgent) {
    const struct {
        int32_t channel;
        int32_t behavior;
        Bytes bytes;
    } rows[] = {
        {1, 3, {0x01, 0x01, 0x01}}, {0, 2, {0x01, 0x00, 0x02}}, {3, 1, {0x00, 0x01, 0x02}},
        {5, 7, {0x00, 0x00, 0x00}}, {2, 0, {0x00, 0x00, 0x00}}, {-1, 259, {0x01, 0x01, 0x00}},
        {4, -254, {0x01, 0x00, 0x00}},  // the behaviour's signed low byte is 2
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.channel) + ", " + std::to_string(row.behavior));
        features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.findMe.clear(); });
        dev->clearRecords();
        log->clear();
        const Event r = run([&] { SetFindMyBudsEx(kHandle, row.channel, row.behavior); });
        EXPECT_EQ(r.type, 1007);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, 0.0);
        EXPECT_EQ(r.value2, 0.0);
        Bytes frame{0x05, 0x5A, 0x05, 0x00, 0x01, 0x2C};
        frame.insert(frame.end(), row.bytes.begin(), row.bytes.end());
        // The partner exists, but only the agent is asked.
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{toAgent(frame)});
        EXPECT_EQ(features->node(Earbud::Agent).findMe, std::vector<Bytes>{row.bytes});
        EXPECT_TRUE(commandStarted("SetFindMeCmd(0x0100)"));
        EXPECT_TRUE(log->contains("tag = DazaruMmiControl(0x0100), input = find_me_channel: " +
                                  std::to_string(row.channel) + ".000000"));
    }
}

TEST_F(MmiVaFindMePhoneTest, PhoneActionsSendTheirKeyCodesAndEchoTheValue) {
    const struct {
        uint32_t action;
        uint16_t keyCode;
    } rows[] = {{0, 0x003B}, {1, 0x0038}, {2, 0x003C}, {3, 0x0000}, {0xFFFFFFFFu, 0x0000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        for (Earbud side : {Earbud::Agent, Earbud::Partner})
            features->update(side, [](sim::FeatureNode& n) { n.keyCodes.clear(); });
        dev->clearRecords();
        const Event r = run([&] { HandlePhoneEx(kHandle, row.action); });
        EXPECT_EQ(r.type, 5003);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, static_cast<double>(row.action));
        EXPECT_EQ(r.value2, 0.0);
        const Bytes frame{0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, static_cast<uint8_t>(row.keyCode),
                          static_cast<uint8_t>(row.keyCode >> 8)};
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{toAgent(frame)});
        EXPECT_EQ(features->node(Earbud::Agent).keyCodes, std::vector<uint16_t>{row.keyCode});
        EXPECT_TRUE(features->node(Earbud::Partner).keyCodes.empty());
        EXPECT_TRUE(commandStarted("HandlePhoneCmd(0x0100)"));
    }
}

class MmiVaFindMePhoneTimeoutTest : public MmiVaFindMePhoneTest {
protected:
    MmiVaFindMePhoneTimeoutTest() : MmiVaFindMePhoneTest(50.0) {}
};

struct RefusedAnswerCase {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> call;
    const char* message;
    const char* refusal;  // step text logged after the command's name, or nullptr
};

TEST_F(MmiVaFindMePhoneTimeoutTest, RefusedAnswersEndInATimeOut) {
    const std::vector<RefusedAnswerCase> cases = {
        {"read naming key 0xF202", [this] { answerVaReadWith({0x00, 0x02, 0xF2, 0x01, 0x00, 0x02}); },
         [] { GetMultiAIStatusEx(kHandle); }, "GET_MULTI_AI_STATUS->GetVaIndexCmd(0x0100):RESPONSE_TIMEOUT timeout",
         "GetVaIndexCmd(0x0100)check nv id fail!"},
        {"read stating more data than it holds", [this] { answerVaReadWith({0x00, 0xEA, 0xF2, 0x02, 0x00, 0x02}); },
         [] { GetMultiAIStatusEx(kHandle); },
         "GET_MULTI_AI_STATUS->GetVaIndexCmd(0x0100):UNEXPECTED_RESPONSE_VOVE_LENGTH timeout", nullptr},
        {"read of 10 bytes, without the data length", [this] { answerVaReadWith({0x00, 0xEA, 0xF2, 0x00}); },
         [] { GetMultiAIStatusEx(kHandle); },
         "GET_MULTI_AI_STATUS->GetVaIndexCmd(0x0100):UNEXPECTED_RESPONSE_VOVE_LENGTH timeout", nullptr},
        {"partner refuses the write",
         [this] { pair().update([](sim::EarbudPairSim& p) { p.partner.nvStatus[0xF2EA] = 0x01; }); },
         [] { SetMultiAIStatusEx(kHandle, 1); },
         "SET_MULTI_AI_STATUS->SetVaIndexCmd_Partner(0x0100):ERROR_STATUS timeout", nullptr},
        {"phone status 2",
         [this] { features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.faults[0x1101].status = 2; }); },
         [] { HandlePhoneEx(kHandle, 1); }, "HANDLE_PHONE->HandlePhoneCmd(0x0100):ERROR_STATUS timeout", nullptr},
        {"find-me refused",
         [this] { features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.faults[0x2C01].status = 1; }); },
         [] { SetFindMyBudsEx(kHandle, 1, 1); }, "SET_FIND_MY_BUDS->SetFindMeCmd(0x0100):ERROR_STATUS timeout",
         nullptr},
    };
    for (const RefusedAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        const Event r = runTimingOut(c.call);
        EXPECT_EQ(r.type, -1);
        EXPECT_EQ(r.status, kStatusTimeout);
        EXPECT_EQ(r.message, c.message);
        if (c.refusal) EXPECT_TRUE(log->contains(c.refusal));
        // Each case's fault stays with it.
        pair().update([](sim::EarbudPairSim& p) { p.partner.nvStatus.clear(); });
        for (Earbud side : {Earbud::Agent, Earbud::Partner})
            features->update(side, [](sim::FeatureNode& n) { n.faults.clear(); });
    }
}

}  // namespace
