// The headset of the custom-command and UC tests: handle 0x0000, connected-device type 0,
// target 0, the clock scaled so that time-outs pass quickly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tests/api/headset_sim_fixture.h"

namespace customtest {

using headsettest::Bytes;
using headsettest::Event;
using headsettest::kStatusCancel;
using headsettest::kStatusFail;
using headsettest::kStatusNotify;
using headsettest::kStatusSuccess;
using headsettest::kStatusTimeout;

constexpr uint16_t kHandle = 0x0000;

class CustomSimFixture : public headsettest::HeadsetSimFixture {
protected:
    explicit CustomSimFixture(double clockFactor = 25.0) : HeadsetSimFixture(clockFactor, kHandle, 0) {}

    // The first n bytes of a result's message.
    static Bytes messageBytes(const Event& e, size_t n) {
        return Bytes(e.rawMessage.begin(), e.rawMessage.begin() + static_cast<std::ptrdiff_t>(n));
    }
};

}  // namespace customtest
