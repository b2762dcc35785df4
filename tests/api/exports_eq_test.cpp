// The EQ exports: the records the requests queue, the EQ read through them against the
// simulated headset, the entries fetched afterwards and the extra parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "audio/eq_records.h"
#include "audio/peq_data.h"
#include "tests/api/device_test_support.h"
#include "tests/audio/eq_sim_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The argument goes into band_count alone; all ten slots are filled whatever it says.
// hostPayload(3) therefore still carries a slot 9 with gain -11.0 and frequency 2500.0, and the
// record test can check that slots beyond the count travel too.
DzEqPayload hostPayload(int32_t bands) {
    DzEqPayload p;
    std::memset(&p, 0xEE, sizeof p);  // the caller's padding is never carried
    p.index = 5;
    p.band_count = bands;
    p.sample_rate = 48000;
    p.value_a = 0.5;
    p.master_gain = -1.5;
    p.value_b = 2.5;
    for (int i = 0; i < 10; ++i) {
        p.bands[i].type = 3;
        p.bands[i].gain = -2.0 - i;
        p.bands[i].frequency = 250.0 * (i + 1);
        p.bands[i].q = 0.7;
    }
    return p;
}

// Copies the eight bytes out instead of casting the pointer, because an offset into a byte vector
// need not be aligned for a double. There is no bounds check: the caller must know that at + 8
// lies within the block.
double f64At(const Bytes& b, size_t at) {
    double v;
    std::memcpy(&v, &b[at], 8);
    return v;
}

// ---- the records the requests queue ----

class EqExportRecordsTest : public ::testing::Test {
protected:
    // The SDK manager is one object for the whole process, so entries left by an earlier test go
    // first. The assertion on addEntry stops the test unless the recorder really sits at 0x0100,
    // the handle the requests below are sent to.
    void SetUp() override {
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        sdk.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0x0000, nullptr));
        device = std::make_shared<devtest::RecordingDevice>(0x0100);
        ASSERT_EQ(sdk.addEntry(nullptr, device), 0x0100);
    }
    void TearDown() override { DazaruSdkManager::getInstance().removeAll(); }
    std::shared_ptr<devtest::RecordingDevice> device;
};

// Both numeric arguments of SetEQSettingEx travel as doubles, the category in param1 and the flag
// in param2, while the payload goes into the data block. The two set calls cover a negative
// category and the highest value of a one-byte flag.
TEST_F(EqExportRecordsTest, RequestsQueueTheirRecordsForThePeqControl) {
    GetAllEQSettingsEx(0x0100);
    GetRunningEQSettingEx(0x0100);
    SetEQSettingEx(0x0100, -1, hostPayload(3), 1);
    SetEQSettingEx(0x0100, 104, hostPayload(10), 255);
    const std::vector<ApiInfo>& runs = device->listener.runs;
    // Fatal, because the lines below index runs[0] to runs[3].
    ASSERT_EQ(runs.size(), 4u);
    const int ids[] = {4, 5, 6, 6};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].apiId, ids[i]);
        EXPECT_EQ(runs[i].lockerKey, "PeqControlKey");
        EXPECT_EQ(runs[i].handle, 0x0100);
    }
    EXPECT_TRUE(runs[0].data.empty());
    EXPECT_EQ(runs[0].param1, 0);
    EXPECT_EQ(runs[2].param1, -1.0);
    EXPECT_EQ(runs[2].param2, 1.0);
    EXPECT_EQ(runs[3].param1, 104.0);
    EXPECT_EQ(runs[3].param2, 255.0);

    // A 360-byte copy, member by member: the caller's padding does not travel.
    const Bytes& block = runs[2].data;
    // 360 is a 40-byte head plus ten slots of 32 bytes. The check is fatal since f64At reads up to
    // the last byte of that size.
    ASSERT_EQ(block.size(), 360u);
    // Little-endian fields: index 5, count 3, then 48000 as 80 BB 00 00. Bytes 12 to 15 are
    // padding that hostPayload set to 0xEE, so zeros here show that the padding was not copied.
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 16), (Bytes{5, 0, 0, 0, 3, 0, 0, 0, 0x80, 0xBB, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f64At(block, 16), 0.5);
    EXPECT_EQ(f64At(block, 24), -1.5);
    EXPECT_EQ(f64At(block, 32), 2.5);
    for (size_t i = 0; i < 10; ++i) {
        // Within a slot the type is at 0, padding at 4, gain at 8, frequency at 16 and q at 24.
        // Slot 9 starts at 328 and its q ends at 360, the end of the block.
        const size_t at = 40 + 32 * i;
        EXPECT_EQ(Bytes(block.begin() + at, block.begin() + at + 8), (Bytes{3, 0, 0, 0, 0, 0, 0, 0})) << i;
        EXPECT_EQ(f64At(block, at + 8), -2.0 - i);
        EXPECT_EQ(f64At(block, at + 16), 250.0 * (i + 1));
        EXPECT_EQ(f64At(block, at + 24), 0.7);
    }

    // A handle that names no device queues nothing.
    device->listener.runs.clear();
    GetAllEQSettingsEx(0x0200);
    // 0x0105 shares its high byte with the registered 0x0100, so this also fails if a look-up
    // compares only that byte.
    GetRunningEQSettingEx(0x0105);
    SetEQSettingEx(0x0200, 101, hostPayload(1), 0);
    EXPECT_TRUE(device->listener.runs.empty());
}

