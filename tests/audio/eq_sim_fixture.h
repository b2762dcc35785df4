// The simulated headset of the settings fixture (handle 0x0100) as a plain headset
// (connected-device type 0) of chip code 100, with the simulated EQ device on its nodes and a
// fresh EQ record for the handle.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "audio/peq_control.h"
#include "audio/peq_data.h"
#include "audio/peq_read_tasks.h"
#include "tests/api/settings_sim_fixture.h"
#include "tests/sim/eq_handlers.h"

namespace eqtest {

using namespace settingstest;
using sim::Earbud;

// The frames of the EQ commands, as sent on the wire (routing byte first).
inline Bytes nvReadFrame(uint8_t prefix, uint16_t key) {
    return {prefix, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
            0xE8, 0x03};
}
inline Bytes groupIndexReadFrame(uint8_t prefix, uint16_t module) {
    return {prefix, 0x05, 0x5A, 0x04, 0x00, 0x01, 0x09, static_cast<uint8_t>(module), static_cast<uint8_t>(module >> 8)};
}
// A command frame with a payload; the routing byte first.
inline Bytes commandFrame(uint8_t prefix, uint16_t cmdId, const Bytes& payload) {
    Bytes f{prefix};
    const Bytes inner = sim::frame::command(cmdId, payload);
    f.insert(f.end(), inner.begin(), inner.end());
    return f;
}

class EqSimFixture : public SettingsSimFixture {
protected:
    explicit EqSimFixture(double clockFactor = 1.0) : SettingsSimFixture(clockFactor) {}

    void SetUp() override {
        SettingsSimFixture::SetUp();
        SetConnectedDeviceTypeEx(kHandle, 0);
        device->mChipCode = 100;
        eq = sim::addEqDevice(headset());
        PeqDataMap::getInstance().removeAll();
        peq = PeqDataMap::getInstance().getPeqData(kHandle);
    }
    void TearDown() override {
        peq.reset();
        eq.reset();
        SettingsSimFixture::TearDown();
        PeqDataMap::getInstance().removeAll();
    }

    sim::EarbudPairSim& headset() { return *pairs_.back(); }
    void setNv(uint16_t key, Bytes value, Earbud side = Earbud::Agent) {
        headset().update([&](sim::EarbudPairSim& p) { p.node(side).nv[key] = std::move(value); });
    }
    std::shared_ptr<DazaruPeqControl> control() { return device->getPeqControl(); }

    // The three read tasks, queued as the read handler queues them: under the control's lock,
    // so that the UI task is filed under its skip stage before the first one can end.
    void queueRead(uint8_t allSettings) {
        std::shared_ptr<DazaruPeqControl> c = control();
        std::lock_guard<std::recursive_mutex> lock(c->taskMutex());
        auto settings = std::make_shared<GetEqSettingsTask>(kHandle, allSettings);
        settings->mIsReportResult = true;
        auto ui = std::make_shared<GetEqUiSettingsTask>(kHandle, allSettings);
        ui->mIsReportResult = true;
        c->addTask(std::make_shared<GetAudioPathTask>(kHandle));
        c->addTask(settings);
        c->addTask(ui);
        c->addSkipTask(kPeqUiSkipStage, ui);
    }
    // Waits until the control has nothing left to run.
    bool controlIdle() {
        return ctltest::eventually([&] {
            std::shared_ptr<DazaruPeqControl> c = control();
            return !c->getCurrentTask() && c->queuedTaskCount() == 0;
        });
    }

    std::shared_ptr<sim::EqDevice> eq;
    std::shared_ptr<PeqData> peq;
};

}  // namespace eqtest
