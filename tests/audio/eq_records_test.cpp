// The conversions between the host's EQ record, the parameter set, the UI data and the
// coefficient bytes.
#include "audio/eq_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A record on the heap and exactly its size, so reading past its slots trips ASan.
std::unique_ptr<EqPayload> payloadWithBands(int32_t count) {
    auto payload = std::make_unique<EqPayload>();
    payload->index = 7;
    payload->bandCount = count;
    payload->sampleRate = 48000;
    payload->valueA = 1.25;
    payload->masterGain = -2.5;
    payload->valueB = 3.5;
    for (size_t i = 0; i < kEqPayloadBandSlots; ++i) {
        payload->bands[i].type = 5;
        payload->bands[i].gain = -1.0 - static_cast<double>(i);
        payload->bands[i].frequency = 100.0 * static_cast<double>(i + 1);
        payload->bands[i].q = 2.0;
    }
    return payload;
}

TEST(EqRecords, PayloadBecomesParametersAndUiData) {
    const auto payload = payloadWithBands(3);
    const EqParams params = eqPayloadToParams(*payload);
    EXPECT_EQ(params.index, 7u);
    EXPECT_EQ(params.sampleRate, 48000u);
    EXPECT_FLOAT_EQ(params.valueA, 1.25f);
    EXPECT_FLOAT_EQ(params.masterGain, -2.5f);
    EXPECT_FLOAT_EQ(params.valueB, 3.5f);
    EXPECT_FLOAT_EQ(params.bandCount, 3.0f);
    ASSERT_EQ(params.bands.size(), 3u);
    EXPECT_EQ(params.bands[2].filterType, 5u);
    EXPECT_FLOAT_EQ(params.bands[2].gain, -3.0f);
    EXPECT_FLOAT_EQ(params.bands[2].frequency, 300.0f);
    EXPECT_FLOAT_EQ(params.bands[2].q, 2.0f);

    const PeqUiData ui = eqParamsToUiData(params);
    EXPECT_DOUBLE_EQ(ui.masterGain, -2.5);
    EXPECT_EQ(ui.flag, 1);
    EXPECT_TRUE(ui.bytes.empty());
    ASSERT_EQ(ui.bands.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ui.bands[i].enabled, i < 3 ? 1 : 0);
        EXPECT_EQ(ui.bands[i].filterType, 2);  // the payload's type 5 is not carried
    }
    EXPECT_FLOAT_EQ(ui.bands[1].frequency, 200.0f);
    EXPECT_FLOAT_EQ(ui.bands[1].bandwidth, 100.0f);  // frequency / Q
    EXPECT_FLOAT_EQ(ui.bands[1].gain, -2.0f);
    EXPECT_FLOAT_EQ(ui.bands[1].q, 2.0f);
    EXPECT_FLOAT_EQ(ui.bands[5].frequency, 0.0f);
}

