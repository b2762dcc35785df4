// The PEQ control end to end through the device's request methods: the EQ read, the selection
// of a stored group, the real-time update and the save of a custom EQ, on the simulated headset
// and on an earbud pair, and the requests refused before anything is sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/eq_records.h"
#include "audio/peq_control.h"
#include "audio/peq_set_tasks.h"
#include "tests/audio/eq_sim_fixture.h"

namespace {

using namespace eqtest;

// noPayload() puts this in the index word, so a set request carries only its category and save
// flag. A fresh EQ record in the data tests shows the same index value.
constexpr uint32_t kNoPayload = 0xFFFFFFFF;

// Only the index word is set here; the other fields keep their defaults, so the marker alone
// distinguishes this block from a real custom EQ.
EqPayload noPayload() {
    EqPayload p;
    p.index = kNoPayload;
    return p;
}

// A custom EQ of n bands: index word 7, 48000 Hz, master gain -2.5.
EqPayload payloadWithBands(int32_t n) {
    EqPayload p;
    p.index = 7;
    p.bandCount = n;
    p.sampleRate = 48000;
    p.masterGain = -2.5;
    // bandCount keeps n while the fill stops after index 9. That lets payloadWithBands(11) claim
    // eleven bands for the band count check without writing an eleventh element.
    for (int32_t i = 0; i < n && i < 10; ++i) {
        p.bands[i].type = 5;
        // Each band gets different values, so a swapped one shows. With n = 3 the gains are -1, -2
        // and -3 and the frequencies 1000, 2000 and 3000.
        p.bands[i].gain = -1.0 - i;
        p.bands[i].frequency = 1000.0 * (i + 1);
        p.bands[i].q = 1.5;
    }
    return p;
}

// The command id of a frame sent (routing byte first).
uint16_t cmdIdOf(const Bytes& frame) { return static_cast<uint16_t>(frame[5] | frame[6] << 8); }
// A frame is the routing byte, 05 5A, a two-byte length and a two-byte command id, so the payload
// begins at byte 7.
Bytes payloadOf(const Bytes& frame) { return Bytes(frame.begin() + 7, frame.end()); }
// Record writes carry the key low byte first and then the data: key 0xF27C gives 7C F2 in front of
// the bytes.
Bytes withKey(uint16_t key, const Bytes& data) {
    Bytes b{static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8)};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
// Two bytes, low one first, as the reclaim command carries a record's size. Bits above the
// sixteenth are dropped.
Bytes le16(size_t n) { return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)}; }

class PeqControlTest : public EqSimFixture {
protected:
    // The clock factor is passed through so that a derived fixture can run the same helpers at
    // another one; the tests of this class use 1.0.
    explicit PeqControlTest(double clockFactor = 1.0) : EqSimFixture(clockFactor) {}

public:
    // The cases of a table set the device up through these.
    using EqSimFixture::setNv;

    // Runs the request and returns the record that ended it.
    Event run(const std::function<void()>& request) {
        // Counting first lets a test call run() repeatedly without clearing the results: the
        // record returned is the one at this position, not an earlier request's.
        const size_t before = results().size();
        request();
        EXPECT_TRUE(waitResults(before + 1));
        // The result can be followed by more work on the control, so the idle wait keeps one
        // request from running into the next and lets a stray second record show up.
        EXPECT_TRUE(controlIdle());
        const std::vector<Event> r = results();
        // EXPECT_TRUE does not stop the function, so after a failed wait the vector may be too
        // short. The default Event then makes the caller's expectations fail instead of an
        // out-of-range read.
        return r.size() > before ? r[before] : Event{};
    }
    // A read of the device as it is: its result.
    Event read() { return run([this] { device->getAllEQSettings(); }); }
    // Two preset groups of one item each under the base record (no audio path), group 1 running.
    void twoPresets() {
        setNv(0xF233, {});
        // The position in this list is the sequence number: 0xF240 is group 1 and 0xF241 is group
        // 2, so the next custom group saved gets 3.
        setNv(0xF234, sim::eq::subsetList({0xF240, 0xF241}));
        eq->setRunningIndex(Earbud::Agent, 1);
    }
    // The same as an earbud pair whose partner is reached as 05 02.
    void makeEarbudPair(uint8_t partnerExisting) {
        // The device type makes a save address two earbuds. The partner flag is separate: with 0,
        // a save with flag 1 is cancelled before a frame is sent.
        device->mDeviceType = 1;
        device->gIsPartnerExisting = partnerExisting;
        DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x02);
        // The simulated partner must bear the same type and id as the relay destination, as the
        // relayed frames are addressed with these two bytes.
        headset().update([](sim::EarbudPairSim& p) {
            p.partnerType = 0x05;
            p.partnerId = 0x02;
        });
    }
