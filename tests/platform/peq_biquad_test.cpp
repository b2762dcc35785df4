// Our coefficient library: peaking biquad sections in Q2.13, the master gain spread over them.
#include "platform/peq_biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Section = std::vector<int>;

struct Band {
    double frequency, gain, bandwidth;
};

// One design with our library; returns the coefficients and the rescale's code.
std::vector<int> design(platform::BiquadPeqLibrary& lib, double fs, const std::vector<Band>& bands,
                        double masterGain = 0.0, int32_t* returnCode = nullptr) {
    lib.setParam(0, fs, static_cast<int32_t>(bands.size()), 1, 0, 0);
    for (size_t i = 0; i < bands.size(); ++i)
        lib.set_peq_point(0, static_cast<int32_t>(i), bands[i].frequency, bands[i].gain, bands[i].bandwidth);
    lib.generate_cofe(0);
    const int32_t code = lib.change_rescale_cofe(0, masterGain);
    if (returnCode != nullptr) *returnCode = code;
    const int32_t count = lib.get_cofe_count(0);
    const int16_t* p = lib.get_cofe_param(0);
    return std::vector<int>(p, p + count);
}

void expectNear(const std::vector<int>& got, const Section& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1) << "coefficient " << i;
}

TEST(PeqBiquad, PeakingSections) {
    const struct {
        double fs;
        Band band;
        Section coefficients;
    } cases[] = {
        {48000, {1000, 6, 1000}, {8552, -15526, 7108, -15526, 7468}},
        {44100, {1000, 6, 1000}, {8582, -15442, 7018, -15442, 7408}},
        {48000, {1000, 0, 500}, {8192, -15731, 7674, -15731, 7674}},
    };
    platform::BiquadPeqLibrary lib;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fs);
        expectNear(design(lib, c.fs, {c.band}), c.coefficients);
    }
}

TEST(PeqBiquad, ZeroGainIsFlat) {
    platform::BiquadPeqLibrary lib;
    for (double fs : {44100.0, 48000.0, 88200.0, 96000.0})
        for (double fc : {20.0, 1000.0, 15000.0, fs / 2 - 1}) {
            SCOPED_TRACE(testing::Message() << fs << " " << fc);
            const auto c = design(lib, fs, {{fc, 0, fc / 3}});
            EXPECT_EQ(c[0], 8192);
            EXPECT_EQ(c[1], c[3]);
            EXPECT_EQ(c[2], c[4]);
        }
}

TEST(PeqBiquad, BandsThatCannotBeDesignedPassThrough) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double fs;
        Band band;
    } cases[] = {
        {"above half the rate", 48000, {30000, 6, 1000}},
        {"half the rate", 48000, {24000, 6, 1000}},
        {"zero frequency", 48000, {0, 6, 1000}},
        {"negative frequency", 48000, {-100, 6, 1000}},
        {"zero bandwidth", 48000, {1000, 6, 0}},
        {"negative bandwidth", 48000, {1000, 6, -10}},
        {"NaN bandwidth", 48000, {1000, 6, nan}},
        {"NaN frequency", 48000, {nan, 6, 100}},
        {"infinite gain", 48000, {1000, inf, 100}},
        {"gain beyond a double", 48000, {1000, 20000, 100}},
        {"NaN rate", nan, {1000, 6, 100}},
        {"zero rate", 0, {1000, 6, 100}},
    };
    platform::BiquadPeqLibrary lib;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(design(lib, c.fs, {c.band}), (Section{8192, 0, 0, 0, 0}));
    }
}

TEST(PeqBiquad, MasterGainScalesTheFirstSectionWhileItFits) {
    platform::BiquadPeqLibrary lib;
    const std::vector<Band> bands = {{1000, 6, 1000}, {4000, -3, 2000}};
    const auto plain = design(lib, 48000, bands);
    int32_t code = -1;
    for (double gain : {6.0, -12.0}) {
        SCOPED_TRACE(gain);
        const auto scaled = design(lib, 48000, bands, gain, &code);
        EXPECT_EQ(code, 0);
        const double scale = std::pow(10.0, gain / 20.0);
        ASSERT_EQ(scaled.size(), 10u);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(scaled[i], plain[i] * scale, 1.5) << i;
        for (size_t i = 3; i < 10; ++i) EXPECT_EQ(scaled[i], plain[i]) << i;
    }

    // +20 dB is more than the two sections hold: they take what fits, a gain section the rest.
    const auto spread = design(lib, 48000, bands, 20.0, &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(spread.size(), 15u);
    EXPECT_EQ(std::vector<int>(spread.begin() + 11, spread.end()), (std::vector<int>{0, 0, 0, 0}));
    for (double gain : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(design(lib, 48000, bands, gain, &code), plain);
        EXPECT_EQ(code, 0);
    }
    // A master gain beyond a double fills the section and saturates the gain section.
    EXPECT_EQ(design(lib, 48000, {{30000, 0, 1}}, 1e6, &code), (Section{32767, 0, 0, 0, 0, 32767, 0, 0, 0, 0}));
    EXPECT_EQ(code, 1);
}

TEST(PeqBiquad, DesignState) {
    platform::BiquadPeqLibrary lib;
    lib.setParam(0, 48000, -3, 1, 0, 0);
    lib.generate_cofe(0);
    EXPECT_EQ(lib.get_cofe_count(0), 0);

    // Points outside the band count are ignored; a point never set passes through.
    lib.setParam(0, 48000, 2, 1, 0, 0);
    lib.set_peq_point(0, -1, 1000, 6, 1000);
    lib.set_peq_point(0, 2, 1000, 6, 1000);
    lib.set_peq_point(0, 1, 1000, 6, 1000);
    lib.generate_cofe(0);
    ASSERT_EQ(lib.get_cofe_count(0), 10);
    const int16_t* p = lib.get_cofe_param(0);
    EXPECT_EQ(std::vector<int>(p, p + 5), (Section{8192, 0, 0, 0, 0}));
    expectNear(std::vector<int>(p + 5, p + 10), {8552, -15526, 7108, -15526, 7468});
    lib.change_rescale_cofe(0, -6.0);
    EXPECT_EQ(lib.get_cofe_param(0), p);  // still the same array
    EXPECT_NEAR(p[0], 4106, 1);

    // A new design starts from no points.
    lib.setParam(0, 48000, 1, 1, 0, 0);
    lib.generate_cofe(0);
    const int16_t* q = lib.get_cofe_param(0);
    EXPECT_EQ(std::vector<int>(q, q + 5), (Section{8192, 0, 0, 0, 0}));
}

TEST(PeqBiquad, OursIsInUseUnlessAnotherIsInstalled) {
    platform::PeqLibrary& ours = platform::peqLibrary();
    EXPECT_NE(dynamic_cast<platform::BiquadPeqLibrary*>(&ours), nullptr);
    platform::BiquadPeqLibrary other;
    platform::setPeqLibrary(&other);
    EXPECT_EQ(&platform::peqLibrary(), &other);
    {
        platform::PeqLibrarySession session;
        EXPECT_EQ(&session.library(), &other);
    }
    platform::setPeqLibrary(nullptr);
    EXPECT_EQ(&platform::peqLibrary(), &ours);
}

}  // namespace