// ---- fetching stored entries ----

constexpr uint16_t kNoDevice = 0x3300;

// Fetches are tested against the store alone: the fixture registers no device, and the tests put
// entries straight into PeqDataMap. That map outlives a test, hence the clearing on both sides.
class EqFetchTest : public ::testing::Test {
protected:
    void SetUp() override { PeqDataMap::getInstance().removeAll(); }
    void TearDown() override { PeqDataMap::getInstance().removeAll(); }
    // Every byte starts as 0xAB, so a byte the export leaves alone can be told from one it sets to
    // zero.
    static DzEqSettingsResult filled() {
        DzEqSettingsResult r;
        std::memset(&r, 0xAB, sizeof r);
        return r;
    }
    static Bytes bytesOf(const DzEqSettingsResult& r) {
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        return Bytes(p, p + sizeof r);
    }
};

// The count and the number of stored bands are separate arguments so that they can disagree. Band
// i gets gain -1 - i and frequency 1000 * (i + 1), which makes a band copied into the wrong slot
// visible.
EqSettingRecord customRecord(int32_t category, float bandCount, size_t bands) {
    EqSettingRecord r;
    r.categoryId = category;
    r.running = 1;
    r.params.index = 3;
    r.params.sampleRate = 48000;
    r.params.valueA = 0.25f;
    r.params.masterGain = -1.5f;
    r.params.bandCount = bandCount;
    for (size_t i = 0; i < bands; ++i)
        r.params.bands.push_back(EqBand{2, -1.0f - i, 1000.0f * (i + 1), 1.25f});
    return r;
}

struct SlotCase {
    const char* name;
    float bandCount;
    size_t bands;
    // The stored count is a float and the result's an integer, cut toward zero: -1.5 is reported
    // as -1.
    int32_t countField;
    size_t filled;  // slots that take a stored band
};

// The number of filled slots is the smallest of count, list length and ten, and zero for a
// negative count. The reported band_count is not limited in the same way: count 5 with three
// stored bands reports 5 but fills three slots, and count 12 reports 12 but fills ten.
TEST_F(EqFetchTest, CustomSlotsTakeAStoredBandOnlyWhereCountAndListBothHaveOne) {
    const std::vector<SlotCase> cases = {
        {"three of three", 3, 3, 3, 3},
        {"count above the list", 5, 3, 5, 3},
        {"list above the count", 2, 6, 2, 2},
        {"more than ten", 12, 12, 12, 10},
        {"negative count", -1.5f, 3, -1, 0},
        {"none", 0, 0, 0, 0},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        PeqDataMap::getInstance().removeAll();
        // The record is stored under key 3 yet fetched as sequence number 0: the sequence number
        // is a position among the stored entries, not their key.
        PeqDataMap::getInstance().getPeqData(kNoDevice)->setEqSetting(3, customRecord(101, c.bandCount, c.bands));
        DzEqSettingsResult r = filled();
        ASSERT_EQ(GetEqSettingsBySeqNumEx(kNoDevice, 0, &r), 0);
        EXPECT_EQ(r.category_id, 101u);
        EXPECT_EQ(r.in_use, 1u);
        // The reported number counts from one, so sequence number 0 gives 1.
        EXPECT_EQ(r.number, 1u);
        EXPECT_EQ(r.band_count, c.countField);
        EXPECT_EQ(r.sample_rate, 48000u);
        EXPECT_EQ(r.value_a, 0.25);
        EXPECT_EQ(r.master_gain, -1.5);
        EXPECT_EQ(r.value_b, 0.0);
        const Bytes raw = bytesOf(r);
        EXPECT_EQ(Bytes(raw.begin() + 20, raw.begin() + 24), Bytes(4, 0xAB)) << "bytes 20-23 not written";
        for (size_t i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            // The slots follow a 48-byte head, 32 bytes each, so slot 9 ends at 368, the size of
            // the whole result.
            const size_t at = 48 + 32 * i;
            EXPECT_EQ(Bytes(raw.begin() + at + 4, raw.begin() + at + 8), Bytes(4, 0xAB)) << "slot bytes 4-7";
            if (i < c.filled) {
                EXPECT_EQ(r.bands[i].type, 2u);
                EXPECT_EQ(r.bands[i].gain, -1.0 - i);
                EXPECT_EQ(r.bands[i].frequency, 1000.0 * (i + 1));
                EXPECT_EQ(r.bands[i].q, 1.25);
            } else {
                // A slot without a stored band is still written, with type 2 and zeros, so the
                // caller never sees its old contents there. Stored bands have type 2 here as well;
                // gain and frequency are what tell the two apart.
                EXPECT_EQ(r.bands[i].type, 2u);
                EXPECT_EQ(r.bands[i].gain, 0.0);
                EXPECT_EQ(r.bands[i].frequency, 0.0);
                EXPECT_EQ(r.bands[i].q, 0.0);
            }
        }
    }
}