protected:
    void TearDown() override {
        // The manager is a singleton that outlives the test. Left at 05 02, the destination would
        // carry over into whatever test runs next.
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
        EqSimFixture::TearDown();
    }
    // The line's place in the log, or -1.
    long lineAt(const std::string& fragment) const {
        // Works on one copy of the log, so the index stays meaningful during the search. The first
        // match wins, and two results can be compared to prove the order of two steps.
        const auto lines = log->lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].second.find(fragment) != std::string::npos) return static_cast<long>(i);
        return -1;
    }
};

// One row of the table: how the device is prepared, the request, and what must come out of it. An
// empty commands list means that the request ended without a frame on the wire.
struct SetCase {
    const char* name;
    std::function<void(PeqControlTest&)> setup;
    std::function<void(DazaruBaseDevice&)> request;
    std::vector<uint16_t> commands;  // ids of the frames sent
    int type;
    int status;
    double value1;
    const char* message;
    // Tells apart two kinds of cancelled request: a refusal with a message leaves the handler
    // before its end line, while the 105 cases are cancelled with an empty message and still log
    // it.
    bool endLine;
};

const char* const kEndLine = "tag = DazaruPeqControl(0x0100), step = doSetEQSetting-end";

TEST_F(PeqControlTest, SetRequestsAreCheckedBeforeAnythingIsSent) {
    // Preset indexes are checked against the list that was last read, so a case that expects
    // preset 2 to be accepted, or 7 to be refused, needs this read first.
    const auto readPresets = [](PeqControlTest& t) {
        t.twoPresets();
        EXPECT_EQ(t.read().status, 0);
    };
    const std::vector<SetCase> cases = {
        {"set 7 after a read without 7", readPresets,
         [](DazaruBaseDevice& d) { d.setEQSetting(7, 0, noPayload()); }, {}, 3003, kStatusCancel, 0,
         "Please set valid EQ index.", false},
        {"set -1", readPresets, [](DazaruBaseDevice& d) { d.setEQSetting(-1, 1, noPayload()); }, {}, 3003,
         kStatusCancel, 0, "Please set valid EQ index.", false},
        {"set 102 without payload, never saved", readPresets,
         [](DazaruBaseDevice& d) { d.setEQSetting(102, 0, noPayload()); }, {}, 3003, kStatusCancel, 0,
         "Please save EQ data first.", false},
        {"set 102 without payload, saved before",
         [](PeqControlTest& t) {
             // Key 0xF27D in the list is the custom group of category 102, and 0xEF01 is its UI
             // record. Once read, 102 is known to the library and can be selected with no payload,
             // by the single command 0x0900.
             t.setNv(0xF233, {});
             t.setNv(0xF234, sim::eq::subsetList({0xF240, 0xF27D}));
             t.setNv(0xEF01, sim::eq::uiData(std::vector<sim::eq::Band>(10, {0, 0, 0, 0, 0})));
             EXPECT_EQ(t.read().status, 0);
         },
         [](DazaruBaseDevice& d) { d.setEQSetting(102, 1, noPayload()); }, {0x0900}, 3003, 0, 102, "", true},
        {"set preset 2", readPresets, [](DazaruBaseDevice& d) { d.setEQSetting(2, 0, noPayload()); }, {0x0900}, 3003,
         0, 2, "", true},
        {"set 105 without payload", nullptr, [](DazaruBaseDevice& d) { d.setEQSetting(105, 0, noPayload()); }, {},
         3003, kStatusCancel, 0, "", true},
        {"set 105 with payload", readPresets, [](DazaruBaseDevice& d) { d.setEQSetting(105, 1, payloadWithBands(2)); },
         {}, 3003, kStatusCancel, 0, "", true},
        {"earbuds without partner, preset 2, saved",
         [](PeqControlTest& t) {
             // The read is done while the device still counts as a headset; only then is it turned
             // into a pair without a partner. The save flag of 1 in the request is what brings the
             // partner check into play.
             t.twoPresets();
             t.read();
             t.makeEarbudPair(0);
         },
         [](DazaruBaseDevice& d) { d.setEQSetting(2, 1, noPayload()); }, {}, 1009, kStatusCancel, 0,
         "Please check partner connection status.", false},
        {"earbuds without partner, 101 updated only", [](PeqControlTest& t) { t.makeEarbudPair(0); },
         [](DazaruBaseDevice& d) { d.setEQSetting(101, 0, payloadWithBands(3)); }, {0x0E03}, 3004, 0, 0, "", true},
        {"101 saved without a read", nullptr,
         [](DazaruBaseDevice& d) { d.setEQSetting(101, 1, payloadWithBands(3)); }, {}, 3003, kStatusCancel, 0,
         "Please get EQ settings first.", false},
        {"101 with eleven bands", readPresets,
         [](DazaruBaseDevice& d) { d.setEQSetting(101, 0, payloadWithBands(11)); }, {}, 3003, kStatusCancel, 0,
         "Please set valid EQ band count.", false},
        {"preset 2 with a hand-built 100-byte block", readPresets,
         [](DazaruBaseDevice& d) {
             // The record goes straight into the queue, past setEQSetting, so the handler itself
             // has to judge the block. A hundred bytes of 0xFF for preset 2 end as a missing
             // payload, with nothing sent.
             auto record = std::make_shared<BaseApiScheduleData>();
             record->lockerKey = "PeqControlKey";
             record->apiInfo.apiId = apiIdValue(ApiId::SET_EQ_SETTINGS);
             record->apiInfo.handle = kHandle;
             record->apiInfo.param1 = 2;
             record->apiInfo.data.assign(100, 0xFF);
             d.addApi(record);
         },
         {}, 3003, kStatusCancel, 0, "SetEQSetting: payload is missing.", false},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a device as it was at the start.
        PeqDataMap::getInstance().removeAll();
        // The cases share one device, and the earbud rows leave type 1 behind. Without these two
        // resets the rows after them would run as a pair.
        device->mDeviceType = 0;
        device->gIsPartnerExisting = 0;
        // Rows without preparation hold nullptr here, and calling an empty std::function throws
        // std::bad_function_call.
        if (c.setup) c.setup(*this);
        // Clearing comes after the setup, since a setup may do a read with frames, log lines and a
        // result of its own. What is compared below then belongs to the request alone.
        dev->clearRecords();
        log->clear();
        rec.clear();
        const Event r = run([&] { c.request(*device); });
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, 0);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(results().size(), 1u) << "one record per request";
        // Only the command ids are compared, in the order sent. The payloads of a selection and a
        // save are pinned down in the tests that follow.
        std::vector<uint16_t> ids;
        for (const Bytes& f : sentFrames()) ids.push_back(cmdIdOf(f));
        EXPECT_EQ(ids, c.commands);
        EXPECT_EQ(log->contains(kEndLine), c.endLine);
    }
}

