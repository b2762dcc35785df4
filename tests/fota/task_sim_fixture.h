// Firmware-update tasks run by a plain control of handle 0x0100 against the simulated earbud
// pair with its flash stores, so that the engine's retries, time-out texts and result delivery
// are seen as the host sees them.
#pragma once
#include <memory>
#include <vector>

#include "engine/codes.h"
#include "engine/fota_data.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/device_info_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"

namespace fotatest {

constexpr uint16_t kTaskHandle = 0x0100;

class TaskSimFixture : public ctltest::ControlSimFixture {
protected:
    using Event = ctltest::Event;

    TaskSimFixture() : ControlSimFixture(100.0) {}
    void SetUp() override {
        ControlSimFixture::SetUp();
        // The tasks of handle 0x0100, on the simulated device's connection.
        control->destroy();
        control = std::make_shared<ctltest::TestControl>(kTaskHandle, &listener, host);
        control->init();
        control->mUpdateResultCallback = &ctltest::onUpdateResult;
        control->mApiResultCallback = &ctltest::onApiResult;
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        sim::addDeviceInformation(*pair);
        service = sim::addFotaService(*pair);
        pair->update([](sim::EarbudPairSim& p) { p.agent.fwVersion = "1.2.3"; });
    }
    void TearDown() override {
        ControlSimFixture::TearDown();
        pair.reset();
    }
    void run(std::shared_ptr<DazaruBaseTask> task) { control->addTask(std::move(task)); }
    bool waitIdle() { return ctltest::eventually([&] { return idle(); }); }
    std::vector<Event> updates(int type) {
        std::vector<Event> out;
        for (const auto& e : rec.events())
            if (e.kind == Event::Update && e.type == type) out.push_back(e);
        return out;
    }
    // Records of the API-result callback other than the engine's notices.
    std::vector<Event> apiRecords() {
        std::vector<Event> out;
        for (const auto& e : rec.events())
            if (e.kind == Event::Api && e.status != EngineStatus::Notify) out.push_back(e);
        return out;
    }

    std::shared_ptr<FotaData> fota;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::FotaService> service;
};

}  // namespace fotatest