TEST_F(EqFetchTest, NothingIsWrittenWithoutAnEntryOrARecord) {
    PeqData& data = *PeqDataMap::getInstance().getPeqData(kNoDevice);
    // One record, so sequence number 0 is valid and 1 is the first past the end. Its category is
    // 1, but the category fetch goes by subset entries and finds none.
    data.setEqSetting(1, customRecord(1, 0, 0));
    DzEqSettingsResult r = filled();
    EXPECT_EQ(GetEqSettingsBySeqNumEx(kNoDevice, 1, &r), -1);
    EXPECT_EQ(GetEqSettingsBySeqNumEx(kNoDevice, 0xFFFFFFFFu, &r), -1);
    EXPECT_EQ(GetEqSettingsByCategoryIdEx(kNoDevice, 1, &r), -1) << "no subset entry for it";
    EXPECT_EQ(bytesOf(r), bytesOf(filled()));
    // Entry 0 exists, so the -1 here comes from the null result pointer.
    EXPECT_EQ(GetEqSettingsBySeqNumEx(kNoDevice, 0, nullptr), -1);
    EXPECT_EQ(GetEqSettingsByCategoryIdEx(kNoDevice, 1, nullptr), -1);
    // A handle never seen has an empty record of its own.
    EXPECT_EQ(GetEqSettingsBySeqNumEx(0x4400, 0, &r), -1);
    EXPECT_EQ(bytesOf(r), bytesOf(filled()));
}

TEST_F(EqFetchTest, ExtraParametersChangeTheRatesAndReadBackAsText) {
    PeqData& data = *PeqDataMap::getInstance().getPeqData(kNoDevice);
    char value[64];
    // Refills the buffer before each call, so text from an earlier read cannot pass for a new one.
    // strnlen keeps the helper inside the buffer even if no terminator was written.
    const auto read = [&](const char* key) {
        std::memset(value, 0xAB, sizeof value);
        GetEQExtraParamEx(kNoDevice, key, value);
        return std::string(value, strnlen(value, sizeof value));
    };
    EXPECT_EQ(read("SUPPORT_LDAC"), "");
    EXPECT_EQ(value[0], '\0');
    EXPECT_EQ(static_cast<uint8_t>(value[1]), 0xAB) << "a single zero byte";

    // Key and value are both taken without regard to case, and the value reads back in lower case.
    SetEQExtraParamEx(kNoDevice, "Support_Ldac", "TRUE");
    EXPECT_EQ(read("SUPPORT_LDAC"), "true");
    EXPECT_EQ(data.getSampleRates(), (std::map<int32_t, double>{{1, 44100.0}, {2, 48000.0}, {5, 88200.0}, {6, 96000.0}}));
    // A value that is neither true nor false leaves the earlier setting and the four rates as they
    // were.
    SetEQExtraParamEx(kNoDevice, "SUPPORT_LDAC", "maybe");
    EXPECT_EQ(read("support_ldac"), "true");
    EXPECT_EQ(data.getSampleRates().size(), 4u);
    SetEQExtraParamEx(kNoDevice, "SUPPORT_LDAC", "False");
    EXPECT_EQ(read("SUPPORT_LDAC"), "false");
    EXPECT_EQ(data.getSampleRates(), (std::map<int32_t, double>{{1, 44100.0}, {2, 48000.0}}));

    // Null pointers: nothing changes, nothing is read past.
    SetEQExtraParamEx(kNoDevice, nullptr, "true");
    SetEQExtraParamEx(kNoDevice, "SUPPORT_LDAC", nullptr);
    EXPECT_EQ(data.getSampleRates().size(), 2u);
    EXPECT_EQ(read(nullptr), "");
    GetEQExtraParamEx(kNoDevice, "SUPPORT_LDAC", nullptr);

    // A long stored text is cut to the buffer.
    data.setOption("long", std::string(100, 'x'));
    // The export is given no buffer length, so a caller has to provide 64 bytes: the 100
    // characters are cut to 63 and the terminator takes index 63.
    EXPECT_EQ(read("LONG"), std::string(63, 'x'));
    EXPECT_EQ(value[63], '\0');
}

