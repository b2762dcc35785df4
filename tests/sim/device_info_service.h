// The firmware-version (0x1C07) and battery (0x0CD6) questions as a service of the simulated
// earbud pair: the agent answers them, as indications, for the role its payload names (0 itself,
// 1 the partner); a missing partner leaves the questions about role 1 unanswered. The names,
// firmware information and addresses are NV items, which every pair reads and writes.
//
//   sim::EarbudPairSim pair(dev);
//   sim::addDeviceInformation(pair);
//   pair.update([](sim::EarbudPairSim& p) {
//       p.agent = sim::earbudNode("Vove Buds", "Studio", "KR7731-HW2", "BUILD-0420", address, "2.1.0", 80);
//   });
#pragma once
#include <cstdint>
#include <string>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

void addDeviceInformation(EarbudPairSim& pair);

// An earbud holding names, firmware information (two 20-byte pieces), the address, its
// firmware version and battery level.
SimNode earbudNode(const std::string& defaultName, const std::string& userName, const std::string& fwInfo1,
                   const std::string& fwInfo2, const Bytes& address, const std::string& fwVersion, uint8_t battery);
// The address NV item: ten bytes of other data, then the six address bytes.
Bytes addressItem(const Bytes& address);

}  // namespace sim
