// The common queries as a service of the simulated earbud pair, on the agent and the partner:
// 0x0D00 destination list, 0x0CD4 agent channel, 0x0CC4 role and 0x2C93 LE device status, from
// the node's fields (the NV reads and the MMI state are every pair's own).
//
//   sim::EarbudPairSim pair(dev);
//   sim::addCommonQueries(pair);
#pragma once
#include "tests/sim/earbud_pair_sim.h"

namespace sim {

void addCommonQueries(EarbudPairSim& pair);

}  // namespace sim
