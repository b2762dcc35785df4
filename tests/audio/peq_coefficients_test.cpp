// Coefficient generation as it drives the coefficient library, with a recording fake in the
// library's place, and once with our own library.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/peq_data.h"
#include "platform/peq_library.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rates = std::map<int32_t, double>;

// One recorded library call. All arguments are kept as doubles and compared exactly, so the tests
// use numbers that floating point holds without rounding, such as 4.5.
struct Call {
    std::string name;
    std::vector<double> args;
    bool operator==(const Call& o) const { return name == o.name && args == o.args; }
};

// Lets GoogleTest print the calls in a failed comparison. It has to stay in the namespace of Call
// to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    os << c.name << "(";
    for (double a : c.args) os << a << ",";
    return os << ")";
}

// Records every call; reports `count` coefficients 0x0100 + i of its own array.
class RecordingLibrary : public platform::PeqLibrary {
public:
    // The third argument is the number of enabled bands, as the tests below see it: 3 for three
    // enabled bands, 0 for none.
    void setParam(int32_t z, double rate, int32_t n, int32_t one, int32_t zb, int32_t zc) override {
        record("setParam", {double(z), rate, double(n), double(one), double(zb), double(zc)});
    }
    void set_peq_point(int32_t z, int32_t i, double f, double g, double bw) override {
        record("set_peq_point", {double(z), double(i), f, g, bw});
    }
    void generate_cofe(int32_t z) override { record("generate_cofe", {double(z)}); }
    int32_t change_rescale_cofe(int32_t z, double gain) override {
        record("change_rescale_cofe", {double(z), gain});
        return returnCode;
    }
    // Gives back the raw 32-bit count, so a test can report more than sixteen bits, or a negative
    // count, and see what the caller keeps.
    int32_t get_cofe_count(int32_t z) override {
        record("get_cofe_count", {double(z)});
        return count;
    }
    // Builds the array anew on each call; the pointer stays valid until the next call, which
    // refills the same vector. The size is the count's low sixteen bits, so a reported -1 provides
    // 65535 values, as many as the caller will read.
    const int16_t* get_cofe_param(int32_t z) override {
        record("get_cofe_param", {double(z)});
        values.clear();
        for (int32_t i = 0; i < (count & 0xFFFF); ++i) values.push_back(static_cast<int16_t>(0x0100 + i));
        // A negative first value shows both the sign and the byte order in the output. The guard
        // matters for a count of 0, where there is no first element.
        if (!values.empty()) values[0] = -2;  // FE FF
        // `designs` is at least 1 once setParam has been called, so the default `nullFor` of 0
        // matches no design.
        return nullFor == designs ? nullptr : values.data();
    }

    // Each setParam starts a design, so counting them here tells get_cofe_param which design it
    // serves. There is no lock, so this fake is for one thread only; the thread test uses another
    // library.
    void record(const std::string& name, std::vector<double> args) {
        if (name == "setParam") ++designs;
        calls.push_back(Call{name, std::move(args)});
    }
    // Picks the calls of one name in the order they were made.
    std::vector<Call> only(const std::string& name) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.name == name) out.push_back(c);
        return out;
    }

    int32_t count = 20;
    int32_t returnCode = 0;
    int nullFor = 0;  // the design (counted from 1) whose coefficient pointer is null
    int designs = 0;
    std::vector<Call> calls;
    std::vector<int16_t> values;
};

// Puts a library in place of ours for the test's duration.
class Installed {
public:
    // Keeps only the address, so the library must outlive this object.
    explicit Installed(platform::PeqLibrary& library) { platform::setPeqLibrary(&library); }
    // A null pointer brings our own library back, so later tests do not reach a fake that is gone.
    ~Installed() { platform::setPeqLibrary(nullptr); }
};

constexpr uint16_t kHandle = 0x0100;

