#pragma once
// Our coefficient library: one peaking biquad section per band, from the standard design
// formulas, in double precision. No OS calls: every build uses it.
//
// The coefficients as the device reads them: per section b0, b1, b2, a1, a2 (a0 divided out),
// each a signed 16-bit value in Q2.13 (value x 8192, so -4 to just under 4). A band of -12 to
// +12 dB fits on its own (|b0|, |b2| stay below its linear gain, |b1|, |a1| at most 2, |a2|
// below 1). The master gain only scales numerators, so it is spread where it fits: a cut goes
// on the first section's b0, b1, b2; a boost fills each section's b0, b1, b2 in turn up to the
// largest value of the format, and what the bands cannot hold goes into one more section of
// pure gain (g, 0, 0, 0, 0) after them, which holds up to +12 dB.
#include <cstdint>
#include <vector>

#include "platform/peq_library.h"

namespace platform {

class BiquadPeqLibrary : public PeqLibrary {
public:
    static constexpr int kCoefficientsPerBand = 5;
    static constexpr int kFractionBits = 13;

    // Keeps the rate and the band count (a negative one as 0) and clears the points.
    void setParam(int32_t zero, double sampleRate, int32_t bandCount, int32_t one, int32_t zeroB,
                  int32_t zeroC) override;
    // Ignores an index outside the band count.
    void set_peq_point(int32_t zero, int32_t index, double frequency, double gain, double bandwidth) override;
    // A band that cannot be designed (a value not finite, a centre frequency not within
    // (0, rate / 2), a bandwidth not above 0) passes the signal through: 1, 0, 0, 0, 0.
    void generate_cofe(int32_t zero) override;
    // Applies 10^(gain / 20) as above, not for a gain that is not finite; returns the number of
    // coefficients that saturate in the fixed-point form (0 when none had to).
    int32_t change_rescale_cofe(int32_t zero, double masterGain) override;
    int32_t get_cofe_count(int32_t zero) override;
    const int16_t* get_cofe_param(int32_t zero) override;

private:
    struct Point {
        double frequency = 0;
        double gain = 0;
        double bandwidth = 0;
    };
    // Fixes the coefficients into mFixed; returns how many saturated.
    int32_t fix();
    // Spreads a linear boost over the sections' numerators, adding a gain section if need be.
    void spreadBoost(double scale);

    double mSampleRate = 0;
    std::vector<Point> mPoints;
    std::vector<double> mCoefficients;
    std::vector<int16_t> mFixed;
};

}  // namespace platform
