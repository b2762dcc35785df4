// The simulated pair's earbuds with what its device-information and battery queries read:
// names, firmware information, addresses, firmware versions and battery levels.
#pragma once
#include "tests/sim/earbud_pair_sim.h"

sim::SimNode simulatedAgentEarbud();
sim::SimNode simulatedPartnerEarbud();