// ---- end to end on the simulated headset ----

using EqExportsSimTest = eqtest::EqSimFixture;
using eqtest::kHandle;
using settingstest::kStatusCancel;

TEST_F(EqExportsSimTest, ReadFetchAndSelectThroughTheExports) {
    using sim::Earbud;
    setNv(0xF233, {});
    setNv(0xF234, sim::eq::subsetList({0xF240, 0xF241, 0xF27C}));
    // Ten bands are stored, but the seven that are all zero are not counted, so band_count reads
    // 3. Values are in hundredths: 100000, -350 and 200 come back as 1000.0, -3.5 and 2.0.
    std::vector<sim::eq::Band> bands(10, sim::eq::Band{0, 0, 0, 0, 0});
    bands[0] = {1, 100000, -350, 50000, 200};
    bands[1] = {1, 200000, 150, 100000, 200};
    bands[2] = {1, 400000, -600, 200000, 200};
    setNv(0xEF00, sim::eq::uiData(bands));
    eq->setRunningIndex(Earbud::Agent, 3);

    GetAllEQSettingsEx(kHandle);
    // The fetches below read what this request stored, so they have to wait for its result. The
    // awaited number is a running total, since the results are not cleared between the steps of
    // this test.
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].type, 3001);
    EXPECT_EQ(results()[0].status, 0);
    EXPECT_EQ(results()[0].value1, 3);

    DzEqSettingsResult r;
    std::memset(&r, 0xAB, sizeof r);
    ASSERT_EQ(GetEqSettingsBySeqNumEx(kHandle, 2, &r), 0);
    EXPECT_EQ(r.category_id, 101u);
    EXPECT_EQ(r.in_use, 1u);
    EXPECT_EQ(r.number, 3u);
    EXPECT_EQ(r.band_count, 3);
    EXPECT_EQ(r.bands[0].frequency, 1000.0);
    EXPECT_EQ(r.bands[0].gain, -3.5);
    EXPECT_EQ(r.bands[0].q, 2.0);
    EXPECT_EQ(r.bands[2].frequency, 4000.0);
    for (int i = 3; i < 10; ++i) {
        EXPECT_EQ(r.bands[i].type, 2u);
        EXPECT_EQ(r.bands[i].frequency, 0.0);
    }

    std::memset(&r, 0xAB, sizeof r);
    ASSERT_EQ(GetEqSettingsBySeqNumEx(kHandle, 0, &r), 0);
    EXPECT_EQ(r.category_id, 1u);
    EXPECT_EQ(r.in_use, 0u);
    EXPECT_EQ(r.number, 1u);
    EXPECT_EQ(r.sample_rate, 44100u);
    const auto* raw = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(Bytes(raw + 48, raw + 368), Bytes(320, 0xAB)) << "a preset leaves the band area";

    std::memset(&r, 0xAB, sizeof r);
    ASSERT_EQ(GetEqSettingsByCategoryIdEx(kHandle, 101, &r), 0);
    EXPECT_EQ(r.number, 3u);
    DzEqSettingsResult untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);
    EXPECT_EQ(GetEqSettingsBySeqNumEx(kHandle, 3, &untouched), -1);
    EXPECT_EQ(GetEqSettingsByCategoryIdEx(kHandle, 7, &untouched), -1);
    const auto* u = reinterpret_cast<const uint8_t*>(&untouched);
    EXPECT_EQ(Bytes(u, u + 368), Bytes(368, 0xAB));

    // The running entry: in use on exactly it.
    GetRunningEQSettingEx(kHandle);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(results()[1].type, 3002);
    EXPECT_EQ(results()[1].value1, 3);
    int inUse = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(GetEqSettingsBySeqNumEx(kHandle, i, &r), 0);
        inUse += static_cast<int>(r.in_use);
        EXPECT_EQ(r.in_use, i == 2 ? 1u : 0u);
    }
    EXPECT_EQ(inUse, 1);

    // Selecting a category the device lacks, and one it has.
    DzEqPayload none;
    std::memset(&none, 0, sizeof none);
    none.index = 0xFFFFFFFF;
    SetEQSettingEx(kHandle, -1, none, 1);
    ASSERT_TRUE(waitResults(3));
    EXPECT_EQ(results()[2].type, 3003);
    // A refused selection is still answered with a result, here with the cancel status and a
    // message, so a host waiting for one is not left hanging.
    EXPECT_EQ(results()[2].status, kStatusCancel);
    EXPECT_EQ(results()[2].message, "Please set valid EQ index.");
    SetEQSettingEx(kHandle, 2, none, 0);
    ASSERT_TRUE(waitResults(4));
    EXPECT_EQ(results()[3].type, 3003);
    EXPECT_EQ(results()[3].status, 0);
    EXPECT_EQ(results()[3].value1, 2);
}

