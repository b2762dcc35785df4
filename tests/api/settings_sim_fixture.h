// A local device with handle 0x0100 opened on the simulated earbud through the real host and
// HID link, with the module-setting handlers of the simulator answering; API results go to a
// recorder.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/mmi_handlers.h"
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

    explicit SettingsSimFixture(double clockFactor = 1.0) : clock_(clockFactor) {}

    void SetUp() override {
        sim::unplugAll();
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        dev = sim::SimDevice::create(kVid, kPid);
        store = sim::addMmiSettingHandlers(*dev);
        sim::plug(dev);
        platform::setClock(&clock_);
        ctltest::gRecorder = &rec;
        // Entry 0 is a bystander, so the device under test has the handle 0x0100.
        sdk.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0x0000, nullptr));
        host = std::make_shared<sim::SimHidHost>(kHandle, kVid, kPid);
        device = std::make_shared<DazaruLocalDevice>(kHandle, host);
        ASSERT_EQ(sdk.addEntry(host, device), kHandle);
        device->mApiResultCallback = &ctltest::onApiResult;
        ASSERT_EQ(device->open(), 1);
    }

    void TearDown() override {
        if (device) device->close();
        device.reset();
        host.reset();
        DazaruSdkManager::getInstance().removeAll();
        ctltest::gRecorder = nullptr;
        platform::setClock(nullptr);
        sim::unplugAll();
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
    ctltest::Recorder rec;
    LogCapture log{kHandle >> 8};
    std::shared_ptr<sim::SimDevice> dev;
    std::shared_ptr<sim::MmiSettingStore> store;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<DazaruLocalDevice> device;
};

}  // namespace settingstest
