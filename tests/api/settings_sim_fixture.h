// A device with handle 0x0100 opened through the start-up export on a simulated headset, with
// the simulator's module settings answering; API results go to a recorder.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "tests/api/headset_sim_fixture.h"
#include "tests/sim/module_settings_service.h"

namespace settingstest {

using headsettest::Bytes;
using headsettest::Event;

constexpr uint16_t kHandle = 0x0100;
using headsettest::kStatusCancel;
using headsettest::kStatusFail;
using headsettest::kStatusNotify;
using headsettest::kStatusTimeout;

// Connected-device type 1 (route 1) puts the role byte 0x80 before every frame; 0 sends them as
// they are.
class SettingsSimFixture : public headsettest::HeadsetSimFixture {
protected:
    explicit SettingsSimFixture(double clockFactor = 1.0, uint32_t connectedDeviceType = 1)
        : HeadsetSimFixture(clockFactor, kHandle, connectedDeviceType) {}

    void addServices(sim::EarbudPairSim& headset) override {
        store = sim::addModuleSettings(headset);
        headset.mapChannel(0x80, &headset.agent);
    }

    std::shared_ptr<sim::MmiSettingStore> store;
};

}  // namespace settingstest
