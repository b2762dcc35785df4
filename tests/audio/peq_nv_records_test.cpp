// The NV forms of a custom EQ: band record, UI data, extended UI data, subset list and keys.
#include "audio/peq_nv_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audio/peq_data.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

int32_t i32(const std::array<uint8_t, 4>& b) {
    return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

TEST(PeqNvRecords, BandParamFields) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float frequency, bandwidth, gain;
        float q;  // NaN: expect a NaN Q
        int32_t frequencyX100, gainX100, bandwidthX100, qX100;
    } cases[] = {
        {1000, 500, -3.5f, 2.0f, 100000, -350, 50000, 200},
        {1000, 0, 1, 0.0f, 100000, 100, 0, 0},
        {0.999f, 0, 0, 0.0f, 99, 0, 0, 0},  // x 100 is 99.9: truncated
        {1, 1, -0.015f, 1.0f, 100, -1, 100, 100},
        {3e7f, 3e7f, -3e7f, 1.0f, INT32_MAX, INT32_MIN, INT32_MAX, 100},  // saturated
        {1000, nan, 0, nan, 100000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " " << c.bandwidth << " " << c.gain);
        const PeqBandParam band = PeqBandParam::makeBandParam(1, c.frequency, c.bandwidth, c.gain);
        EXPECT_EQ(band.enabled, 1);
        EXPECT_EQ(band.filterType, 2);
        if (std::isnan(c.q)) {
            EXPECT_TRUE(std::isnan(band.q));
        } else {
            EXPECT_FLOAT_EQ(band.q, c.q);
        }
        EXPECT_EQ(i32(band.frequencyBytes), c.frequencyX100);
        EXPECT_EQ(i32(band.gainBytes), c.gainX100);
        EXPECT_EQ(i32(band.bandwidthBytes), c.bandwidthX100);
        EXPECT_EQ(i32(band.qBytes), c.qX100);
    }
    // Stored low byte first.
    const PeqBandParam band = PeqBandParam::makeBandParam(1, 1000, 500, -3.5f);
    EXPECT_EQ(band.frequencyBytes, (std::array<uint8_t, 4>{0xA0, 0x86, 0x01, 0x00}));
    EXPECT_EQ(band.gainBytes, (std::array<uint8_t, 4>{0xA2, 0xFE, 0xFF, 0xFF}));
}

TEST(PeqNvRecords, HundredthsSaturate) {
    EXPECT_EQ(hundredths(-2.5), -250);
    EXPECT_EQ(hundredths(-0.019), -1);
    EXPECT_EQ(hundredths(21474836.47), INT32_MAX);
    EXPECT_EQ(hundredths(1e300), INT32_MAX);
    EXPECT_EQ(hundredths(-21474836.48), INT32_MIN);
    EXPECT_EQ(hundredths(-1e300), INT32_MIN);
    EXPECT_EQ(hundredths(std::nan("")), 0);
}

TEST(PeqNvRecords, BandFromBytes) {
    const std::array<uint8_t, kPeqBandBytes> bytes = {0x01, 0x07, 0xA0, 0x86, 0x01, 0x00, 0xA2, 0xFE, 0xFF,
                                                      0xFF, 0x50, 0xC3, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00};
    const PeqBandParam band = PeqBandParam::fromBytes(bytes);
    EXPECT_EQ(band.enabled, 1);
    EXPECT_EQ(band.filterType, 7);  // as read
    EXPECT_FLOAT_EQ(band.frequency, 1000.0f);
    EXPECT_FLOAT_EQ(band.gain, -3.5f);
    EXPECT_FLOAT_EQ(band.bandwidth, 500.0f);
    EXPECT_FLOAT_EQ(band.q, 2.0f);
    EXPECT_EQ(band.gainBytes, (std::array<uint8_t, 4>{0xA2, 0xFE, 0xFF, 0xFF}));
}

