// The gesture read through its export and the gesture write queued on the control, against
// the simulated earbud pair: the frames, the records, what the host's record then holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "engine/api_handler.h"
#include "mmi/key_action_task.h"
#include "mmi/mmi_control.h"
#include "tests/mmi/mmi_pair_fixture.h"

namespace {

using namespace mmipair;
using sim::Earbud;

Bytes nvRead(uint16_t key) {
    return {0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), 0xE8, 0x03};
}

class MmiGesturesTest : public MmiPairFixture {
protected:
    explicit MmiGesturesTest(double clockFactor = 1.0) : MmiPairFixture(clockFactor) {}
    std::shared_ptr<KeyActionData> record() const { return KeyActionDataMap::getInstance().getKeyActionData(kHandle); }
    DzGestureSettings fetched(uint32_t fill, int32_t* returned = nullptr) const {
        DzGestureSettings g;
        for (uint32_t& w : g.words) w = fill;
        const int32_t r = GetGestureStatusResultEx(kHandle, &g);
        if (returned) *returned = r;
        return g;
    }
    Event runWrite() {
        return run([&] { device->getMmiControl()->addTask(reportingTask<SetKeyActionTask>(kHandle)); });
    }
};

TEST_F(MmiGesturesTest, ReadOfBothEarbudsFillsTheHostsRecord) {
    const struct {
        const char* name;
        int32_t chipCode;
        uint16_t key;
    } rows[] = {{"unset version", -1, 0xF2E7}, {"version 21", 21, 0xF2E7}, {"version 101", 101, 0xF2D6},
                {"version 103", 103, 0xF2D6}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        device->mChipCode = row.chipCode;
        device->mAgentChannelFlag = 0;
        pair().update([&](sim::EarbudPairSim& p) {
            p.agent.nv[row.key] = {};
            p.partner.nv[row.key] = {};
        });
        record()->setListToSet({{1, 1}});
        dev->clearRecords();
        log->clear();
        const Event r = run([] { GetGestureStatusEx(kHandle); });
        EXPECT_EQ(r.type, 4001);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(sentFrames(), (std::vector<Bytes>{toAgent(nvRead(row.key)), toPartner(nvRead(row.key))}));
        EXPECT_TRUE(commandStarted("GetKeyActionCmd_Agent(0x0100)"));
        EXPECT_TRUE(commandStarted("GetKeyActionCmd_Partner(0x0100)"));
        int32_t returned = 7;
        const DzGestureSettings g = fetched(0, &returned);
        EXPECT_EQ(returned, 0);
        EXPECT_EQ(g.words[0], 0xFFu);
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(g.words[i], 209u) << i;
        EXPECT_TRUE(record()->listToSet().empty());
        EXPECT_TRUE(log->contains("tag = DazaruMmiControl(0x0100), variable = gIsPartnerExisting: 1"));
        EXPECT_TRUE(log->contains("GetKeyActionTask(0x0100)GetKeyActionInfo: all key Action info = <GestureID:ActionID> "
                                  "<1:209> <3:209> <7:209> <5:209> <9:209> <2:209> <4:209> <8:209> <6:209> <10:209> "));
    }
    EXPECT_EQ(GetGestureStatusResultEx(kHandle, nullptr), -1);
}

TEST_F(MmiGesturesTest, WithoutAPartnerOneReadAndFiveGestures) {
    device->gIsPartnerExisting = 0;
    device->mChipCode = 102;
    device->mAgentChannelFlag = 1;
    // The agent on channel 1 keeps the even gestures: (2, 1) and (4, 2) in its own record.
    pair().update([](sim::EarbudPairSim& p) {
        p.agent.nv[0xF2D6] = {0x01, 0x18, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x18, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00};
    });
    const Event r = run([] { GetGestureStatusEx(kHandle); });
    EXPECT_EQ(r.type, 4001);
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{toAgent(nvRead(0xF2D6))});
    EXPECT_EQ(record()->keyActionList(), (KeyActionList{{2, 1}, {4, 2}, {8, 209}, {6, 209}, {10, 209}}));
    const DzGestureSettings g = fetched(77);
    EXPECT_EQ(g.words[0], 0xFFu);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(g.words[i], 77u) << i;  // the other side's, as the host had them
    EXPECT_EQ(g.words[6], 1u);
    EXPECT_EQ(g.words[7], 2u);
    EXPECT_EQ(g.words[8], 209u);
}