TEST_F(PeqControlTest, ReadsReportAllSettingsOrTheRunningGroup) {
    twoPresets();
    // Overrides the 1 set by twoPresets(), so the value 2 in both results has to come from the
    // device and not from a default or the first group.
    eq->setRunningIndex(Earbud::Agent, 2);
    const Event all = run([this] { device->getAllEQSettings(); });
    EXPECT_EQ(all.type, 3001);
    EXPECT_EQ(all.value1, 2);
    const Event running = run([this] { device->getRunningEQSetting(); });
    EXPECT_EQ(running.type, 3002);
    EXPECT_EQ(running.value1, 2);
    // Neither run() clears the results, so two records after two requests mean that a read reports
    // once, whatever number of steps it takes.
    EXPECT_EQ(results().size(), 2u);
    EXPECT_TRUE(log->contains("tag = DazaruPeqControl(0x0100), step = doGetEQSetting-begin"));
    EXPECT_TRUE(log->contains("tag = DazaruPeqControl(0x0100), step = doGetEQSetting-end"));
}

TEST_F(PeqControlTest, SavingACustomEqOnAHeadsetWritesItsFourRecordsAndSelectsIt) {
    twoPresets();
    // A save needs the settings read beforehand; without them it is cancelled with "Please get EQ
    // settings first."
    read();
    dev->clearRecords();
    log->clear();
    rec.clear();
    const Event r = run([this] { device->setEQSetting(101, 1, payloadWithBands(3)); });
    // The result type follows the kind of set: 3003 for a selection, 3004 for a custom EQ that is
    // only updated, 3005 for one that is saved.
    EXPECT_EQ(r.type, 3005);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value1, 101);
    EXPECT_EQ(results().size(), 1u);

    const std::vector<Bytes> f = sentFrames();
    // One real-time update, four records of two frames each (reclaim, then write), one 0x09FD and
    // the final selection: 1 + 4 × 2 + 1 + 1 = 11. The assertion guards the fixed indexes used
    // below.
    ASSERT_EQ(f.size(), 11u);
    for (const Bytes& frame : f) EXPECT_EQ(frame[0], 0x00);
    // The order matters: 0x0A03 names a size before 0x0A0D writes the record, and the group is
    // selected by 0x0900 only once its data and the list are stored.
    const std::vector<uint16_t> ids = {0x0E03, 0x0A03, 0x0A0D, 0x0A03, 0x0A0D, 0x0A03,
                                       0x0A0D, 0x0A03, 0x0A0D, 0x09FD, 0x0900};
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(cmdIdOf(f[i]), ids[i]) << i;

    // The real-time update first, the coefficients after its lead byte: two rates.
    const Bytes realtime = payloadOf(f[0]);
    ASSERT_GT(realtime.size(), 5u);
    EXPECT_EQ(realtime[0], 0x10);
    // Without the lead byte these are the very bytes that later go into record 0xF27C, so the EQ
    // heard in real time and the stored one are compared as equal below.
    const Bytes coefficients(realtime.begin() + 1, realtime.end());
    EXPECT_EQ(Bytes(coefficients.begin(), coefficients.begin() + 4), (Bytes{0x02, 0x00, 0x00, 0x00}));

    // 0x00B9 is 185, the length of the UI record without its key; the write that follows is
    // therefore 2 + 185 bytes long.
    EXPECT_EQ(payloadOf(f[1]), (Bytes{0xB9, 0x00}));
    const Bytes ui = payloadOf(f[2]);
    ASSERT_EQ(ui.size(), 2u + 185u);
    EXPECT_EQ(Bytes(ui.begin(), ui.begin() + 2), (Bytes{0x00, 0xEF}));
    const PeqUiData stored = uiDataFromBytes(Bytes(ui.begin() + 2, ui.end()));
    ASSERT_EQ(stored.bands.size(), 10u);
    // The UI record has room for ten bands whatever the payload holds. Three were given, so index
    // 2 is the last one enabled, with 1000 × 3 = 3000 Hz, and index 3 is off.
    EXPECT_EQ(stored.bands[2].enabled, 1);
    EXPECT_EQ(stored.bands[2].frequency, 3000.0f);
    EXPECT_EQ(stored.bands[3].enabled, 0);
    // 0x12 is 18, the bytes after the key in the next frame: category 0x65 = 101, a zero word,
    // index word 7, 0xBB80 = 48000 Hz, 3 bands, and the master gain times 100 as a signed 32-bit
    // value, -250 = 0xFFFFFF06.
    EXPECT_EQ(payloadOf(f[3]), (Bytes{0x12, 0x00}));
    EXPECT_EQ(payloadOf(f[4]), (Bytes{0x10, 0xEF, 0x65, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x80, 0xBB,
                                      0x00, 0x00, 0x03, 0x00, 0x06, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(payloadOf(f[5]), le16(coefficients.size()));
    EXPECT_EQ(payloadOf(f[6]), withKey(0xF27C, coefficients));
    // 14 bytes are the list as it was read: a two-byte count and two groups of six. The write
    // after it carries the merged list of three groups, 2 + 3 × 6 = 20 bytes.
    EXPECT_EQ(payloadOf(f[7]), (Bytes{0x0E, 0x00}));
    EXPECT_EQ(payloadOf(f[8]), withKey(0xF234, sim::eq::subsetList({0xF240, 0xF241, 0xF27C})));
    EXPECT_EQ(payloadOf(f[9]), (Bytes{0x00, 0x7C, 0xF2}));
    // The last byte is the sequence number in the list, not the category: 101 was appended behind
    // two presets and became group 3.
    EXPECT_EQ(payloadOf(f[10]), (Bytes{0x0B, 0x00, 0x03}));

    // The device holds the records; the library the saved group.
    headset().update([&](sim::EarbudPairSim& p) {
        EXPECT_EQ(p.agent.nv[0xEF00], Bytes(ui.begin() + 2, ui.end()));
        EXPECT_EQ(p.agent.nv[0xF27C], coefficients);
        EXPECT_EQ(p.agent.nv[0xF234], sim::eq::subsetList({0xF240, 0xF241, 0xF27C}));
    });
    EXPECT_EQ(eq->runningIndex(Earbud::Agent), 3);
    const std::optional<PeqSubsetEntry> entry = peq->findSubsetEntry(3);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->custom, 1);
    EXPECT_EQ(entry->nvKey, 0xF27Cu);
    EXPECT_EQ(entry->uiSlot, 0u);
    EXPECT_EQ(entry->categoryId, 101);
    const std::optional<EqSettingRecord> saved = peq->findEqSetting(3);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->categoryId, 101);
    EXPECT_EQ(saved->running, 1);
    // The record kept by the library takes the group's sequence number as its index, although the
    // payload came with index word 7 and the device's record keeps that 7.
    EXPECT_EQ(saved->params.index, 3u);
    EXPECT_EQ(saved->params.bandCount, 3.0f);
    EXPECT_EQ(peq->getRunningGroupIndex(), 3);

    // The handler's lines in the order of its steps.
    const long begin = lineAt("tag = DazaruPeqControl(0x0100), step = doSetEQSetting-begin");
    const long category = lineAt("tag = DazaruPeqControl(0x0100), input = eq_categoryId: 101");
    const long save = lineAt("tag = DazaruPeqControl(0x0100), input = eq_saveOrNot: 1");
    const long end = lineAt(kEndLine);
    // lineAt() gives -1 for a missing line, so starting from zero or above and rising strictly
    // proves that the four lines exist as well as their order.
    EXPECT_GE(begin, 0);
    EXPECT_LT(begin, category);
    EXPECT_LT(category, save);
    EXPECT_LT(save, end);

    // Saved again: the group is found, the list stays as it is.
    dev->clearRecords();
    const Event again = run([this] { device->setEQSetting(101, 1, payloadWithBands(2)); });
    EXPECT_EQ(again.type, 3005);
    const std::vector<Bytes> g = sentFrames();
    ASSERT_EQ(g.size(), 11u);
    // Now the list already holds three groups, so its length is 20 = 0x14 before the save too. The
    // group keeps sequence number 3, and no fourth entry is added.
    EXPECT_EQ(payloadOf(g[7]), (Bytes{0x14, 0x00}));
    EXPECT_EQ(payloadOf(g[10]), (Bytes{0x0B, 0x00, 0x03}));
    EXPECT_EQ(peq->getSubsetList().size(), 3u);
}

