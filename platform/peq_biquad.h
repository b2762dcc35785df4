#pragma once
// Our coefficient library: one peaking biquad section per band, from the standard design
// formulas, in double precision; the coefficients b0, b1, b2, a1, a2 of each section (a0
// divided out) in signed fixed point with 13 fraction bits. No OS calls: every build uses it.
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
    // Scales b0, b1, b2 of the first section by 10^(gain / 20), not for a gain that is not
    // finite; returns the number of coefficients that saturate in the fixed-point form.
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

    double mSampleRate = 0;
    std::vector<Point> mPoints;
    std::vector<double> mCoefficients;
    std::vector<int16_t> mFixed;
};

}  // namespace platform
