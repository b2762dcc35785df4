// A device with handle 0x0100 opened through the start-up export on a simulated headset, with
// the simulator's module settings answering; API results go to a recorder.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/common_control.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/module_settings_service.h"
#include "tests/support/log_capture.h"

namespace settingstest {

using ctltest::Bytes;
using ctltest::Event;

constexpr uint16_t kHandle = 0x0100;
constexpr int kStatusTimeout = 2;
constexpr int kStatusCancel = 3;
constexpr int kStatusFail = 4;
constexpr int kStatusNotify = 9;

class SettingsSimFixture : public ::testing::Test {
protected:
    static constexpr uint16_t kVid = 0x1234;
    static constexpr uint16_t kPid = 0x5678;
    static constexpr uint16_t kBystanderPid = 0x5679;

    // Connected-device type 1 puts the role byte 0x80 before every frame; 0 sends them as they are.
    explicit SettingsSimFixture(double clockFactor = 1.0, uint32_t connectedDeviceType = 1)
        : clock_(clockFactor), connectedDeviceType_(connectedDeviceType) {}

    void SetUp() override {
        CloseDazaruSDKEx();
        sim::unplugAll();
        platform::setClock(&clock_);
        ctltest::gRecorder = &rec;
        // A bystander opened first, so the device under test has the handle 0x0100.
        plugHeadset(kBystanderPid);
        dev = plugHeadset(kPid);
        sim::EarbudPairSim& headset = *pairs_.back();
        store = sim::addModuleSettings(headset);
        headset.mapChannel(0x80, &headset.agent);
        ASSERT_EQ(InitializeDazaruSDKEx(params(kBystanderPid)), 0x0000);
        ASSERT_EQ(InitializeDazaruSDKEx(params(kPid)), kHandle);
        // The start-up queries (one product-category read each) are done before a test begins.
        ASSERT_TRUE(rec.waitForCount(Event::Api, 9001, 0, 2));
        device = DazaruSdkManager::getInstance().getDevice(kHandle);
        ASSERT_TRUE(device);
        ASSERT_TRUE(ctltest::eventually([&] {
            auto common = device->existingControl(DazaruBaseDevice::ControlKind::Common);
            return common && !common->getCurrentTask() && common->queuedTaskCount() == 0;
        }));
        log = std::make_unique<LogCapture>(kHandle >> 8);
        rec.clear();
        dev->clearRecords();
    }

    void TearDown() override {
        log.reset();
        device.reset();
        CloseDazaruSDKEx();
        ctltest::gRecorder = nullptr;
        platform::setClock(nullptr);
        pairs_.clear();
        sim::unplugAll();
    }

    // Answers the start-up's product-category read as a headset.
    std::shared_ptr<sim::SimDevice> plugHeadset(uint16_t pid) {
        auto d = sim::SimDevice::create(kVid, pid);
        auto pair = std::make_unique<sim::EarbudPairSim>(d);
        pair->update([](sim::EarbudPairSim& p) {
            const std::string text = "KR7756_HEADSET";
            p.agent.nv[0x1002] = sim::Bytes(text.begin(), text.end());
        });
        sim::addCommonQueries(*pair);
        pairs_.push_back(std::move(pair));
        sim::plug(d);
        return d;
    }
    InitParams params(uint16_t pid) const {
        InitParams p{};
        p.vid = kVid;
        p.pid = pid;
        p.connectedDeviceType = connectedDeviceType_;
        p.targetDevice = 0;
        p.apiResultCallback = &ctltest::onApiResult;
        return p;
    }

    // API results that end a record or report a failure: everything but the start and
    // resend notices and the device's notifications (status 9).
    static std::vector<Event> resultsOf(const std::vector<Event>& events) {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == Event::Api && e.status != kStatusNotify) out.push_back(e);
        return out;
    }
    static std::vector<Event> notificationsOf(const std::vector<Event>& events) {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == Event::Api && e.status == kStatusNotify && e.type == 0) out.push_back(e);
        return out;
    }
    std::vector<Event> results() const { return resultsOf(rec.events()); }
    std::vector<Event> notifications() const { return notificationsOf(rec.events()); }
    // The predicate runs under the recorder's lock: it reads only the events it is given.
    bool waitResults(size_t n) {
        return rec.waitFor([&](const std::vector<Event>& ev) { return resultsOf(ev).size() >= n; });
    }
    bool waitNotifications(size_t n) {
        return rec.waitFor([&](const std::vector<Event>& ev) { return notificationsOf(ev).size() >= n; });
    }
    // The frames sent to the device (channel first, then the Vove frame).
    std::vector<Bytes> sentFrames() const {
        std::vector<Bytes> out;
        for (const sim::SimFrame& f : dev->commands()) {
            Bytes b{f.channel};
            b.insert(b.end(), f.bytes.begin(), f.bytes.end());
            out.push_back(b);
        }
        return out;
    }

    platform::ScaledClock clock_;
    uint32_t connectedDeviceType_;
    ctltest::Recorder rec;
    std::unique_ptr<LogCapture> log;
    std::shared_ptr<sim::SimDevice> dev;
    std::shared_ptr<sim::MmiSettingStore> store;
    std::shared_ptr<DazaruBaseDevice> device;
    std::vector<std::unique_ptr<sim::EarbudPairSim>> pairs_;
};

}  // namespace settingstest