// Makes ten disabled bands and then fills the listed ones, whose indices must be 0 to 9. Band i
// gets the frequency 100 * (i + 1), the bandwidth 50 * (i + 1) and the gain 1.5 * i - 3; band 5 is
// thus 600 Hz, 300 Hz wide, +4.5 dB.
PeqUiData uiWith(std::vector<int> enabled, double masterGain = 0.0) {
    PeqUiData ui;
    ui.masterGain = masterGain;
    for (int i = 0; i < 10; ++i) ui.bands.push_back(PeqBandParam::makeBandParam(0, 0, 0, 0));
    for (int i : enabled)
        ui.bands[static_cast<size_t>(i)] =
            PeqBandParam::makeBandParam(1, 100.0f * static_cast<float>(i + 1), 50.0f * static_cast<float>(i + 1),
                                        1.5f * static_cast<float>(i) - 3.0f);
    return ui;
}

// Rate key to sampling rate. The key names the set in the result map and is written in front of
// its coefficients in the byte form.
const Rates kDefaultRates{{1, 44100.0}, {2, 48000.0}};

class PeqCoefficientsTest : public ::testing::Test {
protected:
    // The order of these members matters. `installed` takes the address of `fake`, so it is
    // declared after it; members are destroyed in reverse, which puts our library back before the
    // fake goes away.
    RecordingLibrary fake;
    Installed installed{fake};
    PeqData data{kHandle};
    LogCapture log{kHandle >> 8};
};

// With no band enabled, each rate still gets its setParam, with a band count of 0, but nothing
// after it. No set is stored, so the byte form is just a set count of zero, and nothing is logged.
TEST_F(PeqCoefficientsTest, NoEnabledBandOnlyStartsEachDesign) {
    const PeqCoefMap sets = data.generateCoefficients(kDefaultRates, uiWith({}));
    EXPECT_EQ(fake.calls, (std::vector<Call>{{"setParam", {0, 44100, 0, 1, 0, 0}}, {"setParam", {0, 48000, 0, 1, 0, 0}}}));
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(coefParamsToBytes(sets), (Bytes{0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PeqCoefficientsTest, EnabledBandsArePassedInOrder) {
    PeqUiData ui = uiWith({0, 2, 5}, -1.0);
    ui.bands[7].enabled = 2;  // only 1 counts as enabled
    data.generateCoefficients(Rates{{1, 44100.0}}, ui);
    // The point index counts the enabled bands and is not the band's place in the list: bands 0, 2
    // and 5 become points 0, 1 and 2. Rescaling has to come after generate_cofe and before the
    // coefficients are fetched.
    EXPECT_EQ(fake.calls, (std::vector<Call>{
                              {"setParam", {0, 44100, 3, 1, 0, 0}},
                              {"set_peq_point", {0, 0, 100, -3, 50}},
                              {"set_peq_point", {0, 1, 300, 0, 150}},
                              {"set_peq_point", {0, 2, 600, 4.5, 300}},
                              {"generate_cofe", {0}},
                              {"change_rescale_cofe", {0, -1.0}},
                              {"get_cofe_count", {0}},
                              {"get_cofe_param", {0}},
                          }));
    const auto lines = log.lines();
    // Four lines for each of the three bands, four for the design as a whole and two dumps of the
    // coefficients make 18. The q in the log is frequency divided by bandwidth, which uiWith makes
    // 2 for every band.
    ASSERT_EQ(lines.size(), 18u);
    const std::vector<std::string> expected = {
        "setPeqPoint freq: 100.000000", "setPeqPoint gain: -3.000000", "setPeqPoint bw: 50.000000",
        "setPeqPoint q: 2.000000",      "setPeqPoint freq: 300.000000", "setPeqPoint gain: 0.000000",
        "setPeqPoint bw: 150.000000",   "setPeqPoint q: 2.000000",      "setPeqPoint freq: 600.000000",
        "setPeqPoint gain: 4.500000",   "setPeqPoint bw: 300.000000",   "setPeqPoint q: 2.000000",
        "sampling rate: 44100.000000",  "master gain: -1.000000",       "changeRescaleCofe returnCode: 0",
        "getCofeCount: 20"};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].first, 2);
        EXPECT_EQ(lines[i].second, "PeqData" + expected[i]);
    }
    // Only the start of each dump is compared: rfind at position 0 matches a prefix. The first
    // value -2 appears as FE FF and the second, 0x0101, as 01 01.
    EXPECT_EQ(lines[16].second.rfind("PeqDatagetCofeParam(shorts): 0xFEFF0101", 0), 0u);
    EXPECT_EQ(lines[17].second.rfind("PeqDatagetCofeParam(bytes): 0xFEFF0101", 0), 0u);
}