TEST(PeqNvRecords, UiDataRoundTrip) {
    PeqUiData ui;
    ui.flag = 9;
    ui.bands.push_back(PeqBandParam::makeBandParam(1, 1000, 500, -3.5f));
    for (int i = 0; i < 9; ++i) ui.bands.push_back(PeqBandParam::makeBandParam(0, 0, 0, 0));
    const Bytes bytes = uiDataToBytes(ui);
    ASSERT_EQ(bytes.size(), 185u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x09, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(ui.bytes, (Bytes{0x00, 0x00, 0x00, 0x00}));  // replaced in the record itself
    EXPECT_EQ(Bytes(bytes.begin() + 5, bytes.begin() + 23),
              (Bytes{0x01, 0x02, 0xA0, 0x86, 0x01, 0x00, 0xA2, 0xFE, 0xFF, 0xFF, 0x50, 0xC3, 0x00, 0x00, 0xC8, 0x00,
                     0x00, 0x00}));
    EXPECT_EQ(Bytes(bytes.begin() + 23, bytes.begin() + 25), (Bytes{0x00, 0x02}));  // a disabled band

    ui.bytes = {1, 2, 3, 4};
    ui.bands.clear();
    EXPECT_EQ(uiDataToBytes(ui), (Bytes{0x09, 1, 2, 3, 4}));
    ui.bytes = {1, 2, 3, 4, 5};
    EXPECT_EQ(uiDataToBytes(ui), (Bytes{0x09, 0, 0, 0, 0}));

    const PeqUiData back = uiDataFromBytes(bytes);
    EXPECT_EQ(back.masterGain, -1.0);
    EXPECT_EQ(back.flag, 9);
    EXPECT_EQ(back.bytes, (Bytes{0x00, 0x00, 0x00, 0x00}));
    ASSERT_EQ(back.bands.size(), 10u);
    EXPECT_FLOAT_EQ(back.bands[0].q, 2.0f);
}

TEST(PeqNvRecords, UiDataFromBytesReadsWholeBandsOnly) {
    const struct {
        size_t length;
        size_t bands;
        size_t fieldBytes;
    } cases[] = {{0, 0, 0}, {3, 0, 2}, {5, 0, 4}, {22, 0, 4}, {23, 1, 4}, {185, 10, 4}, {190, 10, 4}, {202, 10, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes data(c.length, 0x01);  // new[] of the exact size for ASan
        const PeqUiData ui = uiDataFromBytes(data);
        EXPECT_EQ(ui.bands.size(), c.bands);
        EXPECT_EQ(ui.bytes.size(), c.fieldBytes);
        EXPECT_EQ(ui.masterGain, -1.0);
        EXPECT_EQ(ui.flag, 1);
    }
}

TEST(PeqNvRecords, ExtendedUiData) {
    EXPECT_EQ(uiExtToBytes(PeqUiExtRecord{102, 5, 48000, 3, -250}),
              (Bytes{0x66, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x80, 0xBB, 0x00, 0x00, 0x03, 0x00, 0x06, 0xFF,
                     0xFF, 0xFF}));
    EXPECT_EQ(uiExtToBytes(PeqUiExtRecord{}),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF}));
}

TEST(PeqNvRecords, KeyTable) {
    const struct {
        int32_t kvfs;
        uint16_t audioPath, groupBase, base;
    } cases[] = {{-1, 0xF233, 0xF234, 0xF260}, {100, 0xF233, 0xF234, 0xF260}, {101, 0xE401, 0xE402, 0xE410}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kvfs);
        EXPECT_EQ(peqNvKey(kAudioPathNvKey, c.kvfs), c.audioPath);
        EXPECT_EQ(peqNvKey(kAudioGroupBaseNvKey, c.kvfs), c.groupBase);
        EXPECT_EQ(peqNvKey(kPeqNvKeyBase, c.kvfs), c.base);
    }
    EXPECT_EQ(customCoefNvKey(0xF260, 101), 0xF27C);
    EXPECT_EQ(customCoefNvKey(0xF260, 104), 0xF27F);
    EXPECT_EQ(customCoefNvKey(0xE410, 101), 0xE42C);
    EXPECT_EQ(customCoefNvKey(0xE410, 104), 0xE42F);
    EXPECT_EQ(uiDataNvKey(101), 0xEF00);
    EXPECT_EQ(uiDataNvKey(104), 0xEF03);
    EXPECT_EQ(uiExtDataNvKey(101), 0xEF10);
    EXPECT_EQ(uiExtDataNvKey(104), 0xEF13);
    EXPECT_FALSE(isCustomCategory(100));
    EXPECT_TRUE(isCustomCategory(101));
    EXPECT_TRUE(isCustomCategory(104));
    EXPECT_FALSE(isCustomCategory(105));
}

TEST(PeqNvRecords, DefaultSubsetList) {
    EXPECT_EQ(defaultSubsetList({0x7C, 0xF2}), (Bytes{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7C, 0xF2}));
    EXPECT_EQ(defaultSubsetList({}), (Bytes{0x00, 0x00}));
}

