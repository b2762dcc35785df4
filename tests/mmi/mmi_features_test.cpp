// Factory reset, smart switch, sealing and environment detection through the exports, against
// the simulated earbud pair: the frames sent, the records reported, what the device took.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "mmi/mmi_control.h"
#include "platform/time.h"
#include "tests/mmi/mmi_pair_fixture.h"

namespace {

using namespace mmipair;
using sim::Earbud;

// These frames have no routing byte; toAgent and toPartner say which earbud a frame is for. The
// key code 0x0095 is in the last two bytes, low byte first.
const Bytes kFactoryReset{0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, 0x95, 0x00};
const Bytes kSmartSwitchQuery{0x05, 0x5A, 0x04, 0x00, 0x01, 0x09, 0x06, 0x00};
const Bytes kSealing{0x05, 0x5A, 0x04, 0x00, 0x13, 0x0E, 0x00, 0x01};
// The trailing 0x02 makes this a question. With 0 or 1 in its place the same command sets the
// state.
const Bytes kEdStatusQuery{0x05, 0x5A, 0x04, 0x00, 0x17, 0x0E, 0x03, 0x02};
const Bytes kEdInfoQuery{0x05, 0x5A, 0x03, 0x00, 0x15, 0x0E, 0x03};

DzEnvironmentDetectionInfo edRecord(uint16_t handle, uint8_t fill) {
    DzEnvironmentDetectionInfo info;
    // Filled before the call, so that a byte the export leaves alone keeps the fill. It also gives
    // any padding a known value, which the memcmp of two such records needs.
    std::memset(&info, fill, sizeof info);
    GetEnvironmentDetectionInfoResultEx(handle, &info);
    return info;
}

class MmiFeaturesTest : public MmiPairFixture {
protected:
    // The key codes the simulated earbud received, which shows that a command arrived and not just
    // that it was sent.
    std::vector<uint16_t> keyCodes(Earbud side) const { return features->node(side).keyCodes; }
};

struct FeatureCase {
    const char* name;
    // Null leaves the device and the simulator as the rows above left them.
    std::function<void()> setUp;
    std::function<void()> call;
    // In the order sent, over both earbuds.
    std::vector<Bytes> frames;
    int type;
    double value1;
    double value2;
    // Runs after the result has come, so it can look at what the earbuds and the result exports
    // then hold.
    std::function<void()> check;
};

TEST_F(MmiFeaturesTest, EachRequestSendsItsFramesAndReportsItsResult) {
    // The rows run in order on one device and build on each other: the last one reads 1 because
    // the row before it switched detection on. The export's smart switch settings are not the
    // command's: setting 1 sends 0xA5 and setting 2 sends 0xA4. The sealing values come as 32 and
    // 48 with the agent on channel 1 and are swapped with it on channel 0. Information takes two
    // queries, the status first, and its result carries no values; they are fetched from the
    // stored record.
    const std::vector<FeatureCase> cases = {
        {"factory reset, partner present", nullptr, [] { SetFactoryResetEx(kHandle); },
         {toAgent(kFactoryReset), toPartner(kFactoryReset)}, 5004, 0, 0,
         [this] {
             EXPECT_TRUE(commandStarted("FactoryResetCmd_Agent(0x0100)"));
             EXPECT_TRUE(commandStarted("FactoryResetCmd_Partner(0x0100)"));
             // Exactly one code per earbud, so neither was reset twice.
             EXPECT_EQ(keyCodes(Earbud::Agent), std::vector<uint16_t>{0x0095});
             EXPECT_EQ(keyCodes(Earbud::Partner), std::vector<uint16_t>{0x0095});
         }},
        {"factory reset, headset without partner",
         [this] {
             // Nothing sets these back, so the rows below also run without a partner and must not
             // rely on frames to one.
             device->mDeviceType = 0;
             device->gIsPartnerExisting = 0;
         },
         [] { SetFactoryResetEx(kHandle); }, {toAgent(kFactoryReset)}, 5004, 0, 0, nullptr},
        {"smart switch read", nullptr, [] { GetSmartSwitchStatusEx(kHandle); }, {toAgent(kSmartSwitchQuery)}, 1016, 2,
         0, nullptr},
        {"smart switch 0xFF",
         [this] { features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.modules[6] = {0xFF}; }); },
         [] { GetSmartSwitchStatusEx(kHandle); }, {toAgent(kSmartSwitchQuery)}, 1016, 255, 0, nullptr},
        {"smart switch set 1", nullptr, [] { SetSmartSwitchStatusEx(kHandle, 1); },
         {toAgent({0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, 0xA5, 0x00})}, 1017, 0, 0,
         [this] { EXPECT_EQ(keyCodes(Earbud::Agent), std::vector<uint16_t>{0x00A5}); }},
        {"smart switch set 2", nullptr, [] { SetSmartSwitchStatusEx(kHandle, 2); },
         {toAgent({0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, 0xA4, 0x00})}, 1017, 0, 0,
         [this] { EXPECT_TRUE(keyCodes(Earbud::Partner).empty()); }},
        {"sealing, agent on channel 1", [this] { device->mAgentChannelFlag = 1; },
         [] { GetSealingStatusEx(kHandle); }, {toAgent(kSealing)}, 1010, 32, 48, nullptr},
        {"sealing, agent on channel 0", [this] { device->mAgentChannelFlag = 0; },
         [] { GetSealingStatusEx(kHandle); }, {toAgent(kSealing)}, 1010, 48, 32, nullptr},
        {"sealing: byte 6 carries no status",
         [this] {
             // The simulator puts 7 where other answers have their status. The request must still
             // succeed, with the values of the row above, whose channel flag is still in force.
             features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.faults[0x0E13].status = 0x07; });
         },
         [] { GetSealingStatusEx(kHandle); }, {toAgent(kSealing)}, 1010, 48, 32, nullptr},
        {"environment detection information", [this] { device->mAgentChannelFlag = 0; },
         [] { GetEnvironmentDetectionInfoEx(kHandle); }, {toAgent(kEdStatusQuery), toAgent(kEdInfoQuery)}, 7002, 0, 0,
         [this] {
             // The fill 0xEE occurs in none of the expected values, so the reserved bytes checked
             // below can only have kept it.
             const DzEnvironmentDetectionInfo info = edRecord(kHandle, 0xEE);
             EXPECT_EQ(info.ed_byte, 5u);
             EXPECT_EQ(info.channel0_value, -1);
             EXPECT_EQ(info.channel1_value, 1);
             EXPECT_EQ(info.ed_value1, 100.0);
             EXPECT_EQ(info.ed_value2, 25.0);
             EXPECT_EQ(info.reserved[0], 0xEE);
             EXPECT_EQ(info.reserved[3], 0xEE);
         }},
        {"environment detection information, agent on channel 1",
         [this] { device->mAgentChannelFlag = 1; }, [] { GetEnvironmentDetectionInfoEx(kHandle); },
         {toAgent(kEdStatusQuery), toAgent(kEdInfoQuery)}, 7002, 0, 0,
         [this] {
             // The earbud's answer is the same as before; the agent's channel alone swaps the two
             // values.
             const DzEnvironmentDetectionInfo info = edRecord(kHandle, 0);
             EXPECT_EQ(info.channel0_value, 1);
             EXPECT_EQ(info.channel1_value, -1);
         }},
        {"environment detection status", nullptr, [] { GetEnvironmentDetectionStatusEx(kHandle); },
         {toAgent(kEdStatusQuery)}, 7003, 0, 0, nullptr},
        {"environment detection on", nullptr, [] { SetEnvironmentDetectionStatusEx(kHandle, 1); },
         {toAgent({0x05, 0x5A, 0x04, 0x00, 0x17, 0x0E, 0x03, 0x01})}, 7004, 0, 0,
         [this] { EXPECT_EQ(features->node(Earbud::Agent).edState, 1); }},
        {"environment detection status after", nullptr, [] { GetEnvironmentDetectionStatusEx(kHandle); },
         {toAgent(kEdStatusQuery)}, 7003, 1, 0, nullptr},
    };
    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->clearRecords();
        // The simulator adds each received code to its list. Without this a row would also see the
        // codes of the rows before it.
        features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.keyCodes.clear(); });
        features->update(Earbud::Partner, [](sim::FeatureNode& n) { n.keyCodes.clear(); });
        // After the clearing, so that whatever the setup causes is recorded with this row.
        if (c.setUp) c.setUp();
        const Event r = run(c.call);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, c.value2);
        // A successful request reports no text; the timeout tests below show what a failed one
        // puts here.
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(sentFrames(), c.frames);
        if (c.check) c.check();
    }
}