// The frame of a command relayed to the partner 05 02 through the agent.
Bytes relayedToPartner(const Bytes& agentFrame) {
    // The routing byte belongs to the outer frame only; the inner frame starts at 05 5A. The outer
    // one gets 0x80 as its routing byte.
    const Bytes inner(agentFrame.begin() + 1, agentFrame.end());
    // The inner length field is the inner size less its four header bytes. The outer length covers
    // 01 0D 05 02 plus the whole inner frame: for a reclaim of 8 inner bytes, 8 - 4 + 8 = 12 = 4 +
    // 8.
    const size_t length = inner.size() - 4 + 8;  // the inner length field + 8
    Bytes f{0x80, 0x05, 0x5A, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0x01, 0x0D, 0x05, 0x02};
    f.insert(f.end(), inner.begin(), inner.end());
    return f;
}

TEST_F(PeqControlTest, SavingOnAnEarbudPairWritesEachPhaseToThePartnerFirst) {
    twoPresets();
    makeEarbudPair(1);
    read();
    dev->clearRecords();
    const Event r = run([this] { device->setEQSetting(101, 1, payloadWithBands(3)); });
    EXPECT_EQ(r.type, 3005);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value1, 101);

    const std::vector<Bytes> f = sentFrames();
    // The update and the selection go out once, and the nine frames of the phases twice: 1 + 2 ×
    // (2 + 2 + 2 + 3) + 1 = 20.
    ASSERT_EQ(f.size(), 20u);
    EXPECT_EQ(cmdIdOf(f[0]), 0x0E03);
    // Phases of 2, 2, 2 and 3 frames, each to the partner and then to the agent.
    size_t at = 1;
    for (size_t phase : {2u, 2u, 2u, 3u}) {
        for (size_t i = 0; i < phase; ++i) {
            // Within a phase the first half is the partner's and the second the agent's, so the
            // counterpart of frame at + i lies one phase length further on.
            const Bytes& agent = f[at + phase + i];
            EXPECT_EQ(agent[0], 0x00);
            if (i == 0 && phase == 3) {
                // The reclaim names the list's length when it is built: before and after the merge.
                EXPECT_EQ(payloadOf(agent), (Bytes{0x14, 0x00}));
                Bytes partnerCopy = agent;
                // Byte 7 is the low byte of the reclaimed length. The partner's reclaim is built
                // first, from the two-group list (0x0E); the agent's comes after the merge (0x14).
                // Patching this byte makes the two comparable.
                partnerCopy[7] = 0x0E;
                EXPECT_EQ(f[at + i], relayedToPartner(partnerCopy));
            } else {
                EXPECT_EQ(f[at + i], relayedToPartner(agent)) << "phase frame " << at + i;
            }
        }
        at += 2 * phase;
    }
    EXPECT_EQ(at, 19u);
    // The selection goes to the agent alone, without a relayed copy, which is why the simulated
    // partner's running index is still 0 below.
    EXPECT_EQ(f[19], commandFrame(0x00, 0x0900, {0x0B, 0x00, 0x03}));
    EXPECT_EQ(eq->reclaims(Earbud::Partner).back(), 0x0E);
    EXPECT_EQ(eq->reclaims(Earbud::Agent).back(), 0x14);
    EXPECT_EQ(eq->runningIndex(Earbud::Partner), 0);
    EXPECT_EQ(eq->runningIndex(Earbud::Agent), 3);
    headset().update([](sim::EarbudPairSim& p) {
        const Bytes list = sim::eq::subsetList({0xF240, 0xF241, 0xF27C});
        EXPECT_EQ(p.agent.nv[0xF234], list);
        EXPECT_EQ(p.partner.nv[0xF234], list);
        EXPECT_EQ(p.agent.nv[0xEF00], p.partner.nv[0xEF00]);
        EXPECT_EQ(p.agent.nv[0xF27C], p.partner.nv[0xF27C]);
    });
}