TEST(PeqNvRecords, SubsetGroupsLyingWhole) {
    const Bytes list{0x03, 0x00, 0x02, 0x00, 0x12, 0x7F, 0x20, 0x00, 0x00, 0x00, 0x7C, 0xF2,
                     0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    const auto groups = wholeSubsetGroups(list, 3);
    ASSERT_EQ(groups.size(), 2u);  // the third announces five items
    EXPECT_EQ(groups[0].itemKeys, (std::vector<uint16_t>{0x0020, 0xF27C}));
    EXPECT_TRUE(groups[1].itemKeys.empty());
    EXPECT_EQ(wholeSubsetGroups(list, 1).size(), 1u);
    EXPECT_TRUE(wholeSubsetGroups({0x01}, 1).empty());
    EXPECT_TRUE(wholeSubsetGroups({0x01, 0x00, 0x01}, 1).empty());
}

constexpr uint16_t kHandle = 0x0100;
const std::string kTag = "UpdatePeqSubsetCmd(0x0100)";

TEST(PeqNvRecords, MergeSubset) {
    const Bytes twoGroups{0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7C, 0xF2, 0x01, 0x00, 0x00, 0x00, 0x01, 0xF1};
    const struct {
        const char* name;
        Bytes list;
        Bytes key;
        Bytes merged;
        std::vector<std::string> steps;
    } cases[] = {
        {"new key",
         twoGroups,
         {0x7D, 0xF2},
         {0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7C, 0xF2, 0x01, 0x00, 0x00, 0x00, 0x01, 0xF1, 0x01, 0x00, 0x00, 0x00,
          0x7D, 0xF2},
         {"append target subset to write back", "number of sets: 3"}},
        {"present key", twoGroups, {0x7C, 0xF2}, twoGroups, {"target subset existing: 7CF2"}},
        // The key's digits straddle two bytes of the list: not a group of it.
        {"key text across bytes",
         {0x01, 0x00, 0x02, 0x00, 0x12, 0x7F, 0x20, 0x00, 0x00, 0x00, 0x7C, 0xF2},
         {0x27, 0xF2},
         {0x02, 0x00, 0x02, 0x00, 0x12, 0x7F, 0x20, 0x00, 0x00, 0x00, 0x7C, 0xF2, 0x01, 0x00, 0x00, 0x00, 0x27, 0xF2},
         {"append target subset to write back", "number of sets: 2"}},
        // The word of an item is no key; a group past the list's end is not read.
        {"item word is no key",
         {0x02, 0x00, 0x01, 0x00, 0x7D, 0xF2, 0x01, 0xF1, 0x01, 0x00, 0x00},
         {0x7D, 0xF2},
         {0x03, 0x00, 0x01, 0x00, 0x7D, 0xF2, 0x01, 0xF1, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7D, 0xF2},
         {"append target subset to write back", "number of sets: 3"}},
        {"no list", {}, {0x7C, 0xF2}, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7C, 0xF2},
         {"append target subset to write back", "number of sets: 1"}},
        {"one byte", {0x05}, {0x7C, 0xF2}, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7C, 0xF2},
         {"append target subset to write back", "number of sets: 1"}},
        {"no staged key", twoGroups, {}, twoGroups, {"target subset existing: "}},
    };
    LogCapture log(kHandle >> 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        PeqData data(kHandle);
        data.setSubsetData(c.list);
        data.setBytes(PeqBytesField::CoefNvKey, c.key);
        EXPECT_EQ(mergeSubset(data, kTag), c.merged);
        EXPECT_EQ(data.getBytes(PeqBytesField::SubsetData), c.merged);
        std::vector<std::pair<int, std::string>> expected;
        for (const std::string& step : c.steps) expected.emplace_back(2, kTag + step);
        EXPECT_EQ(log.lines(), expected);
    }
}

TEST(PeqNvRecords, SecondMergeOfASaveFindsTheFirstGroup) {
    PeqData data(kHandle);
    data.setSubsetData({0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x61, 0xF2});
    data.setBytes(PeqBytesField::CoefNvKey, {0x7E, 0xF2});
    const Bytes partner = mergeSubset(data, kTag);
    EXPECT_EQ(mergeSubset(data, kTag), partner);
    EXPECT_EQ(partner.size(), 14u);
}

}  // namespace
