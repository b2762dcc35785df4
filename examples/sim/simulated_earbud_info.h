// What the simulated earbud pair's device-information and battery queries read: names,
// firmware information, addresses and versions of both earbuds, their battery levels.
#pragma once
#include <memory>

#include "tests/sim/common_queries_handlers.h"
#include "tests/sim/sim_device.h"

// Fills the pair's NV stores and lets its agent answer the firmware-version and battery
// questions for both earbuds. Call before the pair is plugged in.
void addSimulatedDeviceInformation(const std::shared_ptr<sim::SimDevice>& device, sim::EarbudPairSim& pair);