TEST_F(PeqControlTest, TheNewerKeysFollowTheChipCode) {
    // Set before the read, since the code decides which family of keys is used: lists under 0xE401
    // and 0xE402 here instead of 0xF233 and 0xF234.
    device->mChipCode = 102;
    setNv(0xE401, {});
    setNv(0xE402, sim::eq::subsetList({0xE411}));
    read();
    dev->clearRecords();
    const Event r = run([this] { device->setEQSetting(104, 1, payloadWithBands(1)); });
    EXPECT_EQ(r.type, 3005);
    const std::vector<Bytes> f = sentFrames();
    ASSERT_EQ(f.size(), 11u);
    // Category 104 is slot 3. The UI keys are 0xEF00 + 3 and 0xEF10 + 3, as on other chips; the
    // coefficient key comes from the newer base, 0xE42C + 3 = 0xE42F.
    EXPECT_EQ(Bytes(f[2].begin() + 7, f[2].begin() + 9), (Bytes{0x03, 0xEF}));
    EXPECT_EQ(Bytes(f[4].begin() + 7, f[4].begin() + 9), (Bytes{0x13, 0xEF}));
    EXPECT_EQ(Bytes(f[6].begin() + 7, f[6].begin() + 9), (Bytes{0x2F, 0xE4}));
    EXPECT_EQ(payloadOf(f[8]), withKey(0xE402, sim::eq::subsetList({0xE411, 0xE42F})));
    EXPECT_EQ(payloadOf(f[10]), (Bytes{0x0B, 0x00, 0x02}));
    const std::optional<PeqSubsetEntry> entry = peq->findSubsetEntry(2);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->nvKey, 0xE42Fu);
    EXPECT_EQ(entry->uiSlot, 3u);
}

