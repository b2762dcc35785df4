#include "examples/sim/simulated_earbud_info.h"

#include <string>

#include "tests/sim/device_info_service.h"

namespace {

sim::SimNode earbud(const std::string& userName, const std::string& build, const sim::Bytes& address,
                    const std::string& version, uint8_t battery) {
    sim::SimNode e = sim::earbudNode("Vove Buds", userName, "KR7734-EVT2", build, address, version, battery);
    // The first byte of the address item tells an earbud (non-zero) from a headset.
    for (uint16_t key : {0xF2B0, 0x183D}) e.nv[key][0] = 0x01;
    return e;
}

}  // namespace

sim::SimNode simulatedAgentEarbud() {
    return earbud("Studio Buds", "BUILD-0420", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, "2.1.0", 80);
}

sim::SimNode simulatedPartnerEarbud() {
    return earbud("", "BUILD-0419", {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, "2.1.0", 75);
}
