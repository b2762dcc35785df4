// The LE Audio update of a remote device behind a dongle: the version query asks the dongle
// about the device first, the dongle's notices about the device stop a running transfer, and
// after the commit the dongle is asked for the device's status until it is back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "api/remote_device.h"
#include "fota/lea_fota_control.h"
#include "engine/lea_status_result.h"
#include "tests/fota/bt_hid_lea_fixture.h"
#include "tests/sim/dongle_service.h"
#include "tests/sim/le_remote_update_service.h"

namespace variants {
namespace {

constexpr uint16_t kRemote = 0x0101;
const Bytes kAddrA = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
const Bytes kAddrB = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};

class LeaTest : public VariantFixture {
protected:
    explicit LeaTest(double clockFactor = 25.0) : VariantFixture(clockFactor) {}

    void SetUp() override {
        VariantFixture::SetUp();
        if (HasFatalFailure()) return;
        dongle = sim::addDongle(*pair);
        remote = sim::addLeRemoteDevice(*pair, dongle, service, {kAddrA, 0x01, 0x10, 0x20});
        device->mConnectionMode = 4;
        device->mConnectedDeviceType = 2;
        // Target 1: the device behind the dongle, route 1.
        device->mTarget = 1;
        LEAStatusResult status;
        status.address = kAddrA;
        status.remote_handle_id = 0x01;
        status.state = 1;
        status.link_type = 1;
        device->UpdateRemoteDeviceStatus(status);
        ASSERT_NE(device->getRemoteDevice(kRemote), nullptr);
        prepareRecord(kRemote);
        RegisterUpdateResultCallbackEx(kRemote, &ctltest::onUpdateResult);
    }

    std::shared_ptr<DazaruLEAFotaControl> control() { return device->getRemoteDevice(kRemote)->getLEAFotaControl(); }
    // The route follows the target whenever the control is fetched.
    void useTarget(uint8_t target) {
        device->getRemoteDevice(kRemote)->mTarget = target;
        control();
    }

    // An update of a small image on the remote device, its first page program left unanswered.
    void transferWaitingAtItsFirstPage() {
        heldImage = TempImage::pattern(3 * 4096, 1);
        heldFile = std::make_unique<TempImage>(heldImage);
        deviceHolds(TempImage::pattern(3 * 4096, 2), heldImage);
        service->silenceFrom(kProgram, 1);
        SetDfuAgentFilepathEx(kRemote, heldFile->path().c_str());
        StartDataTransferEx(kRemote);
        ASSERT_TRUE(eventually([&] { return service->count(kProgram) >= 1; }, 10000));
    }
    // An update of a small image on the remote device up to the commit.
    void updateAndCommit() {
        const Bytes image = TempImage::pattern(3 * 4096, 1);
        const TempImage file(image);
        deviceHolds(TempImage::pattern(3 * 4096, 2), image);
        ASSERT_TRUE(runToIntegrity(kRemote, file));
        rec.clear();
        log.clear();
        ApplyNewFirmwareEx(kRemote, 50);
    }

