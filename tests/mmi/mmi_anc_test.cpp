// Noise cancellation and the audio feature capability against the simulated earbud pair: the
// read through its export, the set task queued on the control, the capability and its queries.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "engine/api_handler.h"
#include "mmi/anc_task.h"
#include "mmi/mmi_control.h"
#include "tests/mmi/mmi_pair_fixture.h"

namespace {

using namespace mmipair;
using sim::Earbud;

const Bytes kStatusQuery{0x05, 0x5A, 0x04, 0x00, 0x01, 0x09, 0x05, 0x00};
const Bytes kPassThruQuery{0x05, 0x5A, 0x04, 0x00, 0x01, 0x09, 0x07, 0x00};
const Bytes kImageRead{0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0xE0, 0xE1, 0xE8, 0x03};

// What a frame sent carries: whether it was relayed to the partner, its id and its payload.
struct Sent {
    bool partner;
    uint16_t cmdId;
    Bytes payload;
    bool operator==(const Sent& o) const { return partner == o.partner && cmdId == o.cmdId && payload == o.payload; }
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
    os << (s.partner ? "partner " : "agent ") << std::hex << s.cmdId << ":";
    for (uint8_t b : s.payload) os << ' ' << int(b);
    return os;
}

class MmiAncTest : public MmiPairFixture {
protected:
    explicit MmiAncTest(double clockFactor = 1.0) : MmiPairFixture(clockFactor) {}
    std::vector<Sent> sent() const {
        std::vector<Sent> out;
        for (const sim::SimFrame& f : dev->commands()) {
            const Bytes p = f.payload();
            if (f.cmdId() == 0x0D01 && p.size() >= 8) {
                const Bytes inner(p.begin() + 2, p.end());
                out.push_back({true, static_cast<uint16_t>(inner[4] | inner[5] << 8), Bytes(inner.begin() + 6, inner.end())});
            } else {
                out.push_back({false, f.cmdId(), p});
            }
        }
        return out;
    }
    std::shared_ptr<AncData> record() const { return AncDataMap::getInstance().getAncData(kHandle); }
    DzAncSettings fetched() const {
        DzAncSettings s{0xEEEE, 0xEEEE, -99.0, -99.0};
        GetAncSettingsResultEx(kHandle, &s);
        return s;
    }
    // The set task as the handler will queue it.
    Event runSet(const AncSettings& settings, bool save) {
        return run([&] { device->getMmiControl()->addTask(reportingTask<SetAncSettingsTask>(kHandle, settings, save)); });
    }
};

TEST_F(MmiAncTest, ReadAsksTheAgentAndKeepsWhatItReported) {
    const Bytes image{0x01, 0x04, 0xAA, 0xBB, 0xD4, 0xFE, 0x2C, 0x01, 0x02, 0x00, 0x00, 0x00};
    const struct {
        const char* name;
        uint8_t filter;
        int16_t gain;
        bool withParam;
        int16_t passThru;
        DzAncSettings expected;
    } rows[] = {
        {"filter 4", 4, -300, true, 300, {7, 2, -3.0, 3.0}},
        {"filter 9, no parameter", 9, 100, false, 500, {4, 0, 1.0, 5.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dev->clearRecords();
        log->clear();
        features->update(Earbud::Agent, [&](sim::FeatureNode& n) {
            n.ancFilter = row.filter;
            n.ancGain = row.gain;
            n.ancParam = 2;
            n.ancParamInStatus = row.withParam;
            n.passThruGain = row.passThru;
        });
        pair().update([&](sim::EarbudPairSim& p) { p.agent.nv[0xE1E0] = image; });
        const Event r = run([] { GetAncSettingsEx(kHandle); });
        EXPECT_EQ(r.type, 1003);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, 0);
        EXPECT_EQ(r.message, "");
        // All three to the agent, partner or not.
        EXPECT_EQ(sentFrames(), (std::vector<Bytes>{toAgent(kStatusQuery), toAgent(kPassThruQuery), toAgent(kImageRead)}));
        const DzAncSettings s = fetched();
        EXPECT_EQ(s.word1, row.expected.word1);
        EXPECT_EQ(s.word2, row.expected.word2);
        EXPECT_EQ(s.gain1, row.expected.gain1);
        EXPECT_EQ(s.gain2, row.expected.gain2);
        EXPECT_EQ(record()->settings().mNvImage, image);
        EXPECT_TRUE(log->contains("tag = DazaruMmiControl(0x0100), variable = gIsPartnerExisting: 1"));
    }
    // A null record is left alone.
    GetAncSettingsResultEx(kHandle, nullptr);
}

struct SetCase {
    const char* name;
    AncSettings request;
    bool save;
    uint8_t partner;
    uint32_t storedParam;
    std::vector<Sent> frames;
    std::function<void(const AncSettings&)> check;
};

AncSettings request(uint32_t mode, uint32_t param, double ancGain, double passThruGain) {
    AncSettings s;
    s.mAncMode = mode;
    s.mAncParam = param;
    s.mAncGain = ancGain;
    s.mPassThruGain = passThruGain;
    return s;
}

TEST_F(MmiAncTest, SetSendsTheModesCommandsAndSavesTheImage) {
    const Bytes reclaim{0x06, 0x00};
    const Bytes savedMode7{0xE0, 0xE1, 0x01, 0x04, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes savedMode1{0xE0, 0xE1, 0x01, 0x01, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    const std::vector<SetCase> cases = {
        {"mode 0 with save", request(0, 0, 0, 0), true, 1, 0, {{false, 0x0E06, {0x00, 0x0B}}},
         [](const AncSettings& s) {
             EXPECT_EQ(s.mAncMode, 0u);
             EXPECT_EQ(s.mFilterId, 0u);
             EXPECT_EQ(s.mGain, 0.0);
         }},
        {"mode 7, save, partner", request(7, 1, 2.5, 9.0), true, 1, 0,
         {{false, 0x0E06, {0x00, 0x0A, 0x04, 0x01}},
          {false, 0x0E06, {0x00, 0x0F, 0xFA, 0x00}},
          {false, 0x0A03, reclaim},
          {false, 0x0A0D, savedMode7},
          {true, 0x0A03, reclaim},
          {true, 0x0A0D, savedMode7}},
         [](const AncSettings& s) {
             EXPECT_EQ(s.mAncMode, 7u);
             EXPECT_EQ(s.mFilterId, 4u);
             EXPECT_EQ(s.mGain, 2.5);
             EXPECT_EQ(s.mAncGain, 2.5);
             EXPECT_EQ(s.mPassThruGain, 0.0);  // not this mode's gain: the stored one stays
         }},
        {"mode 7, save, no partner", request(7, 1, 2.5, 9.0), true, 0, 0,
         {{false, 0x0E06, {0x00, 0x0A, 0x04, 0x01}},
          {false, 0x0E06, {0x00, 0x0F, 0xFA, 0x00}},
          {false, 0x0A03, reclaim},
          {false, 0x0A0D, savedMode7}},
         nullptr},
        {"mode 4 without save", request(4, 0, 0, 3.0), false, 1, 0,
         {{false, 0x0E06, {0x00, 0x0A, 0x09, 0x00}}, {false, 0x0E06, {0x00, 0x0F, 0x2C, 0x01}}},
         [](const AncSettings& s) {
             EXPECT_EQ(s.mPassThruGain, 3.0);
             EXPECT_EQ(s.mGain, 3.0);
         }},
        {"mode 20 with save", request(20, 0, 5.0, 5.0), true, 1, 0, {{false, 0x0E06, {0x00, 0x0B}}},
         [](const AncSettings& s) {
             EXPECT_EQ(s.mAncMode, 20u);
             EXPECT_EQ(s.mFilterId, 0u);
         }},
        {"mode 1, parameter 3, stored parameter 1", request(1, 3, 1.0, 0), true, 0, 1,
         {{false, 0x0E06, {0x00, 0x0A, 0x01, 0x03}},
          {false, 0x0E06, {0x00, 0x0F, 0x64, 0x00}},
          {false, 0x0A03, reclaim},
          {false, 0x0A0D, savedMode1}},
         [](const AncSettings& s) { EXPECT_EQ(s.mAncParam, 1u); }},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        AncSettings fresh;
        fresh.mAncParam = c.storedParam;
        record()->assignSettings(fresh);
        device->gIsPartnerExisting = c.partner;
        dev->clearRecords();
        rec.clear();
        const Event r = runSet(c.request, c.save);
        EXPECT_EQ(r.type, 1003);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, 0);
        EXPECT_EQ(r.value2, 0);
        EXPECT_EQ(sent(), c.frames);
        if (c.check) c.check(record()->settings());
        if (c.frames.size() > 2) {
            // The storage commands carry no handle in their names.
            EXPECT_TRUE(commandStarted("ReclaimMmiNvKeyCmd_Agent"));
            EXPECT_TRUE(commandStarted("SaveAncNvCmd_Agent"));
            EXPECT_EQ(commandStarted("SaveAncNvCmd_Partner"), c.partner != 0);
        }
    }
    // The mode a set stored is what a fetch reports.
    record()->assignSettings(AncSettings{});
    runSet(request(20, 0, 0, 0), false);
    EXPECT_EQ(fetched().word1, 20u);
}

class MmiAncTimeoutTest : public MmiAncTest {
protected:
    MmiAncTimeoutTest() : MmiAncTest(50.0) {}
};

TEST_F(MmiAncTimeoutTest, AFailedReadLeavesTheRecordAndAFailedSetKeepsTheRequest) {
    AncSettings before;
    before.mAncMode = 3;
    before.mFilterId = 3;
    before.mAncGain = 4.0;
    record()->assignSettings(before);
    features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.faults[0x0901].silent = true; });
    Event r = run([] { GetAncSettingsEx(kHandle); });
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "GET_ANC_SETTINGS->GetAncStatusCmd(0x0100):RESPONSE_TIMEOUT timeout");
    EXPECT_EQ(fetched().word1, 3u);
    EXPECT_EQ(fetched().gain1, 4.0);

