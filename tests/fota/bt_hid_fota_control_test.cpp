// The BT-HID update (target 7): the single-device update up to the commit, then a reconnect
// timer of its own that re-opens the link and checks the MMI state at every tick.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fota/bt_hid_fota_control.h"
#include "tests/fota/bt_hid_lea_fixture.h"

namespace variants {
namespace {

class BtHidTest : public VariantFixture {
protected:
    std::shared_ptr<DazaruBtHidFotaControl> useBtHid() {
        device->mTarget = 7;
        return device->getBtHidFotaControl();
    }
    // An update of a small image up to the commit.
    void updateAndCommit(const sim::RebootPlan& plan) {
        const Bytes image = TempImage::pattern(3 * 4096, 1);
        const TempImage file(image);
        deviceHolds(TempImage::pattern(3 * 4096, 2), image);
        service->setReboot(plan);
        useBtHid();
        ASSERT_TRUE(runToIntegrity(kLocal, file));
        rec.clear();
        ApplyNewFirmwareEx(kLocal, 50);
    }
};

// Per tick before the device is back: the re-open text, then the MMI check's.
std::vector<std::string> attempts(int from, int to) {
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n) {
        out.push_back("9 Reconnect(0x0100) " + std::to_string(n) + "...");
        out.push_back("9 Reconnect " + std::to_string(n) + "...");
    }
    return out;
}

struct ReturnCase {
    const char* what;
    int goneForReopens;  // re-opens that miss the rebooting device
    int lowChecks;       // MMI checks answered below 3 once it is back
    uint16_t stateAfter;
    int connectTick;     // the tick that reports "Connect OK"
    const char* outcome;
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.what; }

// The ticks logged so far, in order, and where the first line holding `text` came among them:
// the number of ticks logged before it.
struct TickLog {
    std::vector<int> ticks;
    size_t ticksBefore = 0;
};
TickLog tickLog(const LogCapture& log, const std::string& text) {
    const std::string counter = "CounterOfReconnect=";
    TickLog out;
    bool seen = false;
    for (const auto& line : log.lines()) {
        const size_t at = line.second.find(counter);
        if (at != std::string::npos) out.ticks.push_back(std::stoi(line.second.substr(at + counter.size())));
        if (!seen && line.second.find(text) != std::string::npos) {
            seen = true;
            out.ticksBefore = out.ticks.size();
        }
    }
    return out;
}

class BtHidReturnTest : public BtHidTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(BtHidReturnTest, TheTickAfterACheckThatSawStateThreeConnects) {
    const ReturnCase c = GetParam();
    sim::RebootPlan plan;
    plan.goneForListings = c.goneForReopens;
    plan.lowMmiChecks = c.lowChecks;
    plan.stateAfter = c.stateAfter;
    updateAndCommit(plan);
    ASSERT_TRUE(waitOutcome());
    // The check that saw state three is answered within its tick on a quiet machine; on a loaded
    // one its answer may come after the next tick has checked again, and the tick after that
    // connects. So the connecting tick follows that answer, with at most one tick crossing it.
    ASSERT_TRUE(log.contains("Device reconnect"));
    const TickLog ticks = tickLog(log, "Device reconnect");
    ASSERT_FALSE(ticks.ticks.empty());
    const int connectTick = ticks.ticks.back();
    EXPECT_GE(connectTick, c.connectTick);
    EXPECT_LT(ticks.ticksBefore, ticks.ticks.size());
    EXPECT_GE(ticks.ticksBefore + 2, ticks.ticks.size());
    EXPECT_EQ(reconnectReports(),
              reconnection(attempts(1, connectTick - 1),
                           {"9 Reconnect(0x0100) " + std::to_string(connectTick) + "...", "7 Connect OK"}));
    const bool ok = c.stateAfter == 0x0101;
    EXPECT_TRUE(hasUpdate(ok ? 0x271C : 0x271D, ok ? 1 : 4, c.outcome));
    // The timer stopped with "Connect OK".
    letRun(15000);
    EXPECT_FALSE(log.contains("CounterOfReconnect=" + std::to_string(connectTick + 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Returns, BtHidReturnTest,
    ::testing::Values(ReturnCase{"back at the third re-open", 2, 0, 0x0101, 4, "Commit ok"},
                      ReturnCase{"back at once, two low checks", 0, 2, 0x0101, 4, "Commit ok"},
                      ReturnCase{"back at once", 0, 0, 0x0101, 2, "Commit ok"},
                      ReturnCase{"back with the old state", 2, 0, 0x0100, 4, "Commit fail"}));

TEST_F(BtHidTest, ADeviceThatNeverComesBackFailsOnceAtTheThirtyFirstTickAndTheTimerStops) {
    sim::RebootPlan plan;
    plan.goneForListings = 100000;
    updateAndCommit(plan);
    ASSERT_TRUE(waitUpdate(0x2717, "REBOOT_FAIL", 120000));
    const std::vector<std::string> expected =
        reconnection(attempts(1, 30), {"9 Reconnect(0x0100) 31...", "4 REBOOT_FAIL"});
    EXPECT_EQ(reconnectReports(), expected);
    EXPECT_TRUE(log.contains("Error, reconnect count = 31 is out of expectation"));
    // Several periods later: no tick, no re-open, no record.
    const size_t reopens = log.count("reopen()");
    letRun(20000);
    EXPECT_FALSE(log.contains("CounterOfReconnect=32"));
    EXPECT_EQ(log.count("reopen()"), reopens);
    EXPECT_EQ(reconnectReports().size(), expected.size());
    EXPECT_EQ(updates(0x2717).size() + updates(0x2718).size(), expected.size());
}

TEST_F(BtHidTest, TheMmiStateNoticeIsLeftToTheOtherControls) {
    auto control = useBtHid();
    RegisterUpdateResultCallbackEx(kLocal, &ctltest::onUpdateResult);
    recordOf(kLocal)->mCmdRecipient = 1;
    control->mIsFotaRunning = true;
    EXPECT_FALSE(control->isNotifyFromDevice(offered(sim::mmiNotice(1))));
    dev->queueFrame(0x00, sim::mmiNotice(1));
    letRun(2000);
    EXPECT_TRUE(updates(0).empty());
    EXPECT_TRUE(control->mIsFotaRunning);
    EXPECT_FALSE(log.contains("Get notify for status update from device."));
}

TEST_F(BtHidTest, ClosingTheDeviceDuringTheReconnectionLeavesNoTickBehind) {
    sim::RebootPlan plan;
    plan.goneForListings = 100000;
    updateAndCommit(plan);
    // Inside the tick's re-open pause.
    expectNothingAfterClosingAt("Reconnect(0x0100) 2...");
}

}  // namespace
}  // namespace variants
