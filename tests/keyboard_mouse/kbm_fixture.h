// A keyboard/mouse device (target 12, handle 0x0100) opened through the start-up export on a
// simulated device whose chip answers on channel 0x90; API results go to a recorder.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/common_control.h"
#include "keyboard_mouse/ru9275_control.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/kbm_chip_sim.h"
#include "tests/support/log_capture.h"

namespace kbmtest {

using ctltest::Bytes;
using ctltest::Event;

constexpr uint16_t kHandle = 0x0100;
constexpr int kStatusTimeout = 2;
constexpr int kStatusCancel = 3;
constexpr int kStatusFail = 4;
constexpr int kStatusNotify = 9;

// The frame as the chip's channel receives it: the routing byte, then the Vove frame.
inline Bytes onChip(const Bytes& frame) {
    Bytes b{sim::kKbmChannel};
    b.insert(b.end(), frame.begin(), frame.end());
    return b;
}

inline bool isCommandNotice(const Event& e) {
    return e.kind == Event::Api && e.type == 10001 && e.message.rfind("start command ", 0) == 0;
}

// The scaled clock; a test may hold the waits of one library length for a real minute, so that
// such a wait shows only by not ending early, whatever the machine's load.
class KbmClock : public platform::ScaledClock {
public:
    using ScaledClock::ScaledClock;
    std::chrono::nanoseconds realDuration(int64_t ms) override {
        if (ms > 0 && ms == held_.load()) return std::chrono::minutes(1);
        return ScaledClock::realDuration(ms);
    }
    void hold(int64_t ms) { held_ = ms; }

private:
    std::atomic<int64_t> held_{0};
};

class KbmFixture : public ::testing::Test {
protected:
    static constexpr uint16_t kVid = 0x1234;
    static constexpr uint16_t kPid = 0x5690;
    static constexpr uint16_t kBystanderPid = 0x5691;

    explicit KbmFixture(double clockFactor = 1.0) : clock_(clockFactor) {}

    void SetUp() override {
        CloseDazaruSDKEx();
        sim::unplugAll();
        platform::setClock(&clock_);
        ctltest::gRecorder = &rec;
        // A headset opened first, so the keyboard/mouse device has the handle 0x0100.
        auto bystander = sim::SimDevice::create(kVid, kBystanderPid);
        bystanderPair_ = std::make_unique<sim::EarbudPairSim>(bystander);
        bystanderPair_->update([](sim::EarbudPairSim& p) {
            const std::string text = "KR7756_HEADSET";
            p.agent.nv[0x1002] = sim::Bytes(text.begin(), text.end());
        });
        sim::addCommonQueries(*bystanderPair_);
        sim::plug(bystander);

        dev = sim::SimDevice::create(kVid, kPid);
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        chip = std::make_unique<sim::KbmChipSim>(*pair);
        sim::plug(dev);

        InitParams headset{};
        headset.vid = kVid;
        headset.pid = kBystanderPid;
        headset.connectedDeviceType = 1;
        headset.apiResultCallback = &ctltest::onApiResult;
        ASSERT_EQ(InitializeDazaruSDKEx(headset), 0x0000);
        ASSERT_TRUE(rec.waitForCount(Event::Api, 9001, 0, 1));
        ASSERT_EQ(InitializeDazaruSDKEx(params()), kHandle);
        device = DazaruSdkManager::getInstance().getDevice(kHandle);
        ASSERT_TRUE(device);
        control = device->getRU9275Control();
        ASSERT_TRUE(control);
        log = std::make_unique<LogCapture>(kHandle >> 8);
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
        chip.reset();
        pair.reset();
        bystanderPair_.reset();
        sim::unplugAll();
    }

    static InitParams params() {
        InitParams p{};
        p.vid = kVid;
        p.pid = kPid;
        p.connectedDeviceType = 0;
        p.targetDevice = 12;
        p.apiResultCallback = &ctltest::onApiResult;
        p.logCallback = nullptr;
        return p;
    }

    // Every API record the host got, the engine's per-command notices left out.
    static std::vector<Event> recordsOf(const std::vector<Event>& events) {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == Event::Api && !isCommandNotice(e)) out.push_back(e);
        return out;
    }
    // The records that end a request or report a failure: no notices (status 9).
    static std::vector<Event> resultsOf(const std::vector<Event>& events) {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == Event::Api && e.status != kStatusNotify) out.push_back(e);
        return out;
    }
    std::vector<Event> records() const { return recordsOf(rec.events()); }
    std::vector<Event> results() const { return resultsOf(rec.events()); }
    bool waitResults(size_t n, int realMs = 10000) {
        return rec.waitFor([&](const std::vector<Event>& ev) { return resultsOf(ev).size() >= n; }, realMs);
    }
    // Runs the request and returns the record that ended it.
    Event run(const std::function<void()>& request) {
        const size_t before = results().size();
        request();
        EXPECT_TRUE(waitResults(before + 1));
        const std::vector<Event> r = results();
        return r.size() > before ? r[before] : Event{};
    }
    // Queues an API record as a request method would.
    void queue(ApiId id, double param1 = 0, double param2 = 0, std::vector<uint8_t> data = {}) {
        auto record = std::make_shared<BaseApiScheduleData>();
        record->lockerKey = control->mControlKey;
        record->apiInfo.apiId = apiIdValue(id);
        record->apiInfo.handle = kHandle;
        record->apiInfo.param1 = param1;
        record->apiInfo.param2 = param2;
        record->apiInfo.data = std::move(data);
        device->addApi(record);
    }
    // The frames the device received (channel first, then the Vove frame).
    std::vector<Bytes> sentFrames() const {
        std::vector<Bytes> out;
        for (const sim::SimFrame& f : dev->commands()) {
            Bytes b{f.channel};
            b.insert(b.end(), f.bytes.begin(), f.bytes.end());
            out.push_back(b);
        }
        return out;
    }
    bool idle() const { return !control->getCurrentTask() && control->queuedTaskCount() == 0; }

    KbmClock clock_;
    ctltest::Recorder rec;
    std::unique_ptr<LogCapture> log;
    std::shared_ptr<sim::SimDevice> dev;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::unique_ptr<sim::KbmChipSim> chip;
    std::shared_ptr<DazaruBaseDevice> device;
    std::shared_ptr<DazaruRU9275Control> control;

private:
    std::unique_ptr<sim::EarbudPairSim> bystanderPair_;
};

}  // namespace kbmtest