TEST_F(MmiFeaturesTest, InformationRecordOfAHandleNeverQueried) {
    // A handle no device had: zeros except the reserved bytes, and nothing for a null record.
    const DzEnvironmentDetectionInfo info = edRecord(0x7700, 0xAB);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
    // The four reserved bytes lie at offsets 12 to 15 and keep the fill. Comparing the raw bytes
    // also covers what lies between the named fields.
    for (size_t i = 0; i < sizeof info; ++i) EXPECT_EQ(bytes[i], (i >= 12 && i < 16) ? 0xAB : 0x00) << i;
    GetEnvironmentDetectionInfoResultEx(0x7701, nullptr);
    // The export answers from the stored record at once and queues nothing, so there is no result
    // to wait for.
    EXPECT_TRUE(results().empty());
}

TEST_F(MmiFeaturesTest, HandlersLogTheirStepsAndInputs) {
    // Each run waits for its result, so the log holds the three requests one after the other.
    run([] { SetSmartSwitchStatusEx(kHandle, 2); });
    run([] { SetEnvironmentDetectionStatusEx(kHandle, 0); });
    run([] { GetSealingStatusEx(kHandle); });
    const std::string tag = "tag = DazaruMmiControl(0x0100)";
    for (const char* handler : {"DoSetSmartSwitchStatus", "DoSetEnvironmentDetectionStatus", "DoGetSealingStatus"}) {
        SCOPED_TRACE(handler);
        EXPECT_TRUE(log->contains(tag + ", step = " + handler + "-begin"));
        EXPECT_TRUE(log->contains(tag + ", step = " + handler + "-end"));
    }
    // Stays -1 when the line is missing, which then fails the check for level 1.
    int smartSwitch = -1, ed = -1;
    for (const auto& line : log->lines()) {
        // The setting is logged as the caller gave it, 2, and not as the key code it turns into.
        if (line.second == tag + ", input = smart_switch_setting: 2.000000") smartSwitch = line.first;
        if (line.second == tag + ", input = ed_onoff: 0.000000") ed = line.first;
    }
    EXPECT_EQ(smartSwitch, 1);
    EXPECT_EQ(ed, 1);
    EXPECT_FALSE(log->contains("unknown Api"));
}