TEST_F(PeqCoefficientsTest, CoefficientBytesOfTwoSets) {
    const PeqCoefMap sets = data.generateCoefficients(kDefaultRates, uiWith({4}));
    ASSERT_EQ(sets.size(), 2u);
    const Bytes bytes = coefParamsToBytes(sets);
    // Four bytes for the number of sets, then for each set two for the key, two for the count and
    // 40 for twenty coefficients: 4 + 2 * 44 = 92. The second set therefore starts at byte 48.
    ASSERT_EQ(bytes.size(), 92u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 10), (Bytes{0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x14, 0x00, 0xFE, 0xFF}));
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.begin() + 12), (Bytes{0x01, 0x01}));  // low byte first
    EXPECT_EQ(Bytes(bytes.begin() + 48, bytes.begin() + 54), (Bytes{0x02, 0x00, 0x14, 0x00, 0xFE, 0xFF}));
    EXPECT_EQ(bytes.back(), 0x01);  // 0x0113, high byte last
}

TEST_F(PeqCoefficientsTest, CountKeepsItsLowSixteenBits) {
    const struct {
        int32_t reported;
        uint16_t kept;
    } cases[] = {{0, 0}, {0x10003, 3}, {-1, 0xFFFF}};
    // 0x10003 keeps 3 and -1 keeps 65535. The stored bytes must match the kept count at two per
    // coefficient, so -1 gives 131070 bytes. A count of 0 still leaves an entry in the map.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        fake.count = c.reported;
        const PeqCoefMap sets = data.generateCoefficients(Rates{{1, 44100.0}}, uiWith({0}));
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets.at(1).count, c.kept);
        EXPECT_EQ(sets.at(1).coefficients.size(), 2u * c.kept);
    }
}

TEST_F(PeqCoefficientsTest, ReturnCodeIsOnlyLogged) {
    // Any code but 0 turns the log line into a warning, one for each of the two designs, yet both
    // sets are still returned.
    fake.returnCode = 7;
    const PeqCoefMap sets = data.generateCoefficients(kDefaultRates, uiWith({1}));
    // Not 0: coefficients clipped, a warning.
    EXPECT_EQ(log.count("tag = PeqData, step = changeRescaleCofe returnCode: 7, warning = coefficients clipped"), 2u);
    EXPECT_EQ(sets.size(), 2u);
}

TEST_F(PeqCoefficientsTest, LdacRatesMakeFourDesigns) {
    // With this parameter, getSampleRates adds 88200 and 96000 Hz under the keys 5 and 6. The
    // designs run in key order, because the rates are held in a map.
    data.setExtraParam("SUPPORT_LDAC", "true");
    const PeqCoefMap sets = data.generateCoefficients(data.getSampleRates(), uiWith({0}));
    const auto starts = fake.only("setParam");
    ASSERT_EQ(starts.size(), 4u);
    const double rates[] = {44100, 48000, 88200, 96000};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(starts[i].args[1], rates[i]);
    std::vector<int32_t> keys;
    for (const auto& s : sets) keys.push_back(s.first);
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 5, 6}));
    EXPECT_EQ(sets.at(6).rateKey, 6);
}

TEST_F(PeqCoefficientsTest, NullCoefficientsGiveNoEntry) {
    // Only the first design, key 1 at 44100 Hz, gets a null pointer. It is left out with a warning
    // and without a dump, and the loop goes on to key 2, whose set is stored as usual.
    fake.nullFor = 1;
    const PeqCoefMap sets = data.generateCoefficients(kDefaultRates, uiWith({0}));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets.count(2), 1u);
    EXPECT_EQ(log.count("tag = PeqData, step = generateCoefficients, warning = getCofeParam returned null"), 1u);
    EXPECT_EQ(log.count("getCofeParam(bytes)"), 1u);
}