    features->update(Earbud::Agent, [](sim::FeatureNode& n) { n.faults[0x0E06].wrongEcho = true; });
    r = runSet(request(7, 0, 2.0, 0), false);
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "SET_ANC_SETTINGS->SetAncOnCmd(0x0100):RESPONSE_TIMEOUT timeout");
    EXPECT_EQ(fetched().word1, 7u);
    EXPECT_EQ(fetched().gain1, 2.0);
}

TEST_F(MmiAncTest, CapabilityFillsTheRecordsCapabilityPart) {
    auto flags = [] {
        return std::vector<bool>{IsHybridPassthruSupported(kHandle), IsAdaptivePassthruSupported(kHandle),
                                 IsHwVividPassthruSupported(kHandle)};
    };
    const Bytes request{0x05, 0x5A, 0x08, 0x00, 0x30, 0x0E, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    const struct {
        const char* name;
        Bytes data;
        bool shortAnswer;
        std::array<uint32_t, 8> elements;
        std::vector<bool> expected;  // hybrid, adaptive, hardware vivid
    } rows[] = {
        {"level 3", {0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}, false, {1, 3, 0, 0, 0, 0, 1, 1}, {true, true, false}},
        {"two bytes", {0x00, 0x04}, false, {0, 4, 0, 0, 0, 0, 1, 1}, {true, false, true}},
        {"8-byte answer", {}, false, {0, 4, 0, 0, 0, 0, 1, 1}, {true, false, true}},
        {"7-byte answer", {}, true, {0, 4, 0, 0, 0, 0, 1, 1}, {true, false, true}},
        {"ten bytes", {9, 2, 7, 6, 5, 4, 3, 2, 1, 0}, false, {9, 2, 7, 6, 5, 4, 3, 2}, {true, false, false}},
    };
    record()->setFeatureCapability({1, 1, 0, 0, 0, 0, 1, 1});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dev->clearRecords();
        features->update(Earbud::Agent, [&](sim::FeatureNode& n) {
            n.capability = row.data;
            n.faults[0x0E30].shortAnswer = row.shortAnswer;
        });
        const Event r = run([] { GetAudioFeatureCapability(kHandle); });
        EXPECT_EQ(r.type, 9000);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{toAgent(request)});
        EXPECT_EQ(record()->featureCapability(), row.elements);
        EXPECT_EQ(flags(), row.expected);
    }
    // Never asked: level 1.
    EXPECT_FALSE(IsHybridPassthruSupported(0x7800));
    EXPECT_FALSE(IsAdaptivePassthruSupported(0x7800));
    EXPECT_FALSE(IsHwVividPassthruSupported(0x7800));
}

}  // namespace
