// A simulated LE Audio dongle opened through InitializeDazaruSDKEx as the only device (handle
// 0x0000), or behind a bystander opened first (handle 0x0100), its start-up queries answered;
// tasks go to the LE Audio control the start-up made and the records come from the API-result
// callback.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/fota_data.h"
#include "lea/lea_control.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/dongle_service.h"
#include "tests/sim/module_settings_service.h"
#include "tests/support/log_capture.h"

namespace dongletest {

using ctltest::Bytes;
using ctltest::Event;

constexpr int kStatusTimeout = 2;
constexpr int kStatusFail = 4;
constexpr int kStatusNotify = 9;

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DongleFixture : public ::testing::Test {
protected:
    static constexpr uint16_t kVid = 0x1234;
    static constexpr uint16_t kPid = 0x5678;
    static constexpr uint16_t kBystanderPid = 0x5679;

    explicit DongleFixture(double clockFactor = 1.0, bool behindBystander = false)
        : clock_(clockFactor), behindBystander_(behindBystander), dongleHandle(behindBystander ? 0x0100 : 0x0000) {}

    void SetUp() override {
        CloseDazaruSDKEx();
        sim::unplugAll();
        platform::setClock(&clock_);
        ctltest::gRecorder = &rec;
        if (behindBystander_) {
            bystander = sim::SimDevice::create(kVid, kBystanderPid);
            bystanderPair = simulatedDongle(bystander);
            sim::plug(bystander);
            ASSERT_EQ(InitializeDazaruSDKEx(params(kBystanderPid)), 0x0000);
            ASSERT_TRUE(rec.waitForCount(Event::Api, 9001, 0, 1));
        }
        dev = sim::SimDevice::create(kVid, kPid);
        pair = simulatedDongle(dev);
        dongle = sim::addDongle(*pair);
        settings = sim::addModuleSettings(*pair);
        sim::plug(dev);
        ASSERT_EQ(InitializeDazaruSDKEx(params(kPid)), dongleHandle);
        ASSERT_TRUE(rec.waitForCount(Event::Api, 9001, 0, behindBystander_ ? 2 : 1));
        device = DazaruSdkManager::getInstance().getDevice(dongleHandle);
        ASSERT_TRUE(device);
        control = device->getLEAControl();
        ASSERT_TRUE(control);
        ASSERT_TRUE(ctltest::eventually([&] { return idle(*device->getCommonControl()); }));
        // What a device that never talked to a dongle holds; the update record outlives devices.
        device->mDongleLinkMode = 1;
        FotaDataMap::getInstance().getFotaData(dongleHandle)->mFotaMode = 1;
        log = std::make_unique<LogCapture>(dongleHandle >> 8);
        rec.clear();
        dev->clearRecords();
    }

    void TearDown() override {
        log.reset();
        control.reset();
        device.reset();
        CloseDazaruSDKEx();
        ctltest::gRecorder = nullptr;
        platform::setClock(nullptr);
        pair.reset();
        bystanderPair.reset();
        sim::unplugAll();
    }

    // Answers the start-up's product-category and KVFS reads as an LE Audio dongle.
    static std::unique_ptr<sim::EarbudPairSim> simulatedDongle(std::shared_ptr<sim::SimDevice> d) {
        auto p = std::make_unique<sim::EarbudPairSim>(std::move(d));
        p->update([](sim::EarbudPairSim& s) {
            const std::string category = "KR7731_LEA_DONGLE";
            s.agent.nv[0x1002] = Bytes(category.begin(), category.end());
            s.agent.nv[0x1001] = {2};
        });
        sim::addCommonQueries(*p);
        return p;
    }
    static InitParams params(uint16_t pid) {
        InitParams p{};
        p.vid = kVid;
        p.pid = pid;
        p.connectedDeviceType = 2;
        p.apiResultCallback = &ctltest::onApiResult;
        return p;
    }

    static bool idle(DazaruCommonControl& c) { return !c.getCurrentTask() && c.queuedTaskCount() == 0; }

    // Queues the task on the LE Audio control with its result for the host.
    template <class Task>
    std::shared_ptr<Task> queue(std::shared_ptr<Task> task, bool report = true) {
        task->mIsReportResult = report;
        control->addTask(task);
        return task;
    }

    // The records for the host, without the engine's start and resend notices.
    static std::vector<Event> resultsOf(const std::vector<Event>& events) {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == Event::Api && e.type != 10001 && e.type != 10002) out.push_back(e);
        return out;
    }
    std::vector<Event> results() const { return resultsOf(rec.events()); }
    // The predicate runs under the recorder's lock: it reads only the events it is given.
    bool waitResults(size_t n) {
        return rec.waitFor([&](const std::vector<Event>& ev) { return resultsOf(ev).size() >= n; });
    }
    bool waitIdle() { return ctltest::eventually([&] { return idle(*control); }); }

    // The frames sent to the device, each with its channel byte first.
    std::vector<Bytes> sentFrames() const {
        std::vector<Bytes> out;
        for (const sim::SimFrame& f : dev->commands()) out.push_back(concat({f.channel}, f.bytes));
        return out;
    }

    platform::ScaledClock clock_;
    const bool behindBystander_;
    const uint16_t dongleHandle;
    ctltest::Recorder rec;
    std::unique_ptr<LogCapture> log;
    std::shared_ptr<sim::SimDevice> dev;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::SimDevice> bystander;
    std::unique_ptr<sim::EarbudPairSim> bystanderPair;
    std::shared_ptr<sim::DongleStore> dongle;
    std::shared_ptr<sim::MmiSettingStore> settings;
    std::shared_ptr<DazaruBaseDevice> device;
    std::shared_ptr<DazaruLEAControl> control;
};

}  // namespace dongletest