TEST(EqRecords, BandCountsOutsideTheSlots) {
    const struct {
        int32_t count;
        size_t bands;
    } cases[] = {{-1, 0}, {INT32_MIN, 0}, {0, 0}, {10, 10}, {11, 10}, {INT32_MAX, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const EqParams params = eqPayloadToParams(*payloadWithBands(c.count));
        EXPECT_EQ(params.bands.size(), c.bands);
        const PeqUiData ui = eqParamsToUiData(params);
        ASSERT_EQ(ui.bands.size(), 10u);
        size_t enabled = 0;
        for (const PeqBandParam& band : ui.bands) enabled += band.enabled;
        EXPECT_EQ(enabled, c.bands);
    }
}

TEST(EqRecords, BandwidthFromQ) {
    EqParams params;
    params.bandCount = 3;
    params.bands = {{9, 1.0f, 1000.0f, 0.0f}, {9, 1.0f, 1000.0f, NAN}, {9, 1.0f, 1000.0f, 4.0f}};
    const PeqUiData ui = eqParamsToUiData(params);
    EXPECT_EQ(ui.bands[0].bandwidth, 0.0f);
    EXPECT_EQ(ui.bands[0].q, 0.0f);
    EXPECT_TRUE(std::isnan(ui.bands[1].bandwidth));
    EXPECT_FLOAT_EQ(ui.bands[2].bandwidth, 250.0f);
    // More than ten bands stay as they are.
    params.bands.resize(12, EqBand{});
    params.bandCount = 12;
    EXPECT_EQ(eqParamsToUiData(params).bands.size(), 12u);
}

TEST(EqRecords, UiDataBackToParameters) {
    PeqUiData ui;
    ui.masterGain = 6.0;
    for (int i = 0; i < 10; ++i) ui.bands.push_back(PeqBandParam::makeBandParam(0, 0, 0, 0));
    EqParams params = uiDataToEqParams(ui);
    EXPECT_EQ(params.index, 0xFFFFFFFFu);
    EXPECT_EQ(params.sampleRate, 44100u);
    EXPECT_EQ(params.bandCount, 0.0f);
    EXPECT_EQ(params.masterGain, 0.0f);  // not carried
    EXPECT_TRUE(params.bands.empty());

    ui.bands[2] = PeqBandParam::makeBandParam(1, 1000, 500, -3.5f);
    ui.bands[4] = PeqBandParam::makeBandParam(2, 50, 5, 1);  // only exactly 1 counts as enabled
    ui.bands[7] = PeqBandParam::makeBandParam(1, 80, 0, 2);
    ui.bands[7].filterType = 6;
    params = uiDataToEqParams(ui);
    EXPECT_EQ(params.bandCount, 2.0f);
    ASSERT_EQ(params.bands.size(), 2u);
    EXPECT_EQ(params.bands[0].filterType, 2u);
    EXPECT_FLOAT_EQ(params.bands[0].gain, -3.5f);
    EXPECT_FLOAT_EQ(params.bands[0].frequency, 1000.0f);
    EXPECT_FLOAT_EQ(params.bands[0].q, 2.0f);
    EXPECT_EQ(params.bands[1].filterType, 6u);
}

TEST(EqRecords, CoefficientBytes) {
    EXPECT_EQ(coefParamsToBytes({}), (Bytes{0x00, 0x00, 0x00, 0x00}));

    PeqCoefMap sets;
    sets[6] = PeqCoefParam{6, 1, {0xAA, 0xBB}};
    sets[1] = PeqCoefParam{1, 2, {0x01, 0x02, 0x03, 0x04}};
    EXPECT_EQ(coefParamsToBytes(sets), (Bytes{0x02, 0x00, 0x00, 0x00,                                 //
                                              0x01, 0x00, 0x02, 0x00, 0x01, 0x02, 0x03, 0x04,  // key 1 first
                                              0x06, 0x00, 0x01, 0x00, 0xAA, 0xBB}));
}

// The block an API record carries: every member at its offset, the gaps zero, and back.
TEST(EqRecords, PayloadTravelsAsItsBlock) {
    auto payload = payloadWithBands(10);
    payload->reserved = 0xDEADBEEF;  // gaps are not carried
    payload->bands[4].reserved = 0xDEADBEEF;
    const Bytes block = eqPayloadToBlock(*payload);
    ASSERT_EQ(block.size(), 360u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 16),
              (Bytes{0x07, 0, 0, 0, 0x0A, 0, 0, 0, 0x80, 0xBB, 0, 0, 0, 0, 0, 0}));
    double value = 0;
    std::memcpy(&value, &block[24], 8);
    EXPECT_EQ(value, -2.5);
    const size_t band4 = 40 + 32 * 4;
    EXPECT_EQ(Bytes(block.begin() + band4, block.begin() + band4 + 8), (Bytes{0x05, 0, 0, 0, 0, 0, 0, 0}));
    std::memcpy(&value, &block[band4 + 16], 8);
    EXPECT_EQ(value, 500.0);

    EqPayload back;
    ASSERT_TRUE(eqPayloadFromBlock(block, back));
    EXPECT_EQ(back.index, 7u);
    EXPECT_EQ(back.bandCount, 10);
    EXPECT_EQ(back.reserved, 0u);
    EXPECT_EQ(back.masterGain, -2.5);
    EXPECT_EQ(back.bands[9].frequency, 1000.0);
    EXPECT_EQ(back.bands[4].reserved, 0u);
    EXPECT_EQ(eqPayloadToBlock(back), block);

    for (size_t size : {0u, 100u, 359u, 361u}) {
        EqPayload untouched;
        untouched.index = 42;
        EXPECT_FALSE(eqPayloadFromBlock(Bytes(size, 0xFF), untouched)) << size;
        EXPECT_EQ(untouched.index, 42u);
    }
}

}  // namespace