TEST_F(PeqControlTest, ARealTimeUpdateThroughADongleLeadsWithZeroOnRouteOne) {
    SetConnectedDeviceTypeEx(kHandle, 5);
    // No read is needed first: with a save flag of 0 the custom EQ is only sent to the device, and
    // neither the list nor a record is touched.
    const Event r = run([this] { device->setEQSetting(101, 0, payloadWithBands(3)); });
    EXPECT_EQ(r.type, 3004);
    const std::vector<Bytes> f = sentFrames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0][0], 0x80);
    EXPECT_EQ(cmdIdOf(f[0]), 0x0E03);
    // The lead byte is 0x00 here, where the directly connected headset got 0x10, and the frame
    // goes out with routing byte 0x80.
    EXPECT_EQ(f[0][7], 0x00);
    EXPECT_EQ(eq->log(Earbud::Agent).size(), 1u);
}

TEST_F(PeqControlTest, SelectingAGroupTheListLacksReportsMinusOne) {
    auto task = std::make_shared<SetPeqGroupIndexTask>(kHandle, 9);
    // The task is queued without the request handler, which would refuse an unknown index, so the
    // report has to be asked for by hand.
    task->mIsReportResult = true;
    const Event r = run([&] { control()->addTask(task); });
    EXPECT_EQ(r.type, 3003);
    EXPECT_EQ(r.status, 0);
    // The device accepts the selection of group 9, hence status 0. The reported value is the
    // category looked up in the library's list, and without an entry 9 that is -1.
    EXPECT_EQ(r.value1, -1);
    ASSERT_EQ(task->mTaskCmdList.size(), 1u);
    EXPECT_EQ(task->mTaskCmdList[0]->mName, "SetPeqGroupIndexTask");
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{commandFrame(0x00, 0x0900, {0x0B, 0x00, 0x09})});
}