// The coefficient-set keys of a real-time update's frame: lead byte, count, 00 00, then sets.
std::vector<uint16_t> rateKeysOf(const Bytes& frame) {
    std::vector<uint16_t> keys;
    // The sets start at offset 12: seven bytes of frame head, the lead byte at 7 and four bytes
    // from offset 8 that begin with the count.
    size_t at = 7 + 1 + 4;
    while (at + 4 <= frame.size()) {
        keys.push_back(static_cast<uint16_t>(frame[at] | frame[at + 1] << 8));
        const size_t count = static_cast<size_t>(frame[at + 2] | frame[at + 3] << 8);
        // Skips the set's four-byte head and its two-byte values: a count of 10 moves on by 24
        // bytes.
        at += 4 + 2 * count;
    }
    return keys;
}

TEST_F(EqExportsSimTest, TheLdacOptionAddsTwoRatesToTheNextUpdate) {
    const struct {
        const char* value;
        std::vector<uint16_t> keys;
    } cases[] = {{"TRUE", {1, 2, 5, 6}}, {"maybe", {1, 2, 5, 6}}, {"false", {1, 2}}};
    // The option stays set from one row to the next, so the order matters: "maybe" expects four
    // rates only because "TRUE" came before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        dev->clearRecords();
        rec.clear();
        SetEQExtraParamEx(kHandle, "Support_Ldac", c.value);
        SetEQSettingEx(kHandle, 101, hostPayload(1), 0);
        ASSERT_TRUE(waitResults(1));
        EXPECT_EQ(results()[0].type, 3004);
        EXPECT_EQ(results()[0].status, 0);
        EXPECT_EQ(results()[0].value1, 0);
        const std::vector<Bytes> frames = sentFrames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0][5], 0x03);
        EXPECT_EQ(frames[0][6], 0x0E);
        EXPECT_EQ(frames[0][8], c.keys.size());
        EXPECT_EQ(rateKeysOf(frames[0]), c.keys);
    }
}

TEST_F(EqExportsSimTest, AHandleWithoutADeviceGetsNothing) {
    char value[64];
    std::memset(value, 0xAB, sizeof value);
    GetEQExtraParamEx(0x0500, "SUPPORT_LDAC", value);
    EXPECT_EQ(value[0], '\0');
    DzEqSettingsResult r;
    EXPECT_EQ(GetEqSettingsBySeqNumEx(0x0500, 0, &r), -1);
    EXPECT_EQ(GetEqSettingsByCategoryIdEx(0x0500, 101, &r), -1);
    GetAllEQSettingsEx(0x0500);
    SetEQSettingEx(0x0500, 2, hostPayload(0), 0);
    EXPECT_TRUE(sentFrames().empty());
    EXPECT_TRUE(results().empty());
}

}  // namespace
