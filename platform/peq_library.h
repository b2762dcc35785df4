#pragma once
// The parametric-EQ coefficient library behind one narrow interface: our biquad designer by
// default, another library or a test's fake in its place. The six calls are those of the
// library as the EQ code drives them; the leading int is always 0.
#include <cstdint>
#include <mutex>

namespace platform {

class PeqLibrary {
public:
    virtual ~PeqLibrary() = default;
    // Starts a design for one sampling rate (Hz) and bandCount bands; the last three are 1, 0, 0.
    virtual void setParam(int32_t zero, double sampleRate, int32_t bandCount, int32_t one, int32_t zeroB,
                          int32_t zeroC) = 0;
    // Band index of the design: centre frequency (Hz), gain (dB), bandwidth (Hz).
    virtual void set_peq_point(int32_t zero, int32_t index, double frequency, double gain, double bandwidth) = 0;
    virtual void generate_cofe(int32_t zero) = 0;
    // Applies the master gain (dB); a return code other than 0 says coefficients had to clip.
    virtual int32_t change_rescale_cofe(int32_t zero, double masterGain) = 0;
    // The number of 16-bit coefficients; callers keep the low 16 bits.
    virtual int32_t get_cofe_count(int32_t zero) = 0;
    // The library's own coefficients, readable until the next setParam.
    virtual const int16_t* get_cofe_param(int32_t zero) = 0;
};

// The calls carry no context, so one design (setParam to the copy out of get_cofe_param) must
// not meet another: a session holds the process-wide design lock and the library in use.
class PeqLibrarySession {
public:
    PeqLibrarySession();
    PeqLibrarySession(const PeqLibrarySession&) = delete;
    PeqLibrarySession& operator=(const PeqLibrarySession&) = delete;
    PeqLibrary& library() const { return library_; }

private:
    std::lock_guard<std::mutex> lock_;
    PeqLibrary& library_;
};

// The library in use; ours unless one was installed.
PeqLibrary& peqLibrary();
// Installs library in place of ours (nullptr restores ours); waits for a running design.
void setPeqLibrary(PeqLibrary* library);

}  // namespace platform
