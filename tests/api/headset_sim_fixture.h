// A simulated headset opened through the start-up export, its start-up query answered before a
// test begins; API results go to a recorder. The handle is 0x0000, or 0x0100 with a bystander
// headset opened first; derived fixtures add the services they need.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/common_control.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/support/log_capture.h"

namespace headsettest {

using ctltest::Bytes;
using ctltest::Event;

constexpr int kStatusSuccess = 0;
constexpr int kStatusTimeout = 2;
constexpr int kStatusCancel = 3;
constexpr int kStatusFail = 4;
constexpr int kStatusNotify = 9;

// The scaled clock with a wall clock that a test may set (0: the operating system's).
class SettableWallClock : public platform::ScaledClock {
public:
    using platform::ScaledClock::ScaledClock;
    int64_t wallClockTicks() override {
        const int64_t set = wall_.load();
        return set != 0 ? set : platform::systemClock().wallClockTicks();
    }
    void setWall(int64_t ticks) { wall_ = ticks; }

private:
    std::atomic<int64_t> wall_{0};
};

class HeadsetSimFixture : public ::testing::Test {
protected:
    static constexpr uint16_t kVid = 0x1234;
    static constexpr uint16_t kPid = 0x5678;
    static constexpr uint16_t kBystanderPid = 0x5679;

    HeadsetSimFixture(double clockFactor, uint16_t handle, uint32_t connectedDeviceType)
        : clock_(clockFactor), handle_(handle), connectedDeviceType_(connectedDeviceType) {}

    // The services of the headset under test, before it is opened.
    virtual void addServices(sim::EarbudPairSim&) {}

    void SetUp() override {
        CloseDazaruSDKEx();
        sim::unplugAll();
        platform::setClock(&clock_);
        ctltest::gRecorder = &rec;
        const bool bystander = handle_ != 0x0000;
        if (bystander) plugHeadset(kBystanderPid);
        dev = plugHeadset(kPid);
        addServices(*pairs_.back());
        if (bystander) ASSERT_EQ(InitializeDazaruSDKEx(params(kBystanderPid)), 0x0000);
        ASSERT_EQ(InitializeDazaruSDKEx(params(kPid)), handle_);
        // The start-up queries (one product-category read each) are done before a test begins.
        ASSERT_TRUE(rec.waitForCount(Event::Api, 9001, 0, bystander ? 2 : 1));
        device = DazaruSdkManager::getInstance().getDevice(handle_);
        ASSERT_TRUE(device);
        ASSERT_TRUE(ctltest::eventually([&] {
            auto common = device->existingControl(DazaruBaseDevice::ControlKind::Common);
            return common && !common->getCurrentTask() && common->queuedTaskCount() == 0;
        }));
        log = std::make_unique<LogCapture>(handle_ >> 8);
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
    // The pair that answers for the headset under test.
    sim::EarbudPairSim& headset() { return *pairs_.back(); }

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
    // Runs the call and returns the result it brought (which must come).
    Event run(const std::function<void()>& call) {
        const size_t before = results().size();
        call();
        EXPECT_TRUE(waitResults(before + 1));
        const std::vector<Event> r = results();
        return r.empty() ? Event{} : r.back();
    }
    // The frames sent to the device (channel first, then the Vove frame).
    std::vector<Bytes> sentFrames() const { return ctltest::sentFrames(*dev); }

    SettableWallClock clock_;
    const uint16_t handle_;
    const uint32_t connectedDeviceType_;
    ctltest::Recorder rec;
    std::unique_ptr<LogCapture> log;
    std::shared_ptr<sim::SimDevice> dev;
    std::shared_ptr<DazaruBaseDevice> device;
    std::vector<std::unique_ptr<sim::EarbudPairSim>> pairs_;
};

}  // namespace headsettest