// ---- answers the commands do not take ----

class MmiFeaturesTimeoutTest : public MmiPairFixture {
protected:
    // A clock factor of 50, because every request in these tests has to wait for its timeouts to
    // run out.
    MmiFeaturesTimeoutTest() : MmiPairFixture(50.0) {}
};

struct DroppedCase {
    const char* name;
    // The id of the command whose answer the simulator spoils. It need not be the first one sent:
    // information asks 0x0E17 first, and the fault is in 0x0E15.
    uint16_t faultedId;
    std::function<void(sim::FeatureFault&)> fault;
    std::function<void()> call;
    // Made of the request's name, the command's name with the handle, and the last reason the
    // command had for not being finished.
    const char* message;
    const char* refusal;  // step text logged after the command's name, or nullptr
};

// A refused answer does not end the command; it goes on waiting as if none had come, and the
// request fails by timeout. What is left in the message depends on the check. A bad status, type
// or length is named there. A wrong echo leaves RESPONSE_TIMEOUT, and just the log tells that an
// answer was turned down.
TEST_F(MmiFeaturesTimeoutTest, RefusedAnswersLeaveTheCommandWaitingUntilItTimesOut) {
    const std::vector<DroppedCase> cases = {
        {"smart switch naming module 5", 0x0901, [](sim::FeatureFault& f) { f.wrongEcho = true; },
         [] { GetSmartSwitchStatusEx(kHandle); },
         "GET_SMART_SWITCH_STATUS->GetSmartSwitchStatusCmd(0x0100):RESPONSE_TIMEOUT timeout",
         "GetSmartSwitchStatusCmd(0x0100)check module id fail!"},
        {"smart switch status 1 at 8", 0x0901, [](sim::FeatureFault& f) { f.status = 1; },
         [] { GetSmartSwitchStatusEx(kHandle); },
         "GET_SMART_SWITCH_STATUS->GetSmartSwitchStatusCmd(0x0100):ERROR_STATUS timeout", nullptr},
        {"smart switch set refused", 0x1101, [](sim::FeatureFault& f) { f.status = 1; },
         [] { SetSmartSwitchStatusEx(kHandle, 1); },
         "SET_SMART_SWITCH_STATUS->SetSmartSwitchStatusCmd(0x0100):ERROR_STATUS timeout", nullptr},
        {"sealing answered by a response", 0x0E13, [](sim::FeatureFault& f) { f.asResponse = true; },
         [] { GetSealingStatusEx(kHandle); },
         "GET_SEALING_STATUS->GetSealingStatusCmd(0x0100):UNEXPECTED_RESPONSE_VOVE_TYPE timeout", nullptr},
        {"sealing indication of 20 bytes", 0x0E13, [](sim::FeatureFault& f) { f.shortAnswer = true; },
         [] { GetSealingStatusEx(kHandle); },
         "GET_SEALING_STATUS->GetSealingStatusCmd(0x0100):UNEXPECTED_RESPONSE_VOVE_LENGTH timeout", nullptr},
        {"sealing mode 1", 0x0E13, [](sim::FeatureFault& f) { f.wrongEcho = true; }, [] { GetSealingStatusEx(kHandle); },
         "GET_SEALING_STATUS->GetSealingStatusCmd(0x0100):RESPONSE_TIMEOUT timeout",
         "GetSealingStatusCmd(0x0100)check mode fail!"},
        {"environment detection type 2", 0x0E17, [](sim::FeatureFault& f) { f.wrongEcho = true; },
         [] { GetEnvironmentDetectionStatusEx(kHandle); },
         "GET_ENVIRONMENT_DETECTION_STATUS->GetEnvironmentDetectionStatusCmd(0x0100):RESPONSE_TIMEOUT timeout",
         "GetEnvironmentDetectionStatusCmd(0x0100)check type fail!"},
        {"environment detection information of 16 bytes", 0x0E15, [](sim::FeatureFault& f) { f.shortAnswer = true; },
         [] { GetEnvironmentDetectionInfoEx(kHandle); },
         "GET_ENVIRONMENT_DETECTION_INFO->GetEnvironmentDetectionInfoCmd(0x0100):UNEXPECTED_RESPONSE_VOVE_LENGTH "
         "timeout",
         nullptr},
        {"environment detection set type 2", 0x0E17, [](sim::FeatureFault& f) { f.wrongEcho = true; },
         [] { SetEnvironmentDetectionStatusEx(kHandle, 1); },
         "SET_ENVIRONMENT_DETECTION_STATUS->SetEnvironmentDetectionStatusCmd(0x0100):RESPONSE_TIMEOUT timeout",
         "SetEnvironmentDetectionStatusCmd(0x0100)check type fail!"},
        {"factory reset status 1", 0x1101, [](sim::FeatureFault& f) { f.status = 1; },
         [] { SetFactoryResetEx(kHandle); }, "SET_FACTORY_RESET->FactoryResetCmd_Agent(0x0100):ERROR_STATUS timeout",
         nullptr},
    };
    for (const DroppedCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (Earbud side : {Earbud::Agent, Earbud::Partner})
            features->update(side, [&](sim::FeatureNode& n) {
                // Faults stay in the simulator until removed, so both earbuds are cleared. The new
                // fault goes to the agent alone, whose command is the one named in each message.
                n.faults.clear();
                if (side == Earbud::Agent) c.fault(n.faults[c.faultedId]);
            });
        const Event r = runTimingOut(c.call);
        EXPECT_EQ(r.type, -1);
        EXPECT_EQ(r.status, kStatusTimeout);
        EXPECT_EQ(r.message, c.message);
        // The log is not cleared between rows, which does no harm: each refusal text belongs to a
        // single row.
        if (c.refusal) EXPECT_TRUE(log->contains(c.refusal));
        // The queued request never ran: no frame of it.
        for (const sim::SimFrame& f : dev->commands()) EXPECT_NE(f.cmdId(), 0x2C83);
    }
}