TEST_F(PeqCoefficientsTest, NullWithoutCoefficientsIsAnEmptySet) {
    // With a count of 0 there is nothing to read through the pointer, so null is no error here:
    // the set is stored empty, without the warning of the test above.
    fake.count = 0;
    fake.nullFor = 1;
    const PeqCoefMap sets = data.generateCoefficients(Rates{{1, 44100.0}}, uiWith({0}));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets.at(1).count, 0);
    EXPECT_FALSE(log.contains("returned null"));
}

// Fails when a call of another thread's design arrives between setParam and get_cofe_param.
class CheckingLibrary : public platform::PeqLibrary {
public:
    void setParam(int32_t, double, int32_t, int32_t, int32_t, int32_t) override { begin(); }
    void set_peq_point(int32_t, int32_t, double, double, double) override { check(); }
    void generate_cofe(int32_t) override { check(); }
    // The comma runs the check first and then yields the return value, here and in get_cofe_count.
    int32_t change_rescale_cofe(int32_t, double) override { return check(), 0; }
    int32_t get_cofe_count(int32_t) override { return check(), 5; }
    const int16_t* get_cofe_param(int32_t) override {
        check();
        std::lock_guard<std::mutex> lock(mutex);
        // The design ends with this call, so ownership is given up; a default thread id means that
        // no design is open. The returned array is never written, so it can be read after the lock
        // is released.
        owner = std::thread::id();
        return values;
    }

    // Claims the library for the calling thread. It counts a fault only if another thread's design
    // is still open; the same thread may begin again.
    void begin() {
        std::lock_guard<std::mutex> lock(mutex);
        // A design of no band ends at setParam.
        if (owner != std::thread::id() && owner != std::this_thread::get_id()) ++interleaved;
        owner = std::this_thread::get_id();
    }
    // Every later call must come from the thread that made the last setParam. A call while no
    // design is open counts too, because the owner is then the default id.
    void check() {
        std::lock_guard<std::mutex> lock(mutex);
        if (owner != std::this_thread::get_id()) ++interleaved;
    }

    // Guards the owner and the counter. It is held for a single call at a time, so it does not
    // keep two designs apart itself; that is left to the code under test.
    std::mutex mutex;
    std::thread::id owner;
    int interleaved = 0;
    int16_t values[5] = {1, 2, 3, 4, 5};
};

TEST(PeqCoefficientsThreads, DesignsOfTwoDevicesDoNotInterleave) {
    CheckingLibrary checking;
    Installed installed(checking);
    // Two separate data objects share the one installed library, so a lock inside each object
    // would not be enough to pass.
    PeqData first(0x0100), second(0x0200);
    const Rates rates{{1, 44100.0}, {2, 48000.0}, {5, 88200.0}, {6, 96000.0}};
    // Each thread makes 300 * 4 = 1200 designs. Three enabled bands make each one run through to
    // get_cofe_param, where the library is given up. A failed assertion ends only the thread it
    // happens in.
    auto run = [&rates](PeqData& data) {
        for (int i = 0; i < 300; ++i) {
            const PeqCoefMap sets = data.generateCoefficients(rates, uiWith({0, 1, 2}));
            ASSERT_EQ(sets.size(), 4u);
        }
    };
    std::thread a(run, std::ref(first));
    std::thread b(run, std::ref(second));
    a.join();
    b.join();
    // Read without the mutex, which is fine only because both threads have been joined.
    EXPECT_EQ(checking.interleaved, 0);
}

// ---- with our own library ----

// What the device should run: the peaking section of one band as the standard design gives it
// (b0, b1, b2, a1, a2, a0 divided out), computed here in double precision.
std::vector<double> peakingSection(double fs, double frequency, double gain, double bandwidth) {
    const double pi = 3.14159265358979323846;
    // The square root of the band's linear gain, hence 40 and not 20: the numerator is multiplied
    // by it and the denominator divided by it, so the peak reaches the full gain.
    const double a = std::pow(10.0, gain / 40.0);
    const double w0 = 2 * pi * frequency / fs;
    // The usual sin(w0) / (2 * Q) with Q = frequency / bandwidth. The frequency must not be 0.
    const double alpha = std::sin(w0) * bandwidth / (2 * frequency);
    const double a0 = 1 + alpha / a;
    return {(1 + alpha * a) / a0, -2 * std::cos(w0) / a0, (1 - alpha * a) / a0, -2 * std::cos(w0) / a0,
            (1 - alpha / a) / a0};
}

