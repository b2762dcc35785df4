// The EQ read end to end: the three read tasks queued on the PEQ control as the read handler
// queues them, against the simulated EQ device; the frames they send, the one result that
// reaches the host and what PeqData holds afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/peq_read_tasks.h"
#include "tests/audio/eq_sim_fixture.h"

namespace {

using namespace eqtest;

constexpr uint16_t kAudioPathKey = 0xF233;

// UI data of ten bands of which `enabled` are in use.
Bytes uiWithBands(int enabled) {
    std::vector<sim::eq::Band> bands(10, sim::eq::Band{0, 0, 0, 0, 0});
    for (int i = 0; i < enabled; ++i) bands[static_cast<size_t>(i)] = {1, 100000 * (i + 1), -100 * (i + 1), 50000, 200};
    return sim::eq::uiData(bands);
}

struct ReadCase {
    const char* name;
    int32_t connectedDeviceType;
    int32_t chipCode;
    std::map<uint16_t, Bytes> nv;  // the agent's NV store
    uint8_t running;
    uint8_t allSettings;
    std::vector<Bytes> frames;
    int type;
    double value1;
    std::function<void(const PeqData&)> check;
};

using EqReadTest = EqSimFixture;

TEST_F(EqReadTest, TheReadChainSendsItsFramesAndReportsOnce) {
    const Bytes twoPaths = sim::eq::audioPath({{0, 0xF234}, {1, 0xF210}});
    const Bytes twoPresets = sim::eq::subsetList({0xF240, 0xF241});
    const Bytes presetAndTwoCustoms = sim::eq::subsetList({0xF240, 0xF27C, 0xF27E});
    const std::map<uint16_t, Bytes> customs = {
        {kAudioPathKey, sim::eq::audioPath({{1, 0xF234}})},
        {0xF234, presetAndTwoCustoms},
        {0xEF00, uiWithBands(3)},
        {0xEF02, uiWithBands(1)},
    };
    const std::vector<Bytes> customFrames = {nvReadFrame(0x00, 0xF233), nvReadFrame(0x00, 0xF234),
                                             groupIndexReadFrame(0x00, 0x000B), nvReadFrame(0x00, 0xEF00),
                                             nvReadFrame(0x00, 0xEF02)};
    const std::vector<ReadCase> cases = {
        {"two presets on the A2DP path", 0, 100, {{kAudioPathKey, twoPaths}, {0xF210, twoPresets}}, 2, 1,
         {nvReadFrame(0x00, 0xF233), nvReadFrame(0x00, 0xF210), groupIndexReadFrame(0x00, 0x000B)}, 3001, 2,
         [](const PeqData& d) {
             const std::vector<EqSettingRecord> records = d.getAllEqSettings();
             ASSERT_EQ(records.size(), 2u);
             EXPECT_EQ(records[0].categoryId, 1);
             EXPECT_EQ(records[0].running, 0);
             EXPECT_EQ(records[1].categoryId, 2);
             EXPECT_EQ(records[1].running, 1);
             EXPECT_EQ(records[1].params.index, 0xFFFFFFFFu);
             EXPECT_EQ(records[1].params.sampleRate, 44100u);
             EXPECT_EQ(d.getBytes(PeqBytesField::GroupBaseKey), (Bytes{0x10, 0xF2}));
             EXPECT_EQ(d.getBytes(PeqBytesField::AudioPathRecord), sim::eq::audioPath({{0, 0xF234}, {1, 0xF210}}));
         }},
        {"no audio path, newer keys", 0, 101, {{0xE401, Bytes(10, 0)}, {0xE402, {}}}, 0, 1,
         {nvReadFrame(0x00, 0xE401), nvReadFrame(0x00, 0xE402), groupIndexReadFrame(0x00, 0x000B)}, 3001, 0,
         [](const PeqData& d) {
             EXPECT_EQ(d.getBytes(PeqBytesField::AudioPathRecord), (Bytes{0x01, 0x00, 0x00, 0x00, 0x02, 0xE4}));
             EXPECT_EQ(d.getBytes(PeqBytesField::GroupBaseKey), (Bytes{0x02, 0xE4}));
             EXPECT_EQ(d.getCoefNvKeyBase(), 0xE410);
         }},
        {"a count past the entries", 0, 100, {{kAudioPathKey, {0x09, 0x00, 0x00, 0x00, 0x34, 0xF2, 0x01, 0x00}}, {0xF234, {}}}, 0, 1,
         {nvReadFrame(0x00, 0xF233), nvReadFrame(0x00, 0xF234), groupIndexReadFrame(0x00, 0x000B)}, 3001, 0,
         nullptr},
        {"custom groups, all settings", 0, 100, customs, 3, 1, customFrames, 3001, 3,
         [](const PeqData& d) {
             const std::vector<EqSettingRecord> records = d.getAllEqSettings();
             ASSERT_EQ(records.size(), 3u);
             EXPECT_EQ(records[0].categoryId, 1);
             EXPECT_EQ(records[1].categoryId, 101);
             EXPECT_EQ(records[1].params.index, 2u);
             EXPECT_EQ(records[1].params.bandCount, 3.0f);
             EXPECT_EQ(records[1].params.bands.size(), 3u);
             EXPECT_EQ(records[2].categoryId, 103);
             EXPECT_EQ(records[2].running, 1);
             EXPECT_EQ(records[2].params.bandCount, 1.0f);
         }},
        {"custom groups, the running one", 0, 100, customs, 3, 0, customFrames, 3002, 3, nullptr},
        {"an empty subset list", 0, 100, {{kAudioPathKey, {}}, {0xF234, {}}}, 0, 1,
         {nvReadFrame(0x00, 0xF233), nvReadFrame(0x00, 0xF234), groupIndexReadFrame(0x00, 0x000B)}, 3001, 0,
         [](const PeqData& d) {
             EXPECT_TRUE(d.getAllEqSettings().empty());
             EXPECT_EQ(d.getBytes(PeqBytesField::SubsetData), (Bytes{0x00, 0x00}));
         }},
        {"an empty subset list, the running one", 0, 100, {{kAudioPathKey, {}}, {0xF234, {}}}, 4, 0,
         {nvReadFrame(0x00, 0xF233), nvReadFrame(0x00, 0xF234), groupIndexReadFrame(0x00, 0x000B)}, 3002, 4, nullptr},
        {"through the dongle: route 1, path 0, module 0", 5, 100, {{kAudioPathKey, twoPaths}, {0xF234, twoPresets}}, 1,
         1, {nvReadFrame(0x80, 0xF233), nvReadFrame(0x80, 0xF234), groupIndexReadFrame(0x80, 0x0000)}, 3001, 2,
         [](const PeqData& d) { EXPECT_EQ(d.getBytes(PeqBytesField::GroupBaseKey), (Bytes{0x34, 0xF2})); }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetConnectedDeviceTypeEx(kHandle, static_cast<uint8_t>(c.connectedDeviceType));
        device->mChipCode = c.chipCode;
        headset().update([&](sim::EarbudPairSim& p) { p.agent.nv = c.nv; });
        eq->setRunningIndex(Earbud::Agent, c.running);
        dev->clearRecords();
        rec.clear();
        queueRead(c.allSettings);
        ASSERT_TRUE(waitResults(1));
        ASSERT_TRUE(controlIdle());
        const std::vector<Event> r = results();
        ASSERT_EQ(r.size(), 1u) << "one result per read";
        EXPECT_EQ(r[0].type, c.type);
        EXPECT_EQ(r[0].status, 0);
        EXPECT_EQ(r[0].value1, c.value1);
        EXPECT_EQ(r[0].message, "");
        EXPECT_EQ(sentFrames(), c.frames);
        if (c.check) c.check(*peq);
    }
}

TEST_F(EqReadTest, EveryReadStartsAfresh) {
    setNv(kAudioPathKey, {});
    setNv(0xF234, sim::eq::subsetList({0xF240, 0xF27C}));
    setNv(0xEF00, uiWithBands(2));
    queueRead(1);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].value1, 2);
    EXPECT_TRUE(peq->findEqSetting(2));
    ASSERT_TRUE(controlIdle());