TEST_F(MmiFeaturesTimeoutTest, InformationWhoseStatusQueryTimesOutLeavesTheRecord) {
    // The store outlives a test, so the record may hold values from an earlier one. It is compared
    // with this snapshot and not with zeros.
    const DzEnvironmentDetectionInfo earlier = edRecord(kHandle, 0);
    features->update(Earbud::Agent, [](sim::FeatureNode& n) {
        // These would decode to 0.01, 0.02, 9 and the channel values 2 and 3, so an information
        // query that got through would show in the record.
        n.edInfo = {0x01, 0x00, 0x02, 0x00, 0x09, 0x02, 0x00, 0x03, 0x00};
        // The status query goes first, and without its answer the information query must not be
        // sent.
        n.faults[0x0E17].silent = true;
    });
    const Event r = run([] { GetEnvironmentDetectionInfoEx(kHandle); });
    EXPECT_EQ(r.status, kStatusTimeout);
    for (const Bytes& f : sentFrames()) EXPECT_EQ(f, toAgent(kEdStatusQuery));
    EXPECT_EQ(sentFrames().size(), 4u);  // first send and three resends, never the information query
    const DzEnvironmentDetectionInfo now = edRecord(kHandle, 0);
    // Both records were filled with 0 before the call, so bytes the export does not write cannot
    // make them differ.
    EXPECT_EQ(0, std::memcmp(&earlier, &now, sizeof now));
}