struct Band {
    double frequency, gain, bandwidth;
};

struct DesignCase {
    const char* name;
    std::vector<Band> bands;
    double masterGain;
};

// Every design the host can ask for with band gains of -12 to +12 dB, any frequency below half
// the rate, any bandwidth, and a master gain of -12 to +12 dB reaches the device unclipped: decoded
// from Q2.13, each section's poles are the band's, its numerator is the band's times a positive
// scale, a trailing section, if any, is a pure gain, and all scales together give the master gain.
// Tolerance: 1 LSB (1/8192) per coefficient, 0.01 dB for the master gain.
TEST(PeqCoefficientsOurLibrary, DesignsReachTheDeviceUnclippedWithTheirMasterGain) {
    std::vector<Band> tenLoud;
    // The frequencies grow with the square, from 40 Hz to 4000 Hz. At 4000 Hz wide each, the bands
    // overlap heavily and their boosts add up.
    for (int i = 0; i < 10; ++i) tenLoud.push_back({40.0 * (i + 1) * (i + 1), 12, 4000});
    const std::vector<DesignCase> cases = {
        {"100 Hz +3 dB, master +7 dB", {{100, 3, 100}}, 7},
        {"100 Hz +3 dB, master +12 dB", {{100, 3, 100}}, 12},
        {"20 Hz -12 dB, master +12 dB", {{20, -12, 20}}, 12},
        {"20 Hz +12 dB very wide, master +12 dB", {{20, 12, 100000}}, 12},
        {"just below half the rate, +12 dB, master +12 dB", {{22000, 12, 20000}}, 12},
        {"1 kHz +12 dB narrow, master -12 dB", {{1000, 12, 1}}, -12},
        {"two bands, master +6 dB", {{1000, 6, 1000}, {4000, -3, 2000}}, 6},
        {"ten bands of +12 dB, master +12 dB", tenLoud, 12},
        {"ten bands of +12 dB, master 0 dB", tenLoud, 0},
        {"master -12 dB", {{60, 12, 30}, {12000, -12, 6000}}, -12},
    };
    // The weight of the lowest bit in Q2.13. A 16-bit coefficient therefore covers -4 to just
    // under 4.
    const double lsb = 1.0 / 8192;
    for (const DesignCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(kHandle >> 8);
        PeqData data(kHandle);
        PeqUiData ui = uiWith({});
        // uiWith leaves ten disabled bands; they are removed so that the list holds the bands of
        // this case and nothing else, and section s belongs to band s.
        ui.bands.clear();
        ui.masterGain = c.masterGain;
        for (const Band& b : c.bands)
            ui.bands.push_back(PeqBandParam::makeBandParam(1, static_cast<float>(b.frequency),
                                                           static_cast<float>(b.bandwidth),
                                                           static_cast<float>(b.gain)));
        const PeqCoefMap sets = data.generateCoefficients(kDefaultRates, ui);
        // The code 0 means that no coefficient was clipped, which is the first half of what each
        // case claims.
        EXPECT_TRUE(log.contains("changeRescaleCofe returnCode: 0"));
        ASSERT_EQ(sets.size(), 2u);
        for (const auto& [key, set] : sets) {
            SCOPED_TRACE(kDefaultRates.at(key));
            std::vector<double> c16;
            // Joins two bytes, low byte first. The cast to int16_t restores the sign: FE FF gives
            // 0xFFFE, which is -2.
            for (size_t i = 0; i + 1 < set.coefficients.size(); i += 2)
                c16.push_back(static_cast<int16_t>(set.coefficients[i] | set.coefficients[i + 1] << 8) * lsb);
            ASSERT_EQ(c16.size(), set.count);
            // Five coefficients a section, in the order b0, b1, b2, a1, a2. There may be one
            // section more than there are bands, which the loop below treats apart.
            ASSERT_TRUE(c16.size() == 5 * c.bands.size() || c16.size() == 5 * (c.bands.size() + 1)) << c16.size();
            double scale = 1;
            for (size_t s = 0; s < c16.size() / 5; ++s) {
                const double* got = &c16[5 * s];
                // The extra section may only multiply: its b0 joins the overall scale and the
                // other four must be exactly zero.
                if (s == c.bands.size()) {
                    EXPECT_EQ(std::vector<double>(got + 1, got + 5), std::vector<double>(4, 0.0));
                    scale *= got[0];
                    continue;
                }
                const Band& b = c.bands[s];
                // The inputs are rounded to float as they were for makeBandParam, so that both
                // sides design the same band.
                const std::vector<double> want = peakingSection(kDefaultRates.at(key), static_cast<float>(b.frequency),
                                                                static_cast<float>(b.gain),
                                                                static_cast<float>(b.bandwidth));
                // The poles are compared without any scale, since a master gain may only be worked
                // into the numerators.
                EXPECT_NEAR(got[3], want[3], lsb) << "a1 of section " << s;
                EXPECT_NEAR(got[4], want[4], lsb) << "a2 of section " << s;
                // The numerator's scale, by least squares; each b is that scale times the band's.
                const double k = (got[0] * want[0] + got[1] * want[1] + got[2] * want[2]) /
                                 (want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
                EXPECT_GT(k, 0.0);
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[j], k * want[j], lsb) << "b" << j << " of section " << s;
                scale *= k;
            }
            // The scales multiply to the linear master gain. For +7 dB the product must be about
            // 2.24, however it is spread over the sections.
            EXPECT_NEAR(20 * std::log10(scale), c.masterGain, 0.01);
        }
    }

    // A band beyond what the format holds still clips, and says so.
    LogCapture log(kHandle >> 8);
    PeqData data(kHandle);
    PeqUiData ui = uiWith({});
    // By the formula of peakingSection, b0 of this band is about 7.06 at 48000 Hz, well above the
    // limit of just under 4, even with a master gain of 0 dB.
    ui.bands.assign(1, PeqBandParam::makeBandParam(1, 1000, 100000, 20));
    ui.masterGain = 0;
    const PeqCoefMap sets = data.generateCoefficients(Rates{{1, 48000.0}}, ui);
    ASSERT_EQ(sets.size(), 1u);
    bool warned = false;
    // Accepts any code, but the line must have level 0, start with the step text and carry the
    // clipping warning. The plain form of the line, used for code 0, must then be missing.
    for (const auto& [level, text] : log.lines())
        warned = warned || (level == 0 && text.rfind("tag = PeqData, step = changeRescaleCofe returnCode: ", 0) == 0 &&
                            text.find(", warning = coefficients clipped") != std::string::npos);
    EXPECT_TRUE(warned);
    EXPECT_FALSE(log.contains("PeqDatachangeRescaleCofe returnCode: "));
}

TEST(PeqCoefficientsOurLibrary, OneBandWithTheDefaultTable) {
    PeqData data(kHandle);
    PeqUiData ui = uiWith({});
    ui.masterGain = 0.0;
    ui.bands[3] = PeqBandParam::makeBandParam(1, 1000, 1000, 6);
    const Bytes bytes = coefParamsToBytes(data.generateCoefficients(kDefaultRates, ui));
    // Four bytes for the number of sets and 4 + 10 for each of two sets with five coefficients.
    // The second set starts at byte 18 and its coefficients at byte 22.
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x00}));
    EXPECT_EQ(Bytes(bytes.begin() + 18, bytes.begin() + 22), (Bytes{0x02, 0x00, 0x05, 0x00}));
    auto at = [&bytes](size_t i) { return static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8); };
    // At 44100 Hz the formula gives b0 = 1.0476, times 8192 about 8582. One step of tolerance
    // leaves room for rounding.
    EXPECT_NEAR(at(8), 8582, 1);    // b0 at 44100 Hz
    EXPECT_NEAR(at(22), 8552, 1);   // b0 at 48000 Hz
    EXPECT_NEAR(at(30), 7468, 1);   // a2 at 48000 Hz
}

}  // namespace
