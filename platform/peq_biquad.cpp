#include "platform/peq_biquad.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The largest value that fixes without saturating.
constexpr double kLargest = 32767.0 / (1 << BiquadPeqLibrary::kFractionBits);

bool finite(double v) { return std::isfinite(v); }

}  // namespace

void BiquadPeqLibrary::setParam(int32_t, double sampleRate, int32_t bandCount, int32_t, int32_t, int32_t) {
    mSampleRate = sampleRate;
    mPoints.assign(bandCount > 0 ? static_cast<size_t>(bandCount) : 0, Point{});
    mCoefficients.clear();
    mFixed.clear();
}

void BiquadPeqLibrary::set_peq_point(int32_t, int32_t index, double frequency, double gain, double bandwidth) {
    if (index < 0 || static_cast<size_t>(index) >= mPoints.size()) return;
    mPoints[static_cast<size_t>(index)] = Point{frequency, gain, bandwidth};
}

void BiquadPeqLibrary::generate_cofe(int32_t) {
    mCoefficients.clear();
    const double fs = mSampleRate;
    for (const Point& p : mPoints) {
        double section[kCoefficientsPerBand] = {1, 0, 0, 0, 0};
        const bool designable = finite(fs) && finite(p.frequency) && finite(p.gain) && finite(p.bandwidth) &&
                                p.frequency > 0 && p.frequency < fs / 2 && p.bandwidth > 0;
        if (designable) {
            const double a = std::pow(10.0, p.gain / 40.0);
            const double w0 = 2 * kPi * p.frequency / fs;
            const double alpha = std::sin(w0) / (2 * (p.frequency / p.bandwidth));
            const double cosW0 = std::cos(w0);
            const double a0 = 1 + alpha / a;
            const double designed[kCoefficientsPerBand] = {(1 + alpha * a) / a0, -2 * cosW0 / a0,
                                                           (1 - alpha * a) / a0, -2 * cosW0 / a0,
                                                           (1 - alpha / a) / a0};
            // A gain too large for a double leaves nothing to scale: the band passes through.
            bool usable = true;
            for (double c : designed) usable = usable && finite(c);
            if (usable)
                for (int i = 0; i < kCoefficientsPerBand; ++i) section[i] = designed[i];
        }
        mCoefficients.insert(mCoefficients.end(), section, section + kCoefficientsPerBand);
    }
    fix();
}

int32_t BiquadPeqLibrary::change_rescale_cofe(int32_t, double masterGain) {
    if (finite(masterGain) && mCoefficients.size() >= kCoefficientsPerBand) {
        const double scale = std::pow(10.0, masterGain / 20.0);
        if (scale > 1) {
            spreadBoost(scale);
        } else {
            for (size_t i = 0; i < 3; ++i) mCoefficients[i] *= scale;
        }
    }
    return fix();
}

void BiquadPeqLibrary::spreadBoost(double scale) {
    double left = scale;
    for (size_t s = 0; s + kCoefficientsPerBand <= mCoefficients.size() && left > 1; s += kCoefficientsPerBand) {
        double* b = &mCoefficients[s];
        const double peak = std::max({std::fabs(b[0]), std::fabs(b[1]), std::fabs(b[2])});
        const double room = peak > 0 ? kLargest / peak : left;
        if (room <= 1) continue;
        // All of what is left when it fits: left / left is exactly 1.
        const double take = std::min(left, room);
        for (int i = 0; i < 3; ++i) b[i] *= take;
        left /= take;
    }
    if (left > 1) {
        const double gain[kCoefficientsPerBand] = {left, 0, 0, 0, 0};
        mCoefficients.insert(mCoefficients.end(), gain, gain + kCoefficientsPerBand);
    }
}

int32_t BiquadPeqLibrary::fix() {
    constexpr double kOne = 1 << kFractionBits;
    int32_t saturated = 0;
    mFixed.resize(mCoefficients.size());
    for (size_t i = 0; i < mCoefficients.size(); ++i) {
        const double scaled = std::round(mCoefficients[i] * kOne);
        const bool fits = scaled >= -32768.0 && scaled <= 32767.0;  // false for NaN
        if (!fits) ++saturated;
        mFixed[i] = fits ? static_cast<int16_t>(scaled) : std::isnan(scaled) ? 0 : scaled > 0 ? 32767 : -32768;
    }
    return saturated;
}

int32_t BiquadPeqLibrary::get_cofe_count(int32_t) { return static_cast<int32_t>(mFixed.size()); }

const int16_t* BiquadPeqLibrary::get_cofe_param(int32_t) { return mFixed.data(); }

}  // namespace platform
