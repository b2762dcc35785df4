// A simulated earbud pair opened through the start-up export with connected-device type 0 and
// handle 0x0100: the agent's frames carry the routing byte 0x00, the partner's relayed copies
// the role byte 0x80. The device is set up as earbuds whose partner exists; the pair answers
// the MMI features.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "tests/api/settings_sim_fixture.h"
#include "tests/sim/mmi_features_service.h"

namespace mmipair {

using ctltest::Bytes;
using ctltest::Event;
using settingstest::kHandle;
using settingstest::kStatusCancel;
using settingstest::kStatusTimeout;

constexpr uint8_t kAgent = 0x00;
constexpr uint8_t kRelayed = 0x80;

// [channel][frame]: a frame to the agent.
inline Bytes toAgent(const Bytes& frame) {
    Bytes b{kAgent};
    b.insert(b.end(), frame.begin(), frame.end());
    return b;
}

// [0x80][relay wrapper][frame]: a frame relayed to the partner (destination 05 01).
inline Bytes toPartner(const Bytes& frame) {
    const size_t length = frame.size() + 4;
    Bytes b{kRelayed, 0x05, 0x5A, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0x01, 0x0D, 0x05,
            0x01};
    b.insert(b.end(), frame.begin(), frame.end());
    return b;
}

class MmiPairFixture : public settingstest::SettingsSimFixture {
protected:
    explicit MmiPairFixture(double clockFactor = 1.0) : SettingsSimFixture(clockFactor, 0) {}

    void SetUp() override {
        SettingsSimFixture::SetUp();
        if (HasFatalFailure()) return;
        DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x01);
        device->mDeviceType = 1;
        device->gIsPartnerExisting = 1;
        features = sim::addMmiFeatures(pair(), dev);
    }
    void TearDown() override {
        SettingsSimFixture::TearDown();
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
    }

    sim::EarbudPairSim& pair() { return *pairs_.back(); }

    // Runs the request and returns the record that ended it (not the notices, status 9).
    Event run(const std::function<void()>& request) {
        const size_t before = results().size();
        request();
        EXPECT_TRUE(waitResults(before + 1));
        const std::vector<Event> r = results();
        return r.size() > before ? r[before] : Event{};
    }

    // Runs a request that is to time out, with a touch read queued behind it, and returns the
    // record that ended it; the read must never run, so it is the only record after it.
    Event runTimingOut(const std::function<void()>& request) {
        dev->clearRecords();
        log->clear();
        const size_t before = results().size();
        request();
        GetTouchStatusEx(kHandle);  // queued behind it, cleared by the time-out
        EXPECT_TRUE(waitResults(before + 1));
        EXPECT_TRUE(ctltest::eventually([&] { return device->getMmiControl()->getCurrentTask() == nullptr; }));
        const std::vector<Event> r = results();
        EXPECT_EQ(r.size(), before + 1);
        return r.size() > before ? r[before] : Event{};
    }

    // Queues a record that did not come from an export, its block of `size` bytes, and returns
    // what it delivered before the call returned.
    std::vector<Event> queueWithBlock(int apiId, size_t size, double param1 = 0) {
        dev->clearRecords();
        log->clear();
        rec.clear();
        auto api = std::make_shared<BaseApiScheduleData>();
        api->lockerKey = "MmiControlKey";
        api->apiInfo.apiId = apiId;
        api->apiInfo.handle = kHandle;
        api->apiInfo.param1 = param1;
        api->apiInfo.data.assign(size, 0x01);
        device->addApi(api);
        return results();
    }

    // Whether the engine announced the command under this name.
    bool commandStarted(const std::string& name) const {
        for (const Event& e : rec.events())
            if (e.kind == Event::Api && e.status == 9 && e.message == "start command " + name) return true;
        return false;
    }

    std::shared_ptr<sim::FeatureStore> features;
};

}  // namespace mmipair