    std::shared_ptr<sim::DongleStore> dongle;
    std::shared_ptr<sim::LeRemoteUpdateService> remote;
    Bytes heldImage;
    std::unique_ptr<TempImage> heldFile;
};

// ---- the version query ----

struct QueryCase {
    const char* what;
    uint8_t target;
    std::vector<std::pair<uint8_t, uint16_t>> commands;  // (channel, id), in order
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.what; }

class LeaQueryTest : public LeaTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(LeaQueryTest, TheDongleIsAskedAboutTheDeviceOnlyThroughTheDongle) {
    const QueryCase c = GetParam();
    useTarget(c.target);
    dev->clearRecords();
    RequestDFUInfoEx(kRemote);
    ASSERT_TRUE(rec.waitForCount(Event::Update, 0x2713, -100, 1));
    EXPECT_EQ(sent(), c.commands);
    EXPECT_EQ(updates(0x2713).at(0).message, "2.0.0");
    EXPECT_TRUE(updates(0x138A).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Routes, LeaQueryTest,
    ::testing::Values(QueryCase{"target 1, through the dongle", 1, {{0x00, kDeviceStatus}, {0x01, kVersion}, {0x01, kQueryState}}},
                      QueryCase{"target 0, the device itself", 0, {{0x00, kVersion}, {0x00, kQueryState}}}));

// ---- the dongle's notices ----

Bytes retyped(Bytes f, uint8_t type) {
    f[2] = type;
    return f;
}

class LeaNoticeTest : public LeaTest, public ::testing::WithParamInterface<NoticeCase> {
protected:
    // Real time: the transfer waits at its first page program while the notice comes.
    LeaNoticeTest() : LeaTest(1.0) {}
};

TEST_P(LeaNoticeTest, ANoticeAboutTheDeviceStopsARunningTransferOutsideTheCommit) {
    const NoticeCase c = GetParam();
    transferWaitingAtItsFirstPage();
    auto lea = control();
    ASSERT_TRUE(lea->mIsFotaRunning);
    if (c.committing) lea->setCommitFlag(true);
    rec.clear();
    log.clear();

    expectNotice(*lea, c);
}

const Bytes kGoneA = offered(sim::connectionNotice(0, kAddrA, 0x01, 0x10));

INSTANTIATE_TEST_SUITE_P(
    Notices, LeaNoticeTest,
    ::testing::Values(
        NoticeCase{"gone", kGoneA, false, true, EngineStatus::Cancel, "1", true},
        NoticeCase{"gone during the commit", kGoneA, true, true, EngineStatus::Notify, "1", false},
        NoticeCase{"connected", offered(sim::connectionNotice(1, kAddrA, 0x01, 0x10)), false, true,
                   EngineStatus::Notify, "3", false},
        NoticeCase{"status 2", offered(sim::connectionNotice(2, kAddrA, 0x01, 0x10)), false, true,
                   EngineStatus::Notify, "", false},
        NoticeCase{"another device", offered(sim::connectionNotice(0, kAddrB, 0x02, 0x10)), false, false, -1, "",
                   false},
        NoticeCase{"status notice, gone", offered(sim::statusNotice(0x01, 0, kAddrA, 0x01, 0x10)), false, true,
                   EngineStatus::Cancel, "1", true},
        // The address where the connection notice has it is not where the status notice has it.
        NoticeCase{"status notice read as a connection notice",
                   offered(sim::statusNotice(0xA1, 0xA2, {0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0x01, 0x10}, 0x00, 0x00)),
                   false, false, -1, "", false},
        NoticeCase{"17 bytes", cut(kGoneA, 17), false, false, -1, "", false},
        NoticeCase{"an answer", retyped(kGoneA, 0x5B), false, false, -1, "", false},
        NoticeCase{"the MMI-state notice", offered(sim::mmiNotice(1)), false, false, -1, "", false}));

// ---- reconnection ----

// Per tick while the device is away: the status query's report.
TEST_F(LeaTest, AfterTheCommitTheDongleIsAskedUntilItReportsTheDeviceConnected) {
    remote->setAwayAfterCommit(2);
    updateAndCommit();
    ASSERT_TRUE(waitOutcome());
    EXPECT_EQ(reconnectReports(), reconnection(dongleAttempts(1, 3), {"7 Connect OK"}));
    EXPECT_TRUE(hasUpdate(0x271C, 1, "Commit ok"));
    EXPECT_EQ(remote->statusQueries(), 3u);
    EXPECT_TRUE(log.contains("StartReconnectTimerTask()"));
    EXPECT_FALSE(log.contains("reopen()"));
    letRun(15000);
    EXPECT_FALSE(log.contains("CounterOfReconnect=5"));
}

TEST_F(LeaTest, ADeviceThatNeverComesBackFailsAtTheThirtyFirstTickAndTheTimerStops) {
    remote->setAwayAfterCommit(-1);
    updateAndCommit();
    expectGivesUpAfterThirtyAttempts("Error, reconnect count = 31 is out of expectation",
                                     [&] { return remote->statusQueries(); });
}

struct ReopenCase {
    const char* what;
    uint8_t target;
};

void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.what; }

class LeaReopenTest : public LeaTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(LeaReopenTest, NotThroughTheDongleTheLinkIsReopenedAtOnce) {
    // Target 9 takes no update-result callback: the one set under target 1 stays.
    useTarget(GetParam().target);
    updateAndCommit();
    ASSERT_TRUE(waitOutcome());
    EXPECT_EQ(reconnectReports(),
              (std::vector<std::string>{"6 Start to reconnect", "9 Reconnect(0x0101) 1...", "7 Connect OK"}));
    EXPECT_TRUE(hasUpdate(0x271C, 1, "Commit ok"));
    EXPECT_FALSE(log.contains("StartReconnectTimerTask()"));
    EXPECT_EQ(remote->statusQueries(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, LeaReopenTest,
                         ::testing::Values(ReopenCase{"target 0", 0}, ReopenCase{"target 9", 9}));

TEST_F(LeaTest, ASecondUpdateWaitsForAFreshStatusAnswer) {
    remote->setAwayAfterCommit(2);
    updateAndCommit();
    ASSERT_TRUE(waitOutcome());
    ASSERT_TRUE(hasUpdate(0x271C, 1, "Commit ok"));
    updateAndCommit();
    ASSERT_TRUE(waitOutcome());
    EXPECT_EQ(reconnectReports(), reconnection(dongleAttempts(1, 3), {"7 Connect OK"}));
    EXPECT_EQ(remote->statusQueries(), 6u);
}

TEST_F(LeaTest, ACommitFromTheVerifiedReportIsFollowedByNoPing) {
    remote->setAwayAfterCommit(1);
    const Bytes image = TempImage::pattern(3 * 4096, 1);
    const TempImage file(image);
    deviceHolds(TempImage::pattern(3 * 4096, 2), image);
    commitOnVerified(kRemote);
    ASSERT_TRUE(runToIntegrity(kRemote, file));
    ASSERT_TRUE(waitOutcome());
    EXPECT_TRUE(hasUpdate(0x271C, 1, "Commit ok"));
    EXPECT_TRUE(noPingAfterTheCommit(0x1C02));
}

TEST_F(LeaTest, ADeviceStopRequestThroughTheDongleIsAnsweredThroughIt) {
    transferWaitingAtItsFirstPage();
    dev->clearRecords();
    // The device's own routing byte: its remote id.
    dev->queueFrame(0x01, sim::stopRequest(0x00, 0x00, 3));
    ASSERT_TRUE(waitUpdate(0x2715, "Device_Cancelled_PartnerLoss"));
    std::vector<sim::SimFrame> answers;
    ASSERT_TRUE(eventually([&] {
        answers = dev->commands(0x1C03);
        return answers.size() >= 2;
    }));
    EXPECT_EQ(answers[0].channel, 0x01);
    EXPECT_EQ(answers[1].channel, 0x01);
    EXPECT_EQ(answers[1].bytes, (Bytes{0x15, 0x5D, 0x05, 0x00, 0x03, 0x1C, 0x00, 0x00, 0x03}));
}

TEST_F(LeaTest, ClosingTheDeviceDuringTheReconnectionLeavesNoTickBehind) {
    remote->setAwayAfterCommit(-1);
    updateAndCommit();
    expectNothingAfterClosingAt("Reconnect 2...");
}

}  // namespace
}  // namespace variants
