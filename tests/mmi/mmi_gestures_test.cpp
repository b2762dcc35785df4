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

// Command 0x0A0C with the key and the constant 1000, both low byte first: key 0xF2E7 goes out as
// E7 F2, and 1000 as E8 03.
Bytes nvRead(uint16_t key) {
    return {0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), 0xE8, 0x03};
}

class MmiGesturesTest : public MmiPairFixture {
protected:
    explicit MmiGesturesTest(double clockFactor = 1.0) : MmiPairFixture(clockFactor) {}
    // The host's record for this handle, shared with the control: what a test stores here is what
    // a write task sends.
    std::shared_ptr<KeyActionData> record() const { return KeyActionDataMap::getInstance().getKeyActionData(kHandle); }
    DzGestureSettings fetched(uint32_t fill, int32_t* returned = nullptr) const {
        DzGestureSettings g;
        // Filled first, so that a word the export leaves alone can be told from one it writes.
        for (uint32_t& w : g.words) w = fill;
        const int32_t r = GetGestureStatusResultEx(kHandle, &g);
        if (returned) *returned = r;
        return g;
    }
    Event runWrite() {
        // The write is queued on the control as a task, which takes its gestures from the record's
        // listToSet. That list must be filled before this call.
        return run([&] { device->getMmiControl()->addTask(reportingTask<SetKeyActionTask>(kHandle)); });
    }
};

TEST_F(MmiGesturesTest, ReadOfBothEarbudsFillsTheHostsRecord) {
    // The chip code picks the key that is read: 0xF2E7 for -1 and 21, 0xF2D6 for 101 and 103.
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
            // Both records are emptied, so every gesture comes back as 209, the action of a
            // gesture with no entry.
            p.agent.nv[row.key] = {};
            p.partner.nv[row.key] = {};
        });
        // A list left waiting to be written; a completed read must empty it.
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
        // Any value but 0, so that the 0 checked below must come from the export.
        int32_t returned = 7;
        const DzGestureSettings g = fetched(0, &returned);
        EXPECT_EQ(returned, 0);
        EXPECT_EQ(g.words[0], 0xFFu);
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(g.words[i], 209u) << i;
        EXPECT_TRUE(record()->listToSet().empty());
        EXPECT_TRUE(log->contains("tag = DazaruMmiControl(0x0100), variable = gIsPartnerExisting: 1"));
        // The order is fixed: the five odd gestures, then the five even ones, neither in numerical
        // order. The words of the host's structure start the same way, gesture 1 in word 1 and
        // gesture 2 in word 6.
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
        // Two entries of 8 bytes. The first byte numbers the gesture within its side: 1 is gesture
        // 2 here but gesture 1 on the odd side, and 2 is gesture 4. The third byte carries the
        // action, 0x0A for 1 and 0x0B for 2.
        p.agent.nv[0xF2D6] = {0x01, 0x18, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x18, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00};
    });
    const Event r = run([] { GetGestureStatusEx(kHandle); });
    EXPECT_EQ(r.type, 4001);
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{toAgent(nvRead(0xF2D6))});
    // Even gestures without an entry are added with 209. The odd ones are left out, since no
    // partner was read.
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
    // Emptied, so that what the host reads afterwards can come only from the write.
    record()->setKeyActionList({});
    record()->setListToSet({{1, 1}, {2, 2}});
    // Gesture 1 with action 1. The record for gesture 2 with action 2 starts with the same 01 18,
    // because the side is not in the bytes but in the earbud and key they are written to.
    const Bytes odd{0x01, 0x18, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes even{0x01, 0x18, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00};
    auto write = [](uint16_t key, const Bytes& record) {
        // The length counts the id, the key and the record: 4 + 8 = 12 for one entry.
        Bytes f{0x05, 0x5A, static_cast<uint8_t>(record.size() + 4), 0x00, 0x0D, 0x0A, static_cast<uint8_t>(key),
                static_cast<uint8_t>(key >> 8)};
        f.insert(f.end(), record.begin(), record.end());
        return f;
    };
    const Bytes reload{0x05, 0x5A, 0x04, 0x00, 0x09, 0x0A, 0xD6, 0xF2};
    const Event r = runWrite();
    EXPECT_EQ(r.type, 4002);
    EXPECT_EQ(r.status, 0);
    // Each earbud gets its own side under 0xF2D6 and the other side under 0xF2EF, so the two
    // records change places for the partner. The reload comes last, after both writes, and names
    // just the earbud's own key.
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{toAgent(write(0xF2D6, odd)), toAgent(write(0xF2EF, even)),
                                                 toAgent(reload), toPartner(write(0xF2D6, even)),
                                                 toPartner(write(0xF2EF, odd)), toPartner(reload)}));
    for (const char* name : {"SetKeyActionCmd_Agent(0x0100)", "SetPeerKeyActionCmd_Agent(0x0100)",
                             "ReloadNvCmd_Agent(0x0100)", "SetKeyActionCmd_Partner(0x0100)",
                             "SetPeerKeyActionCmd_Partner(0x0100)", "ReloadNvCmd_Partner(0x0100)"})
        EXPECT_TRUE(commandStarted(name)) << name;
    EXPECT_EQ(features->node(Earbud::Agent).reloads, std::vector<uint16_t>{0xF2D6});
    EXPECT_EQ(features->node(Earbud::Partner).reloads, std::vector<uint16_t>{0xF2D6});
    // Read from the simulator's memory: the partner's own key holds the even side.
    pair().update([&](sim::EarbudPairSim& p) { EXPECT_EQ(p.partner.nv.at(0xF2D6), even); });

    // What was written is what the host reads, without a read.
    dev->clearRecords();
    const DzGestureSettings g = fetched(0);
    EXPECT_EQ(g.words[1], 1u);
    EXPECT_EQ(g.words[6], 2u);
    EXPECT_TRUE(sentFrames().empty());

    // Closed and opened again under the same handle: the settings last stored.
    CloseDazaruSDKEx();
    // The bystander is opened first and takes handle 0x0000, so the device under test gets kHandle
    // again and with it the record kept under that handle.
    ASSERT_EQ(InitializeDazaruSDKEx(params(kBystanderPid)), 0x0000);
    ASSERT_EQ(InitializeDazaruSDKEx(params(kPid)), kHandle);
    const DzGestureSettings again = fetched(0);
    EXPECT_EQ(again.words[1], 1u);
    EXPECT_EQ(again.words[6], 2u);
}

class MmiGesturesTimeoutTest : public MmiGesturesTest {
protected:
    MmiGesturesTimeoutTest() : MmiGesturesTest(50.0) {}
};

TEST_F(MmiGesturesTimeoutTest, APartnerThatDoesNotAnswerLeavesTheList) {
    device->mChipCode = 102;
    // Action 5 is not in the list to be written, so a change to the stored list would show.
    record()->setKeyActionList({{1, 5}});
    record()->setListToSet({{1, 1}, {2, 2}});
    // The simulated partner goes silent while the device still counts it as present, so its
    // commands are sent and wait for an answer.
    pair().update([](sim::EarbudPairSim& p) { p.partnerPresent = false; });
    const Event r = runWrite();
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "SET_GESTURE_STATUS->SetKeyActionCmd_Partner(0x0100):RESPONSE_TIMEOUT timeout");
    // The agent had already taken its part, yet the record changes only when the whole write
    // succeeds: the old list stays, and the new one is still waiting to be written.
    EXPECT_EQ(record()->keyActionList(), (KeyActionList{{1, 5}}));
    EXPECT_EQ(record()->listToSet(), (KeyActionList{{1, 1}, {2, 2}}));
}

}  // namespace