    // The device now holds one preset: the custom record of the first read is gone.
    setNv(0xF234, sim::eq::subsetList({0xF240}));
    peq->addEqExtraParam(5, 88200.0);
    queueRead(1);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(results()[1].value1, 1);
    EXPECT_FALSE(peq->findEqSetting(2));
    EXPECT_EQ(peq->getSubsetList().size(), 1u);
    EXPECT_EQ(peq->getSampleRates().size(), 2u);
    EXPECT_TRUE(log->contains("GetAudioPathTask(0x0100)PEQ data init"));
    EXPECT_TRUE(log->contains("GetAudioPathTask(0x0100)no A2DP audio path, use AUDIO_GROUP_BASE_NV"));
}

class EqReadTimeoutTest : public EqSimFixture {
protected:
    EqReadTimeoutTest() : EqSimFixture(50.0) {}
};

TEST_F(EqReadTimeoutTest, ARefusedGroupIndexReadEndsTheReadInATimeOut) {
    setNv(kAudioPathKey, {});
    setNv(0xF234, sim::eq::subsetList({0xF240, 0xF27C}));
    eq->refuse(Earbud::Agent, 0x0901, 0x01);
    queueRead(1);
    ASSERT_TRUE(waitResults(1));
    ASSERT_TRUE(controlIdle());
    const std::vector<Event> r = results();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status, kStatusTimeout);
    EXPECT_EQ(r[0].message, "GET_EQ_SETTINGS->GetPeqGrpIdxCmd(0x0100):ERROR_STATUS timeout");
    // First send and three resends; the UI task never runs.
    const std::vector<Bytes> frames = sentFrames();
    ASSERT_EQ(frames.size(), 6u);
    for (size_t i = 2; i < 6; ++i) EXPECT_EQ(frames[i], groupIndexReadFrame(0x00, 0x000B));
    EXPECT_TRUE(peq->getAllEqSettings().empty());
}

}  // namespace
