// The update variants driven through the exports against the simulated device and its flash:
// one local device at handle 0x0100 (a filler entry takes index 0), the scaled test clock,
// every result record in a recorder and the device's log lines in a capture.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "engine/fota_data.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/device_info_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/support/engine_test_handlers.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_image.h"

namespace variants {

using Bytes = std::vector<uint8_t>;
using ctltest::Event;
using ctltest::Recorder;
using ctltest::eventually;

constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;
constexpr uint16_t kLocal = 0x0100;

constexpr uint16_t kCommit = 0x1C02, kQueryState = 0x1C04, kVersion = 0x1C07, kProgram = 0x0402,
                   kMmiState = 0x2C80, kDeviceStatus = 0x2C93;

class VariantFixture : public ::testing::Test {
protected:
    explicit VariantFixture(double clockFactor = 25.0) : clock_(clockFactor) {}

    void SetUp() override {
        sim::unplugAll();
        DazaruSdkManager::getInstance().removeAll();
        dev = sim::SimDevice::create(kVid, kPid);
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        sim::addDeviceInformation(*pair);
        service = sim::addFotaService(*pair, dev);
        pair->update([](sim::EarbudPairSim& p) { p.agent.fwVersion = "2.0.0"; });
        sim::plug(dev);
        platform::setClock(&clock_);
        rec.hook_ = nullptr;
        rec.clear();
        ctltest::gRecorder = &rec;
        // Index 0: never opened, so that the device under test gets handle 0x0100.
        auto fillerHost = std::make_shared<sim::SimHidHost>(0x0000, 0x1111, 0x2222);
        filler = std::make_shared<DazaruLocalDevice>(0x0000, fillerHost);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(fillerHost, filler), 0x0000);
        host = std::make_shared<sim::SimHidHost>(kLocal, kVid, kPid);
        device = std::make_shared<DazaruLocalDevice>(kLocal, host);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(host, device), kLocal);
        device->mApiResultCallback = &ctltest::onApiResult;
        ASSERT_EQ(device->open(), 1);
        device->mConnectedDeviceType = 0;
        prepareRecord(kLocal);
    }

    void TearDown() override {
        if (device) device->close();
        device.reset();
        host.reset();
        filler.reset();
        DazaruSdkManager::getInstance().removeAll();
        ctltest::gRecorder = nullptr;
        platform::setClock(nullptr);
        sim::unplugAll();
        pair.reset();
    }

    static std::shared_ptr<FotaData> record(uint16_t handle) { return FotaDataMap::getInstance().getFotaData(handle); }

    // Active mode, no status yet, nothing chosen by the host, the given route.
    static void prepareRecord(uint16_t handle, uint32_t route = 0) {
        auto fota = record(handle);
        FotaDataMap::getInstance().clearDataLists(handle);
        fota->mFotaMode = 1;
        fota->mIsActiveMode = 1;
        fota->mFotaStatus = 32;
        fota->historyState = 0xFFFF;
        fota->mIsDfuModeSet = false;
        fota->mCmdRecipient = route;
    }

    // The device holds `old` and accepts `image` as the verified one.
    void deviceHolds(const Bytes& old, const Bytes& image) {
        service->update(sim::Earbud::Agent, [&](sim::SimFlash& f) {
            f.eraseAll();
            f.load(old);
            f.reference = image;
        });
    }

    // Runs an update of a small image on the handle up to the integrity check's success.
    bool runToIntegrity(uint16_t handle, const TempImage& file) {
        RegisterUpdateResultCallbackEx(handle, &ctltest::onUpdateResult);
        SetDfuAgentFilepathEx(handle, file.path().c_str());
        StartDataTransferEx(handle);
        return waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS");
    }

    std::vector<Event> updates(int type) const {
        std::vector<Event> out;
        for (const auto& e : rec.events())
            if (e.kind == Event::Update && e.type == type) out.push_back(e);
        return out;
    }
    bool waitUpdate(int type, const std::string& message, int realMs = 30000) {
        return rec.waitFor(
            [&](const std::vector<Event>& ev) {
                for (const auto& e : ev)
                    if (e.kind == Event::Update && e.type == type && e.message == message) return true;
                return false;
            },
            realMs);
    }
    bool waitOutcome(int realMs = 60000) {
        return rec.waitFor(
            [&](const std::vector<Event>& ev) {
                for (const auto& e : ev)
                    if (e.kind == Event::Update && (e.type == 0x271C || e.type == 0x271D)) return true;
                return false;
            },
            realMs);
    }
    bool hasUpdate(int type, int status, const std::string& message) const {
        for (const auto& e : rec.events())
            if (e.kind == Event::Update && e.type == type && e.status == status && e.message == message) return true;
        return false;
    }
    size_t countUpdates(int type, const std::string& message) const {
        size_t n = 0;
        for (const auto& e : updates(type)) n += e.message == message ? 1 : 0;
        return n;
    }
    // The reconnection's reports (0x2717, 0x2718), "status message".
    std::vector<std::string> reconnectReports() const {
        std::vector<std::string> seen;
        for (const auto& e : rec.events())
            if (e.kind == Event::Update && (e.type == 0x2717 || e.type == 0x2718))
                seen.push_back(std::to_string(e.status) + " " + e.message);
        return seen;
    }
    // "Start to reconnect", the attempts' reports, then the last ones.
    static std::vector<std::string> reconnection(const std::vector<std::string>& attempts,
                                                 const std::vector<std::string>& last) {
        std::vector<std::string> out = {"6 Start to reconnect"};
        out.insert(out.end(), attempts.begin(), attempts.end());
        out.insert(out.end(), last.begin(), last.end());
        return out;
    }
    // Closes the device once the reconnection has reported tickText (inside a tick, so the
    // tick may hold the control's last reference): no tick and no record afterwards.
    void expectNothingAfterClosingAt(const std::string& tickText) {
        ASSERT_TRUE(waitUpdate(0x2717, tickText));
        device->close();
        device.reset();
        DazaruSdkManager::getInstance().removeAll();
        const size_t records = rec.events().size();
        const size_t ticks = log.count("CounterOfReconnect=");
        letRun(20000);
        EXPECT_EQ(rec.events().size(), records);
        EXPECT_EQ(log.count("CounterOfReconnect="), ticks);
    }
    // The commands the device took, as (channel, id).
    std::vector<std::pair<uint8_t, uint16_t>> sent() const {
        std::vector<std::pair<uint8_t, uint16_t>> out;
        for (const auto& f : dev->commands()) out.emplace_back(f.channel, f.cmdId());
        return out;
    }
    // Lets the library clock run for that many milliseconds.
    void letRun(int libraryMs) { platform::sleepMs(libraryMs); }

    platform::ScaledClock clock_;
    Recorder rec;
    LogCapture log{1};
    std::shared_ptr<sim::SimDevice> dev;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::FotaService> service;
    std::shared_ptr<DazaruLocalDevice> filler;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<DazaruLocalDevice> device;
};

}  // namespace variants