TEST_F(PeqControlTest, OnlyItsOwnIdsReachTheControl) {
    ApiInfo info;
    info.apiId = apiIdValue(ApiId::GET_GAME_CHAT_BALANCE_SETTINGS);
    info.handle = kHandle;
    // A foreign api id is turned down by the return value, with a warning in the log; no result
    // record is waited for.
    EXPECT_FALSE(control()->execApi(info));
    EXPECT_TRUE(log->contains("tag = DazaruPeqControl(0x0100), step = execApi"));
    EXPECT_TRUE(log->contains("tag = DazaruPeqControl(0x0100), warning = unknown Api"));
}

class PeqControlTimeoutTest : public PeqControlTest {
protected:
    // The tests below end in kStatusTimeout, after resends in one of them, and use clock factor
    // 50.0 in place of 1.0.
    PeqControlTimeoutTest() : PeqControlTest(50.0) {}
};

TEST_F(PeqControlTimeoutTest, ASaveThatFailsPartWayStoresNoRecord) {
    twoPresets();
    read();
    // 0x09FD comes after the four record writes, so the save fails when the device already holds
    // the data but before the group is selected.
    eq->refuse(Earbud::Agent, 0x09FD, 0x02);
    const Event r = run([this] { device->setEQSetting(101, 1, payloadWithBands(3)); });
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "SET_EQ_SETTING->SavePeqHostAudioStatusCmd(0x0100):ERROR_STATUS timeout");
    // The key bytes show that the save had started and chosen its slot. The list entry and the EQ
    // record for group 3 are absent, because they are stored only when the whole save has gone
    // through.
    EXPECT_EQ(peq->getBytes(PeqBytesField::UiNvKey), (Bytes{0x00, 0xEF}));
    EXPECT_FALSE(peq->findSubsetEntry(3));
    EXPECT_FALSE(peq->findEqSetting(3));
}

TEST_F(PeqControlTimeoutTest, APartnerIsCheckedOnlyForASaveFlagOfOne) {
    twoPresets();
    read();
    makeEarbudPair(0);
    headset().update([](sim::EarbudPairSim& p) { p.partnerPresent = false; });
    dev->clearRecords();
    // Flag 2 still saves, as the relayed reclaim shows, but unlike flag 1 it passes the partner
    // check. The absent partner is then noticed only by the missing answer.
    const Event r = run([this] { device->setEQSetting(101, 2, payloadWithBands(3)); });
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "SET_EQ_SETTING->ReclaimPeqNvKeyCmd(0x0100):RESPONSE_TIMEOUT timeout");
    // The real-time update, then the first relayed reclaim and its resends; the agent is never written.
    const std::vector<Bytes> f = sentFrames();
    // One real-time update, one reclaim and three resends. As the partner comes first in a phase,
    // its silence ends the save before a reclaim reaches the agent.
    ASSERT_EQ(f.size(), 5u);
    for (size_t i = 1; i < f.size(); ++i) EXPECT_EQ(f[i][0], 0x80);
    EXPECT_TRUE(eq->reclaims(Earbud::Agent).empty());
}

}  // namespace