TEST_F(MmiGesturesTest, WriteSendsBothRecordsAndReloadsToEachEarbud) {
    device->mChipCode = 102;
    device->mAgentChannelFlag = 0;
    record()->setKeyActionList({});
    record()->setListToSet({{1, 1}, {2, 2}});
    const Bytes odd{0x01, 0x18, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes even{0x01, 0x18, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00};
    auto write = [](uint16_t key, const Bytes& record) {
        Bytes f{0x05, 0x5A, static_cast<uint8_t>(record.size() + 4), 0x00, 0x0D, 0x0A, static_cast<uint8_t>(key),
                static_cast<uint8_t>(key >> 8)};
        f.insert(f.end(), record.begin(), record.end());
        return f;
    };
    const Bytes reload{0x05, 0x5A, 0x04, 0x00, 0x09, 0x0A, 0xD6, 0xF2};
    const Event r = runWrite();
    EXPECT_EQ(r.type, 4002);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{toAgent(write(0xF2D6, odd)), toAgent(write(0xF2EF, even)),
                                                 toAgent(reload), toPartner(write(0xF2D6, even)),
                                                 toPartner(write(0xF2EF, odd)), toPartner(reload)}));
    for (const char* name : {"SetKeyActionCmd_Agent(0x0100)", "SetPeerKeyActionCmd_Agent(0x0100)",
                             "ReloadNvCmd_Agent(0x0100)", "SetKeyActionCmd_Partner(0x0100)",
                             "SetPeerKeyActionCmd_Partner(0x0100)", "ReloadNvCmd_Partner(0x0100)"})
        EXPECT_TRUE(commandStarted(name)) << name;
    EXPECT_EQ(features->node(Earbud::Agent).reloads, std::vector<uint16_t>{0xF2D6});
    EXPECT_EQ(features->node(Earbud::Partner).reloads, std::vector<uint16_t>{0xF2D6});
    pair().update([&](sim::EarbudPairSim& p) { EXPECT_EQ(p.partner.nv.at(0xF2D6), even); });

    // What was written is what the host reads, without a read.
    dev->clearRecords();
    const DzGestureSettings g = fetched(0);
    EXPECT_EQ(g.words[1], 1u);
    EXPECT_EQ(g.words[6], 2u);
    EXPECT_TRUE(sentFrames().empty());

    // Closed and opened again under the same handle: the settings last stored.
    CloseDazaruSDKEx();
    ASSERT_EQ(InitializeDazaruSDKEx(params(kBystanderPid)), 0x0000);
    ASSERT_EQ(InitializeDazaruSDKEx(params(kPid)), kHandle);
    const DzGestureSettings again = fetched(0);
    EXPECT_EQ(again.words[1], 1u);
    EXPECT_EQ(again.words[6], 2u);
}

// The host's record: the selector, then actions for gestures 1, 3, 5, 7, 9 and 2, 4, 6, 8, 10.
DzGestureSettings gestureRequest(uint32_t selector, uint32_t oddAction, uint32_t evenAction) {
    DzGestureSettings g;
    g.words[0] = selector;
    for (int i = 1; i <= 5; ++i) g.words[i] = oddAction;
    for (int i = 6; i <= 10; ++i) g.words[i] = evenAction;
    return g;
}

const KeyActionList kOddNines{{1, 9}, {3, 9}, {5, 9}, {7, 9}, {9, 9}};
const KeyActionList kEvenEights{{2, 8}, {4, 8}, {6, 8}, {8, 8}, {10, 8}};

struct SideCase {
    const char* name;
    uint8_t partner;
    int32_t deviceType;
    uint8_t agentChannel;
    uint32_t selector;
    bool accepted;
};

// With no partner only the agent's side may be set, whatever the device type; the refusal
// leaves both lists as they were.
TEST_F(MmiGesturesTest, SetIsHeldToTheAgentsSideWithoutAPartner) {
    const std::vector<SideCase> cases = {
        {"no partner, channel 0, odd", 0, 1, 0, 253, true},   {"no partner, channel 0, even", 0, 1, 0, 254, false},
        {"no partner, channel 0, all", 0, 1, 0, 0, false},    {"no partner, channel 1, even", 0, 1, 1, 254, true},
        {"no partner, channel 1, odd", 0, 1, 1, 253, false},  {"no partner, channel 1, all", 0, 1, 1, 0, false},
        {"no partner, channel 2, even", 0, 1, 2, 254, true},  {"partner, channel 0, odd", 1, 1, 0, 253, true},
        {"partner, channel 0, even", 1, 1, 0, 254, true},     {"partner, channel 1, all", 1, 1, 1, 7, true},
        {"headset, channel 0, even", 0, 0, 0, 254, false},    {"headset, channel 0, odd", 0, 0, 0, 253, true},
    };
    device->mChipCode = 102;
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.name);
        device->gIsPartnerExisting = c.partner;
        device->mDeviceType = c.deviceType;
        device->mAgentChannelFlag = c.agentChannel;
        record()->setKeyActionList({});
        record()->setListToSet({{4, 4}});
        dev->clearRecords();
        log->clear();
        rec.clear();
        const Event r = run([&] { SetGestureStatusEx(kHandle, gestureRequest(c.selector, 9, 8)); });
        EXPECT_EQ(r.type, 4002);
        if (!c.accepted) {
            EXPECT_EQ(r.status, kStatusCancel);
            EXPECT_EQ(r.message, "SetGestureInfo to partner, but partner does not exist.");
            EXPECT_TRUE(log->contains("tag = DazaruMmiControl(0x0100), step = DoSetGestureStatus, warning = "
                                      "SetGestureInfo to partner but partner does not exist."));
            EXPECT_TRUE(sentFrames().empty());
            EXPECT_TRUE(record()->keyActionList().empty());
            EXPECT_EQ(record()->listToSet(), (KeyActionList{{4, 4}}));
            continue;
        }
        EXPECT_EQ(r.status, 0);
        KeyActionList expected;
        if (c.selector != 254) expected = kOddNines;
        if (c.selector != 253) expected.insert(expected.end(), kEvenEights.begin(), kEvenEights.end());
        EXPECT_EQ(record()->keyActionList(), expected);
        // Own record, peer record and reload, to each earbud there is.
        EXPECT_EQ(sentFrames().size(), c.partner ? 6u : 3u);
    }
}

