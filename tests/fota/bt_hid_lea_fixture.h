// The update variants driven through the exports against the simulated device and its flash,
// as the single-device update's tests drive it, but with the device at handle 0x0100 (a filler
// entry takes index 0), and the device's log lines in a capture.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fota/fota_update_fixture.h"

namespace variants {

using fotaupdate::Bytes;
using ctltest::Event;
using ctltest::eventually;

constexpr uint16_t kLocal = 0x0100;

constexpr uint16_t kQueryState = 0x1C04, kVersion = 0x1C07, kProgram = 0x0402, kDeviceStatus = 0x2C93;

// A frame as a control is offered it: the routing byte 0x00, then the frame.
inline Bytes offered(const Bytes& frame) {
    Bytes f(frame.size() + 1, 0x00);
    std::copy(frame.begin(), frame.end(), f.begin() + 1);
    return f;
}

// The first n bytes of a frame.
inline Bytes cut(Bytes f, size_t n) {
    f.resize(n);
    return f;
}

// A frame offered to an LE Audio update control while its transfer runs.
struct NoticeCase {
    const char* what;
    Bytes frame;      // as offered
    bool committing;  // the commit flag set
    bool consumed;
    int status;       // of the {0, status, message} report; -1: none
    const char* message;
    bool stops;       // the transfer ends
};

inline void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.what; }

class VariantFixture : public fotaupdate::FotaUpdateFixture {
protected:
    explicit VariantFixture(double clockFactor = 25.0) : FotaUpdateFixture(clockFactor) {}

    void SetUp() override {
        sim::unplugAll();
        DazaruSdkManager::getInstance().removeAll();
        dev = sim::SimDevice::create(fotaupdate::kVid, fotaupdate::kPid);
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        sim::addDeviceInformation(*pair);
        service = sim::addFotaService(*pair, dev);
        pair->update([](sim::EarbudPairSim& p) { p.agent.fwVersion = "2.0.0"; });
        sim::plug(dev);
        platform::setClock(&clock_);
        rec.hook_ = nullptr;
        rec.clear();
        ctltest::gRecorder = &rec;
        // Never opened; the manager lets it go with the rest.
        auto fillerHost = std::make_shared<sim::SimHidHost>(0x0000, 0x1111, 0x2222);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(
                      fillerHost, std::make_shared<DazaruLocalDevice>(0x0000, fillerHost)),
                  0x0000);
        host = std::make_shared<sim::SimHidHost>(kLocal, fotaupdate::kVid, fotaupdate::kPid);
        device = std::make_shared<DazaruLocalDevice>(kLocal, host);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(host, device), kLocal);
        device->mApiResultCallback = &ctltest::onApiResult;
        ASSERT_EQ(device->open(), 1);
        device->mConnectedDeviceType = 0;
        prepareRecord(kLocal);
    }

    static std::shared_ptr<FotaData> recordOf(uint16_t handle) { return FotaDataMap::getInstance().getFotaData(handle); }

    // Active mode, no status yet, nothing chosen by the host, the given route.
    static void prepareRecord(uint16_t handle, uint32_t route = 0) {
        auto fota = recordOf(handle);
        FotaDataMap::getInstance().clearDataLists(handle);
        fota->mFotaMode = 1;
        fota->mIsActiveMode = 1;
        fota->mFotaStatus = 32;
        fota->historyState = 0xFFFF;
        fota->mIsDfuModeSet = false;
        fota->mCmdRecipient = route;
    }

    // Runs an update of the image on the handle up to the integrity check's success.
    bool runToIntegrity(uint16_t handle, const TempImage& file) {
        RegisterUpdateResultCallbackEx(handle, &ctltest::onUpdateResult);
        SetDfuAgentFilepathEx(handle, file.path().c_str());
        StartDataTransferEx(handle);
        return waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS");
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
    // The attempts' reports of a wait through the dongle, from..to.
    static std::vector<std::string> dongleAttempts(int from, int to) {
        std::vector<std::string> out;
        for (int n = from; n <= to; ++n) out.push_back("9 Reconnect " + std::to_string(n) + "...");
        return out;
    }
    // A device that never comes back through the dongle: 30 attempts, "REBOOT_FAIL" with the
    // error line, and the timer is gone (no tick, status query or report afterwards).
    void expectGivesUpAfterThirtyAttempts(const std::string& errorLine, const std::function<size_t()>& statusQueries) {
        ASSERT_TRUE(waitUpdate(0x2717, "REBOOT_FAIL", 120000));
        const std::vector<std::string> expected = reconnection(dongleAttempts(1, 30), {"4 REBOOT_FAIL"});
        EXPECT_EQ(reconnectReports(), expected);
        EXPECT_TRUE(log.contains(errorLine));
        const size_t queries = statusQueries();
        letRun(20000);
        EXPECT_FALSE(log.contains("CounterOfReconnect=32"));
        EXPECT_EQ(statusQueries(), queries);
        EXPECT_EQ(reconnectReports().size(), expected.size());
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
    // Offers the case's frame to the control: whether it took the frame, the one
    // {0, status, message} report (none for status -1) and whether the transfer stopped.
    template <class Control>
    void expectNotice(Control& control, const NoticeCase& c) {
        EXPECT_EQ(control.isNotifyFromDevice(c.frame), c.consumed);
        const std::vector<Event> notices = updates(0);
        if (c.status < 0) {
            EXPECT_TRUE(notices.empty());
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].status, c.status);
            EXPECT_EQ(notices[0].message, c.message);
        }
        EXPECT_EQ(log.contains("Stop DFU."), c.stops);
        EXPECT_EQ(control.mIsFotaRunning.load(), !c.stops);
        if (c.stops) {
            EXPECT_EQ(control.getCurrentTask(), nullptr);
            EXPECT_EQ(control.queuedTaskCount(), 0u);
        }
    }
    // Lets the library clock run for that many milliseconds.
    static void letRun(int libraryMs) { platform::sleepMs(libraryMs); }

    LogCapture log{1};
};

}  // namespace variants