class SealingTimingTest : public MmiPairFixture {
protected:
    SealingTimingTest() : MmiPairFixture(20.0) {}
};

TEST_F(SealingTimingTest, UnansweredSealingIsSentOnceMoreAndTimesOutAboutTwentySecondsLater) {
    // With no answer at all, the command goes through its whole schedule: the first send, ten
    // seconds, one resend, ten seconds.
    features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.faults[0x0E13].silent = true; });
    // Read before the request is queued, so the first wait includes the time until the command is
    // sent.
    const int64_t start = platform::monotonicTicks();
    const Event r = run([] { GetSealingStatusEx(kHandle); });
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "GET_SEALING_STATUS->GetSealingStatusCmd(0x0100):RESPONSE_TIMEOUT timeout");
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{toAgent(kSealing), toAgent(kSealing)}));

    // Zero means that no resend was seen. The event's text names the command, so a resend of
    // another one is not counted.
    int64_t resend = 0;
    for (const Event& e : rec.events())
        if (e.type == 10002 && e.message == "doTimeoutRetry() find a timeout cmd: GetSealingStatusCmd(0x0100)")
            resend = e.ticks;
    // Without a resend both waits would be meaningless numbers, so the test stops here.
    ASSERT_NE(resend, 0);
    // Each at the first 2-s tick of the response timer at or after its 10 s; some slack for a
    // loaded machine.
    const int64_t firstWait = (resend - start) / platform::kTicksPerMs;
    const int64_t secondWait = (r.ticks - resend) / platform::kTicksPerMs;
    // The timer looks every 2 seconds, so a command that reaches ten seconds just after a tick
    // waits for the next one, up to about 12000 ms. The limit of 13000 leaves one second of slack.
    // Less than 10000 would mean that the command gave up early.
    EXPECT_GE(firstWait, 10000);
    EXPECT_LE(firstWait, 13000);
    EXPECT_GE(secondWait, 10000);
    EXPECT_LE(secondWait, 13000);
}

}  // namespace

TEST_F(SealingTimingTest, AnIndicationSecondsLaterStillAnswersTheFirstSend) {
    // Six seconds is within the ten seconds of the first send, so the answer must be taken without
    // a resend.
    features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.sealingDelayMs = 6000; });
    const Event r = run([] { GetSealingStatusEx(kHandle); });
    EXPECT_EQ(r.type, 1010);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value1, 48);
    // A single frame shows that the command was still waiting on its first send when the
    // indication came.
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{toAgent(kSealing)});
}
