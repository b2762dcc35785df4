// A simulated earbud pair opened through InitializeDazaruSDKEx, its start-up query answered and
// what the common queries would have found out about it set on the device.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/device_info_service.h"

namespace pairtest {

using ctltest::Event;
using ctltest::Recorder;
using Bytes = std::vector<uint8_t>;

inline const Bytes kAgentAddress{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
inline const Bytes kPartnerAddress{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};

// Gives each test a freshly opened pair. The constructor only stores the answers; SetUp scripts
// the simulation with them before opening the SDK, and tests then send requests through run().
class EarbudPairFixture : public ::testing::Test {
protected:
    static constexpr uint16_t kVid = 0x1234;
    static constexpr uint16_t kPid = 0x5678;
    static constexpr uint16_t kHandle = 0x0000;

    // The agent answers the start-up's product-category query with category and, when kvfs
    // holds a byte, the KVFS query with it.
    EarbudPairFixture(double clockFactor, std::string agentUserName, std::string category = "KR7734_EARBUDS",
                      Bytes kvfs = {2})
        : clock_(clockFactor),
          agentUserName_(std::move(agentUserName)),
          category_(std::move(category)),
          kvfs_(std::move(kvfs)) {}

    void SetUp() override {
        // The SDK manager is shared by the whole process, so anything still open from before is
        // closed first.
        CloseDazaruSDKEx();
        sim::unplugAll();
        // Clock and recorder are installed before the SDK opens, so the start-up already uses them
        // and its result is recorded.
        platform::setClock(&clock_);
        ctltest::gRecorder = &rec;
        dev = sim::SimDevice::create(kVid, kPid);
        earbuds = std::make_unique<sim::EarbudPairSim>(dev);
        earbuds->update([this](sim::EarbudPairSim& s) {
            s.agent =
                sim::earbudNode("Vove Buds", agentUserName_, "KR7731-HW2", "BUILD-0420", kAgentAddress, "2.1.0", 80);
            s.partner = sim::earbudNode("Vove Buds", "", "KR7731-HW2", "BUILD-0419", kPartnerAddress, "2.0.9", 75);
            s.agent.mmiState = 0;
            // Stored as bare characters without a terminating zero.
            s.agent.nv[0x1002] = Bytes(category_.begin(), category_.end());
            if (!kvfs_.empty()) s.agent.nv[0x1001] = kvfs_;
        });
        sim::addDeviceInformation(*earbuds);
        earbuds->mapChannel(0x80, &earbuds->agent);  // relays go out on the role channel
        sim::plug(dev);

        InitParams params{};
        params.vid = kVid;
        params.pid = kPid;
        params.apiResultCallback = &ctltest::onApiResult;
        ASSERT_EQ(InitializeDazaruSDKEx(params), kHandle);
        // Blocks until the start-up query has reported, so the values set below and the clearing
        // of records come after it.
        ASSERT_TRUE(rec.waitForCount(Event::Api, 9001, 0, 1));
        device = DazaruSdkManager::getInstance().getDevice(kHandle);
        ASSERT_NE(device, nullptr);
        DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x01);
        device->mDeviceType = 1;
        device->gIsPartnerExisting = 1;
        dev->clearRecords();
    }

    void TearDown() override {
        // Closing comes first because the recorder and clock pointers refer to members of this
        // fixture, which the running SDK may still use.
        CloseDazaruSDKEx();
        // The destination is kept in the shared manager and would otherwise carry over into the
        // next test.
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
        ctltest::gRecorder = nullptr;
        platform::setClock(nullptr);
        sim::unplugAll();
    }

    // Runs the request and returns the record that ended it (not the start notifications).
    Event run(const std::function<void()>& request) {
        // Counts API records that ended a request; status 9 marks a start notification.
        auto ends = [](const std::vector<Event>& ev) {
            size_t n = 0;
            for (const Event& e : ev) n += e.kind == Event::Api && e.status != 9;
            return n;
        };
        // Counted before the request is sent, since its result may arrive before the wait begins.
        // With 3 ends so far, the wait finishes at the fourth.
        const size_t before = ends(rec.events());
        request();
        // A timeout fails the test but does not stop it; the event returned is then an older one,
        // such as the start-up's.
        EXPECT_TRUE(rec.waitFor([&](const std::vector<Event>& ev) { return ends(ev) > before; }));
        // Keeps the newest ending record, so if several have arrived by now the last one is
        // returned.
        Event last;
        for (const Event& e : rec.events())
            if (e.kind == Event::Api && e.status != 9) last = e;
        return last;
    }

    platform::ScaledClock clock_;
    std::string agentUserName_;
    std::string category_;
    Bytes kvfs_;
    Recorder rec;
    std::shared_ptr<sim::SimDevice> dev;
    std::unique_ptr<sim::EarbudPairSim> earbuds;
    std::shared_ptr<DazaruBaseDevice> device;
};

}  // namespace pairtest