TEST_F(MmiGesturesTest, SetMergesWithTheSettingsLastKnown) {
    device->mChipCode = 102;
    device->mAgentChannelFlag = 0;
    record()->setKeyActionList({{1, 4}, {2, 5}, {12, 7}});
    const Event r = run([] { SetGestureStatusEx(kHandle, gestureRequest(253, 9, 1)); });
    EXPECT_EQ(r.type, 4002);
    EXPECT_EQ(r.status, 0);
    const KeyActionList merged{{1, 9}, {3, 9}, {5, 9}, {7, 9}, {9, 9}, {2, 5}, {12, 7}};
    EXPECT_EQ(record()->keyActionList(), merged);
    const auto lines = log->lines();
    auto levelOf = [&](const std::string& text) {
        for (const auto& l : lines)
            if (l.second == "tag = DazaruMmiControl(0x0100)" + text) return l.first;
        return -1;
    };
    EXPECT_EQ(levelOf(", input = gesture_setting: <GestureID:ActionID> <1:9> <3:9> <5:9> <7:9> <9:9> "), 1);
    EXPECT_EQ(levelOf(", variable = previous_gesture_setting: <GestureID:ActionID> <1:4> <2:5> <12:7> "), 2);
    EXPECT_EQ(levelOf(", variable = to set_gesture_setting: <GestureID:ActionID> <1:9> <3:9> <5:9> <7:9> <9:9> "
                      "<2:5> <12:7> "),
              2);
    EXPECT_EQ(levelOf(", variable = gIsPartnerExisting: 1"), 2);
    EXPECT_EQ(levelOf(", step = DoSetGestureStatus-end"), 2);
    // The host's record takes gestures 1-10; the other words keep what the host had.
    const DzGestureSettings g = fetched(77);
    EXPECT_EQ(g.words[0], 0xFFu);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(g.words[i], 9u) << i;
    EXPECT_EQ(g.words[6], 5u);
    for (int i = 7; i <= 10; ++i) EXPECT_EQ(g.words[i], 77u) << i;

    // Nothing known: the request's own pairs are set.
    record()->setKeyActionList({});
    log->clear();
    run([] { SetGestureStatusEx(kHandle, gestureRequest(254, 0, 3)); });
    EXPECT_TRUE(log->contains("tag = DazaruMmiControl(0x0100), variable = previous_gesture_setting: NULL"));
    EXPECT_EQ(record()->keyActionList(), (KeyActionList{{2, 3}, {4, 3}, {6, 3}, {8, 3}, {10, 3}}));
}

TEST_F(MmiGesturesTest, SettingsBlockMissingOrOfAnotherSizeIsRefused) {
    record()->setListToSet({{4, 4}});
    for (size_t size : {size_t{0}, size_t{43}, size_t{45}, size_t{24}}) {
        SCOPED_TRACE(size);
        const std::vector<Event> r = queueWithBlock(21, size);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].type, 4002);
        EXPECT_EQ(r[0].status, kStatusCancel);
        EXPECT_EQ(r[0].message, "SetGestureInfo: settings are missing.");
        EXPECT_TRUE(log->contains(
            "tag = DazaruMmiControl(0x0100), step = DoSetGestureStatus, warning = settings are missing."));
        EXPECT_TRUE(sentFrames().empty());
        EXPECT_EQ(record()->listToSet(), (KeyActionList{{4, 4}}));
    }
}

class MmiGesturesTimeoutTest : public MmiGesturesTest {
protected:
    MmiGesturesTimeoutTest() : MmiGesturesTest(50.0) {}
};

TEST_F(MmiGesturesTimeoutTest, APartnerThatDoesNotAnswerLeavesTheList) {
    device->mChipCode = 102;
    record()->setKeyActionList({{1, 5}});
    record()->setListToSet({{1, 1}, {2, 2}});
    pair().update([](sim::EarbudPairSim& p) { p.partnerPresent = false; });
    const Event r = runWrite();
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "SET_GESTURE_STATUS->SetKeyActionCmd_Partner(0x0100):RESPONSE_TIMEOUT timeout");
    EXPECT_EQ(record()->keyActionList(), (KeyActionList{{1, 5}}));
    EXPECT_EQ(record()->listToSet(), (KeyActionList{{1, 1}, {2, 2}}));
}

}  // namespace
