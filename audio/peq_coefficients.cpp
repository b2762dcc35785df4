// Coefficient generation: one design of the coefficient library per sampling rate.
#include <cstdio>
#include <string>
#include <vector>

#include "audio/peq_data.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"
#include "platform/peq_library.h"

namespace {

// Six decimals are written, so a rate of 44100 reads "sampling rate: 44100.000000"; the number is
// cut at 63 characters.
std::string withValue(const char* step, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return step + std::string(text);
}

}  // namespace

// Each rate is designed in a library session of its own: set the parameters, add the points,
// generate, rescale by the master gain, then copy the coefficients out. A rate whose coefficients
// cannot be fetched is left out of the map, so the result can hold fewer keys than rates.
PeqCoefMap PeqData::generateCoefficients(std::map<int32_t, double> rates, PeqUiData ui) const {
    // The pointers refer into ui, which is this call's own copy, so they hold until it returns.
    // Points are numbered by their place in this list: with bands 0 and 3 enabled, the library
    // gets points 0 and 1.
    std::vector<const PeqBandParam*> bands;
    for (const PeqBandParam& band : ui.bands)
        if (band.enabled == 1) bands.push_back(&band);
    const int32_t n = static_cast<int32_t>(bands.size());

    PeqCoefMap sets;
    for (const auto& [key, rate] : rates) {
        std::vector<std::string> steps;
        std::vector<uint8_t> bytes;
        bool noCoefficients = false;
        uint16_t count = 0;
        int32_t returnCode = 0;
        size_t returnCodeStep = 0;
        {
            // Nothing logs under the design lock: the lines follow once it is released.
            platform::PeqLibrarySession session;
            platform::PeqLibrary& library = session.library();
            library.setParam(0, rate, n, 1, 0, 0);
            for (int32_t i = 0; i < n; ++i) {
                const PeqBandParam& band = *bands[static_cast<size_t>(i)];
                steps.push_back(withValue("setPeqPoint freq: ", band.frequency));
                steps.push_back(withValue("setPeqPoint gain: ", band.gain));
                steps.push_back(withValue("setPeqPoint bw: ", band.bandwidth));
                // q goes to the log only; the library is given the bandwidth.
                steps.push_back(withValue("setPeqPoint q: ", band.q));
                library.set_peq_point(0, i, band.frequency, band.gain, band.bandwidth);
            }
            if (n > 0) {
                steps.push_back(withValue("sampling rate: ", rate));
                steps.push_back(withValue("master gain: ", ui.masterGain));
                library.generate_cofe(0);
                returnCode = library.change_rescale_cofe(0, ui.masterGain);
                // Taken before the push, so it indexes the return-code line: with two bands, eight
                // band lines and two more come first, and the index is 10.
                returnCodeStep = steps.size();
                steps.push_back("changeRescaleCofe returnCode: " + std::to_string(returnCode));
                count = static_cast<uint16_t>(library.get_cofe_count(0));
                steps.push_back("getCofeCount: " + std::to_string(count));
                const int16_t* coefficients = library.get_cofe_param(0);
                // A null pointer with a count of 0 is not treated as a failure: the set is then
                // stored with empty bytes.
                noCoefficients = coefficients == nullptr && count != 0;
                if (!noCoefficients) {
                    // The values are copied while the session still holds the library, because the
                    // pointer comes from the library and not from this call.
                    bytes.reserve(2u * count);
                    for (uint16_t i = 0; i < count; ++i) {
                        // Low byte first, and shifted as an unsigned value: -2 becomes 0xFFFE and
                        // is stored as FE FF.
                        const uint16_t value = static_cast<uint16_t>(coefficients[i]);
                        bytes.push_back(static_cast<uint8_t>(value));
                        bytes.push_back(static_cast<uint8_t>(value >> 8));
                    }
                }
            }
        }
        const int handle = static_cast<int>(mHandle);
        for (size_t i = 0; i < steps.size(); ++i) {
            // Coefficients that had to clip give the device another filter than the one asked for.
            if (i == returnCodeStep && returnCode != 0)
                LogSinkRegistry::log(handle, 0,
                                     "tag = " + mName + ", step = " + steps[i] + ", warning = coefficients clipped");
            else
                LogSinkRegistry::logStep(handle, mName, steps[i]);
        }
        // With no enabled band nothing was generated for this rate, and the same holds for the
        // others, so the map comes back empty.
        if (n == 0) continue;
        if (noCoefficients) {
            LogSinkRegistry::log(handle, 0,
                                 "tag = " + mName + ", step = generateCoefficients, warning = getCofeParam returned null");
            continue;
        }
        const std::string hex = toPrefixedHex(bytes);
        LogSinkRegistry::logStep(handle, mName, "getCofeParam(shorts): " + hex);
        LogSinkRegistry::logStep(handle, mName, "getCofeParam(bytes): " + hex);
        sets[key] = PeqCoefParam{static_cast<uint16_t>(key), count, std::move(bytes)};
    }
    return sets;
}
