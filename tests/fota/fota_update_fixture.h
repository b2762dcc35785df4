// A single-device update driven through the exports against the simulated earbud with its
// flash store: one local device at handle 0x0000 on the simulated USB HID link, the scaled test
// clock, every result record in a recorder.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "engine/fota_data.h"
#include "fota/fota_control.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/device_info_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/support/engine_test_handlers.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_image.h"

namespace fotaupdate {

using Bytes = std::vector<uint8_t>;
using ctltest::Event;
using ctltest::Recorder;
using ctltest::eventually;

constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;
constexpr uint16_t kHandle = 0x0000;

class FotaUpdateFixture : public ::testing::Test {
protected:
    explicit FotaUpdateFixture(double clockFactor = 25.0) : clock_(clockFactor) {}

    void SetUp() override {
        sim::unplugAll();
        DazaruSdkManager::getInstance().removeAll();
        dev = sim::SimDevice::create(kVid, kPid);
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        sim::addDeviceInformation(*pair);
        service = sim::addFotaService(*pair, dev);
        pair->update([](sim::EarbudPairSim& p) { p.agent.fwVersion = "2.0.0"; });
        // A device behind the dongle (route 1) answers on its routing byte.
        pair->mapChannel(0x80, &pair->agent);
        sim::plug(dev);
        platform::setClock(&clock_);
        rec.hook_ = nullptr;
        rec.clear();
        ctltest::gRecorder = &rec;
        host = std::make_shared<sim::SimHidHost>(kHandle, kVid, kPid);
        device = std::make_shared<DazaruLocalDevice>(kHandle, host);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(host, device), 0);
        device->mApiResultCallback = &ctltest::onApiResult;
        ASSERT_EQ(device->open(), 1);
        device->mConnectedDeviceType = 0;
        auto fota = record();
        FotaDataMap::getInstance().clearDataLists(kHandle);
        fota->mFotaMode = 1;
        fota->mIsActiveMode = 1;
        fota->mFotaStatus = 32;
        fota->historyState = 0xFFFF;
        fota->mIsDfuModeSet = false;
    }

    void TearDown() override {
        if (device) device->close();
        device.reset();
        host.reset();
        DazaruSdkManager::getInstance().removeAll();
        ctltest::gRecorder = nullptr;
        platform::setClock(nullptr);
        sim::unplugAll();
        pair.reset();
    }

    std::shared_ptr<FotaData> record() { return FotaDataMap::getInstance().getFotaData(kHandle); }

    // Target 0: the device on the link (route 0); target 1: a device behind it (route 1).
    std::shared_ptr<DazaruFotaControl> useTarget(uint8_t target) {
        device->mTarget = target;
        RegisterUpdateResultCallbackEx(kHandle, &ctltest::onUpdateResult);
        return device->getFotaControl();
    }

    // The device holds `old` and accepts `image` as the verified one.
    void deviceHolds(const Bytes& old, const Bytes& image) {
        service->update(sim::Earbud::Agent, [&](sim::SimFlash& f) {
            f.eraseAll();
            f.load(old);
            f.reference = image;
        });
    }

    void startWith(const std::string& path) {
        SetDfuAgentFilepathEx(kHandle, path.c_str());
        StartDataTransferEx(kHandle);
    }

    // Updates of the update-result callback of one type, in order.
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
    // The update records so far, one per line, for a failure message.
    std::string updateTrail() const {
        std::string out;
        for (const auto& e : rec.events())
            if (e.kind == Event::Update)
                out += std::to_string(e.ticks) + " " + std::to_string(e.type) + " " + std::to_string(e.status) + " " +
                       e.message + "\n";
        return out;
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
    std::vector<int> progress() const {
        std::vector<int> values;
        for (const auto& e : updates(0x2710)) values.push_back(std::atoi(e.message.c_str()));
        return values;
    }
    // The ids of the firmware-update commands the earbud took, in order.
    std::vector<uint16_t> commandIds() const {
        std::vector<uint16_t> ids;
        for (const auto& c : service->calls()) ids.push_back(c.cmdId);
        return ids;
    }
    // After the verified report: the commit with `held` (the commit's command or one before it)
    // left unanswered, the host's cancel while it waits, then the answers again. Whether the
    // commit still reached "Commit ok" and no cancel went out.
    bool cancelWhileTheCommitWaits(uint16_t held) {
        service->silenceFrom(held, 1);
        ApplyNewFirmwareEx(kHandle, 50);
        if (!eventually([&] { return !dev->commands(held).empty(); })) return false;
        StopDataTransferEx(kHandle);
        service->answerAll();
        return waitUpdate(0x271C, "Commit ok", 120000) && dev->commands(0x1C03).empty();
    }
    // The host commits from inside the callback that tells it the image is verified.
    void commitOnVerified(uint16_t handle) {
        rec.hook_ = [handle](const Event& e) {
            if (e.kind == Event::Update && e.type == 0x271B) ApplyNewFirmwareEx(handle, 50);
        };
    }
    // Once the library clock is two ping periods past the verified report: whether no ping
    // frame followed the commit frame (of that id).
    bool noPingAfterTheCommit(uint16_t commitId) {
        const std::vector<Event> verified = updates(0x271B);
        if (verified.empty()) return false;
        const int64_t until = verified.front().ticks + 20000 * platform::kTicksPerMs;
        if (!eventually([&] { return platform::monotonicTicks() > until; })) return false;
        const std::vector<sim::SimFrame> frames = dev->commands();
        const auto commit = std::find_if(frames.begin(), frames.end(),
                                         [&](const sim::SimFrame& f) { return f.cmdId() == commitId; });
        return commit != frames.end() &&
               std::none_of(commit, frames.end(), [](const sim::SimFrame& f) { return f.cmdId() == 0x1C1B; });
    }
    bool idle() {
        auto c = device->existingControl(ControlKind::Fota);
        return c && !c->getCurrentTask() && c->windowCommandNames().empty() && c->queuedTaskCount() == 0;
    }
    bool waitIdle(int realMs = 30000) { return eventually([&] { return idle(); }, realMs); }

    platform::ScaledClock clock_;
    Recorder rec;
    std::shared_ptr<sim::SimDevice> dev;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::FotaService> service;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<DazaruLocalDevice> device;
};

}  // namespace fotaupdate
