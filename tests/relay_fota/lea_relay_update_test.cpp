// The earbud-pair update over LE Audio, both earbuds remote devices of one dongle: the other
// earbud shares the update's record, the version query asks the pair's LE connection, after the
// commit the dongle is asked for the earbud's status on the control's own timer, and the
// dongle's connection notices stop a running transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "api/remote_device.h"
#include "engine/codes.h"
#include "engine/device_directory.h"
#include "engine/lea_status_result.h"
#include "relay_fota/lea_relay_fota_control.h"
#include "tests/fota/bt_hid_lea_fixture.h"
#include "tests/relay_fota/pair_update_setup.h"
#include "tests/sim/dongle_service.h"
#include "tests/sim/fota_service.h"
#include "tests/sim/le_pair_update_service.h"

namespace variants {
namespace {

constexpr uint16_t kAgent = 0x0101;
constexpr uint16_t kPairCommit = 0x1C11, kBattery = 0x0CD6, kLinkType = 0x2CB3;
constexpr uint8_t kGroup = 0x10;
const Bytes kAddrA = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
const Bytes kAddrB = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};
const Bytes kAddrC = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7};

// One earbud as the dongle reported it to the library.
struct Earbud {
    Bytes address;
    uint8_t remoteId;
    uint8_t group;
    uint8_t second;  // second status byte
};

class LeaPairTest : public VariantFixture {
protected:
    explicit LeaPairTest(double clockFactor = 25.0) : VariantFixture(clockFactor) {}

    void SetUp() override {
        VariantFixture::SetUp();
        if (HasFatalFailure()) return;
        pairupdate::setUpPair(*pair, *service);
        dongle = sim::addDongle(*pair);
        buds = sim::addLePair(*pair, dev, dongle, service, {kAddrA, 0x01, kGroup, 0x00}, {kAddrB, 0x02, kGroup, 0x20});
        device->mConnectionMode = 4;
        device->mConnectedDeviceType = 2;
        device->mTarget = 5;
        report({kAddrA, 0x01, kGroup, 0x00});
        report({kAddrB, 0x02, kGroup, 0x20});
        prepareRecord(kAgent);
        auto fota = recordOf(kAgent);
        fota->agentHistoryState = 0xFFFF;
        fota->partnerHistoryState = 0xFFFF;
    }
    void TearDown() override {
        deviceDirectory().setRelayDestination(0x00, 0x00);
        VariantFixture::TearDown();
    }

    void report(const Earbud& e, uint8_t state = 1) {
        LEAStatusResult status;
        status.address = e.address;
        status.remote_handle_id = e.remoteId;
        status.group_id = e.group;
        status.group_extra = e.second;
        status.state = state;
        status.link_type = 1;
        device->UpdateRemoteDeviceStatus(status);
    }

    // Target 5 (route 1) unless given; fetching the control sets the route.
    std::shared_ptr<DazaruLEARelayFotaControl> usePair(uint8_t target = 5) {
        auto remote = device->getRemoteDevice(kAgent);
        remote->mTarget = target;
        recordOf(kAgent)->mTargetDevice = target;
        RegisterUpdateResultCallbackEx(kAgent, &ctltest::onUpdateResult);
        return remote->getLEARelayFotaControl();
    }

    void images(size_t agentBlocks, size_t partnerBlocks) {
        agentImage = TempImage::pattern(agentBlocks * 4096, 1);
        partnerImage = TempImage::pattern(partnerBlocks * 4096, 2);
        agentFile = std::make_unique<TempImage>(agentImage);
        partnerFile = std::make_unique<TempImage>(partnerImage);
        pairHolds(TempImage::pattern(agentBlocks * 4096, 3), TempImage::pattern(partnerBlocks * 4096, 4));
    }
    void pairHolds(const Bytes& oldAgent, const Bytes& oldPartner) {
        pairupdate::pairHolds(*service, oldAgent, oldPartner, agentImage, partnerImage);
    }
    void startPair() {
        SetDfuAgentFilepathEx(kAgent, agentFile->path().c_str());
        SetDfuPartnerFilepathEx(kAgent, partnerFile->path().c_str());
        StartDataTransferEx(kAgent);
    }
    bool verified() { return waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS", 60000); }
    // A small pair update up to the commit.
    void updateAndCommit() {
        images(2, 1);
        usePair();
        startPair();
        ASSERT_TRUE(verified());
        rec.clear();
        log.clear();
        ApplyNewFirmwareEx(kAgent, 50);
    }
    bool waitMessage(const std::string& message, int realMs = 120000) {
        return rec.waitFor(
            [&](const std::vector<Event>& ev) {
                for (const auto& e : ev)
                    if (e.kind == Event::Update && e.message == message) return true;
                return false;
            },
            realMs);
    }
    // The final record of a commit: its evaluation, or the engine's failure.
    bool waitFinal(int realMs = 120000) {
        return rec.waitFor(
            [&](const std::vector<Event>& ev) {
                for (const auto& e : ev)
                    if (e.kind == Event::Update &&
                        (e.type == 0x271C || e.type == 0x271D || e.status == EngineStatus::Timeout ||
                         e.status == EngineStatus::Fail))
                        return true;
                return false;
            },
            realMs);
    }
    size_t finals() const {
        size_t n = 0;
        for (const auto& e : rec.events())
            if (e.kind == Event::Update && (e.type == 0x271C || e.type == 0x271D || e.status == EngineStatus::Timeout ||
                                            e.status == EngineStatus::Fail))
                ++n;
        return n;
    }
    std::vector<sim::SimFrame> sentWithId(uint16_t id) const { return dev->commands(id); }
    std::vector<std::string> apiRecords() const {
        std::vector<std::string> seen;
        for (const auto& e : rec.events())
            if (e.kind == Event::Api && (e.type == 0x3F1 || e.type == 0x2714))
                seen.push_back(std::to_string(e.type) + " " + (e.type == 0x3F1 ? std::to_string(static_cast<int>(e.value1)) : e.message));
        return seen;
    }

    std::shared_ptr<sim::DongleStore> dongle;
    std::shared_ptr<sim::LePairUpdateService> buds;
    Bytes agentImage, partnerImage;
    std::unique_ptr<TempImage> agentFile, partnerFile;
};

// Reconnect notices n..m, as "status message".
// ---- the control and what it shares ----

TEST_F(LeaPairTest, AnLeDeviceOfAPairTargetGetsThisControlWithTheEarbudsAddress) {
    auto control = usePair();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->mTag, "DazaruLEARelayFotaControl(0x0101)");
    EXPECT_EQ(control->mControlKey, "LEARelayFotaControlKey");
    EXPECT_EQ(control->mRemoteAddress, kAddrA);
    // On a handle the dongle knows no device of: no address.
    EXPECT_TRUE(std::make_shared<DazaruLEARelayFotaControl>(0x0107, nullptr, nullptr)->mRemoteAddress.empty());
}

struct ShareCase {
    const char* what;
    std::vector<Earbud> reported;  // after the two of the fixture, replacing by address
    uint16_t other;                // the handle the record would be shared with
    bool otherHasRecord;
    bool shared;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.what; }

class LeaPairShareTest : public LeaPairTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(LeaPairShareTest, TheOtherEarbudOfTheGroupReadsThisUpdatesRecord) {
    const ShareCase c = GetParam();
    for (const Earbud& e : c.reported) report(e);
    if (c.otherHasRecord) prepareRecord(c.other);
    images(2, 1);
    usePair();
    // The start shares the record before it returns.
    startPair();
    recordOf(kAgent)->mBatteryLevelThrd = 77;
    EXPECT_EQ(recordOf(c.other) == recordOf(kAgent), c.shared);
    EXPECT_EQ(recordOf(c.other)->mBatteryLevelThrd.load() == 77u, c.shared);
    EXPECT_TRUE(verified());
}

// The store keeps its entries for the process: each case's other earbud has a handle of its own.
INSTANTIATE_TEST_SUITE_P(
    Groups, LeaPairShareTest,
    ::testing::Values(
        ShareCase{"partner marked 0x20, both with records", {{kAddrB, 0x12, kGroup, 0x20}}, 0x0112, true, true},
        ShareCase{"no earbud of the group marked 0x20", {{kAddrB, 0x13, kGroup, 0x00}}, 0x0113, true, false},
        ShareCase{"the marked earbud in another group", {{kAddrB, 0x14, kGroup + 1, 0x20}}, 0x0114, true, false},
        // The earbud itself comes first in the list: its own record stays its own.
        ShareCase{"this earbud marked first", {{kAddrA, 0x01, kGroup, 0x20}, {kAddrB, 0x15, kGroup, 0x20}}, 0x0115,
                  true, false},
        // Remote id 0x5E: a handle whose record nothing made.
        ShareCase{"the partner's handle without a record", {{kAddrB, 0x5E, kGroup, 0x20}}, 0x015E, false, false}));

TEST_F(LeaPairTest, TheStoreReplacesOnlyAnExistingEntry) {
    auto& store = FotaDataMap::getInstance();
    // The store keeps its entries for the process: handles never used before, fresh each run.
    static uint16_t unused = 0x7F00;
    const uint16_t own = unused++, none = unused++;
    const auto before = recordOf(own);  // an entry of its own
    EXPECT_TRUE(store.shareRecord(kAgent, own));
    EXPECT_EQ(recordOf(own), recordOf(kAgent));
    EXPECT_NE(recordOf(own), before);
    // No entry: none is made holding the record.
    EXPECT_FALSE(store.shareRecord(kAgent, none));
    EXPECT_NE(recordOf(none), recordOf(kAgent));
    EXPECT_FALSE(store.shareRecord(kAgent, 0xFFFF));
}

// ---- the version query ----

TEST_F(LeaPairTest, TheVersionQueryAsksThePairsLeConnectionOnlyBehindTheAgent) {
    struct Case {
        const char* what;
        uint8_t target;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"route 1", 5, {"1009 1", "10004 1.0.5 1.0.4"}},
        {"route 0", 4, {"10004 1.0.5 1.0.4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        usePair(c.target);
        RequestDFUInfoEx(kAgent);
        ASSERT_TRUE(rec.waitForCount(Event::Api, 0x2714, -100, 1));
        EXPECT_EQ(apiRecords(), c.records);
    }
}

// ---- the dongle's notices ----

const Bytes kGoneA = offered(sim::connectionIndication(0, {kAddrA, 0x01, kGroup, 0x00}));

class LeaPairNoticeTest : public LeaPairTest, public ::testing::WithParamInterface<NoticeCase> {
protected:
    // Real time: the transfer waits at its first page program while the notice comes.
    LeaPairNoticeTest() : LeaPairTest(1.0) {}
};

TEST_P(LeaPairNoticeTest, ANoticeAboutTheEarbudStopsARunningTransferOutsideTheCommit) {
    const NoticeCase c = GetParam();
    images(2, 1);
    service->silenceFrom(kProgram, 1);
    auto control = usePair();
    startPair();
    ASSERT_TRUE(eventually([&] { return service->count(kProgram) >= 1; }, 10000));
    ASSERT_TRUE(control->mIsFotaRunning);
    if (c.committing) control->setCommitFlag(true);
    rec.clear();
    log.clear();

    expectNotice(*control, c);
}

INSTANTIATE_TEST_SUITE_P(
    Notices, LeaPairNoticeTest,
    ::testing::Values(
        NoticeCase{"gone", kGoneA, false, true, EngineStatus::Cancel, "1", true},
        NoticeCase{"gone during the commit", kGoneA, true, true, EngineStatus::Notify, "1", false},
        NoticeCase{"connected", offered(sim::connectionIndication(1, {kAddrA, 0x01, kGroup, 0x00})), false, true,
                   EngineStatus::Notify, "3", false},
        NoticeCase{"status 2", offered(sim::connectionIndication(2, {kAddrA, 0x01, kGroup, 0x00})), false, true,
                   EngineStatus::Notify, "", false},
        NoticeCase{"the other earbud", offered(sim::connectionIndication(0, {kAddrB, 0x02, kGroup, 0x20})), false,
                   false, -1, "", false},
        NoticeCase{"with link type, gone", offered(sim::connectionIndication(0, {kAddrA, 0x01, kGroup, 0x00}, 1)),
                   false, true, EngineStatus::Cancel, "1", true},
        NoticeCase{"17 bytes", cut(kGoneA, 17), false, false, -1, "", false},
        NoticeCase{"the MMI-state notice", offered(sim::mmiNotice(1)), false, false, -1, "", false}));

// ---- the whole update and the reconnection ----

TEST_F(LeaPairTest, APairUpdateThroughTheDongleEndsInTheCommitOfBothVersions) {
    images(12, 8);
    sim::RebootPlan plan;
    plan.versionAfter = "2.1.0";
    service->setReboot(plan);
    buds->setAwayAfterCommit(2);
    usePair();
    dev->clearRecords();
    startPair();
    ASSERT_TRUE(verified());
    // Every frame goes to the agent's remote id, but the dongle's own link-type query; the
    // partner's pages through its relay.
    for (const auto& f : dev->commands())
        EXPECT_EQ(f.channel, f.cmdId() == kLinkType ? 0x00 : 0x01) << std::hex << f.cmdId();
    EXPECT_FALSE(pair->relayed().empty());
    const std::vector<int> values = progress();
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 100);

    rec.clear();
    log.clear();
    dev->clearRecords();
    ApplyNewFirmwareEx(kAgent, 50);
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000));
    ASSERT_TRUE(rec.waitForCount(Event::Api, 0x2714, -100, 1));
    EXPECT_EQ(sentWithId(kBattery).size(), 2u);
    EXPECT_EQ(sentWithId(kPairCommit).size(), 1u);
    EXPECT_TRUE(log.contains("Start to check reconnection"));
    EXPECT_EQ(reconnectReports(), reconnection(dongleAttempts(1, 3), {"7 Connect OK"}));
    // One per tick, then the connection status's probe.
    EXPECT_EQ(buds->statusQueries(), 4u);
    for (const auto& f : sentWithId(kDeviceStatus)) {
        EXPECT_EQ(f.channel, 0x00);
        EXPECT_EQ(f.payload(), kAddrA);
    }
    EXPECT_EQ(apiRecords(), (std::vector<std::string>{"1009 1", "10004 2.1.0 2.1.0"}));
    EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(agentImage));
    EXPECT_TRUE(service->flash(sim::Earbud::Partner).holds(partnerImage));
    // The timer is gone.
    const size_t ticks = log.count("CounterOfReconnect=");
    letRun(15000);
    EXPECT_EQ(log.count("CounterOfReconnect="), ticks);
}

TEST_F(LeaPairTest, AStoppedUpdateStartedAgainWritesOnlyWhatIsMissing) {
    images(12, 8);
    usePair();
    // Within the partner's pages (96 of the agent's, 64 of the partner's) the earbud stops answering.
    service->silenceFrom(kProgram, 120);
    startPair();
    ASSERT_TRUE(rec.waitForCount(Event::Update, -1, EngineStatus::Timeout, 1, 60000) ||
                rec.waitForCount(Event::Api, -1, EngineStatus::Timeout, 1, 1000));
    ASSERT_TRUE(eventually([&] { return pairupdate::isIdle(usePair()); }, 30000));
    service->answerAll();
    service->clearCalls();
    rec.clear();
    startPair();
    ASSERT_TRUE(verified());
    const pairupdate::ProgramCounts programs = pairupdate::programCounts(*service, kProgram);
    EXPECT_EQ(programs.agent, 0u);
    EXPECT_GT(programs.partner, 0u);
    EXPECT_LT(programs.partner, 64u);
    EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(agentImage));
    EXPECT_TRUE(service->flash(sim::Earbud::Partner).holds(partnerImage));
}

// Library time measured in whole seconds: a slower clock, so that a loaded machine's pause
// does not run a command's answer time out.
class LeaPairTimingTest : public LeaPairTest {
protected:
    LeaPairTimingTest() : LeaPairTest(10.0) {}
};

TEST_F(LeaPairTimingTest, TheReconnectionWaitsASecondThenTicksEveryFiveSeconds) {
    // Without the dongle's notices only the commit's own mark tells that the earbud is away.
    buds->setGoneNotices(false);
    buds->setAwayAfterCommit(1);
    updateAndCommit();
    ASSERT_TRUE(waitUpdate(0x2717, "Start to reconnect"));
    auto away = [&] {
        LEAStatusResult status;
        return device->copyRemoteDeviceStatus(kAgent, status) && status.state == 0;
    };
    ASSERT_TRUE(eventually([&] { return away() || buds->statusQueries() > 0; }, 10000));
    EXPECT_EQ(buds->statusQueries(), 0u);
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000)) << updateTrail();
    EXPECT_EQ(reconnectReports(), reconnection(dongleAttempts(1, 2), {"7 Connect OK"}));
    int64_t start = 0, first = 0, connected = 0, evaluated = 0;
    for (const auto& e : rec.events()) {
        if (e.kind != Event::Update) continue;
        if (e.message == "Start to reconnect") start = e.ticks;
        if (e.message == "Reconnect 1...") first = e.ticks;
        if (e.message == "Connect OK") connected = e.ticks;
        if (e.message == "Commit ok") evaluated = e.ticks;
    }
    // Library time: 1000 ms before the timer, its first tick one period later.
    EXPECT_GE(first - start, 6000);
    EXPECT_GE(connected - first, 5000);
    EXPECT_GE(evaluated - connected, 5000);
}

TEST_F(LeaPairTest, EarbudsThatNeverComeBackFailAtTheThirtyFirstTickAndTheTimerStops) {
    buds->setAwayAfterCommit(-1);
    updateAndCommit();
    expectGivesUpAfterThirtyAttempts("Error, reconnect count = 30 is out of expectation",
                                     [&] { return buds->statusQueries(); });
    EXPECT_TRUE(updates(0x271C).empty());
}

TEST_F(LeaPairTest, OnRouteZeroTheLinkIsReopened) {
    images(2, 1);
    usePair(4);
    startPair();
    ASSERT_TRUE(verified());
    rec.clear();
    log.clear();
    ApplyNewFirmwareEx(kAgent, 50);
    ASSERT_TRUE(waitFinal());
    EXPECT_TRUE(log.contains("Start to check reconnection"));
    EXPECT_TRUE(log.contains("checkReconnectTask()"));
    EXPECT_FALSE(log.contains("StartReconnectTimerTask()"));
    const std::vector<std::string> seen = reconnectReports();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "6 Start to reconnect");
    EXPECT_TRUE(seen.back() == "7 Connect OK" || seen.back() == "4 REBOOT_FAIL") << seen.back();
    EXPECT_EQ(buds->statusQueries(), 0u);
}

TEST_F(LeaPairTest, AnEarbudBackUnderAnotherIdIsQueriedUnderItsNewHandle) {
    buds->setAwayAfterCommit(1);
    buds->setReturnId(0x03);
    updateAndCommit();
    ASSERT_TRUE(waitMessage("Connect OK"));
    EXPECT_TRUE(log.contains("handle change"));
    auto remote = device->getRemoteDevice(0x0103);
    ASSERT_NE(remote, nullptr);
    auto control = std::static_pointer_cast<DazaruLEARelayFotaControl>(
        remote->existingControl(DazaruBaseDevice::ControlKind::LEARelayFota));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->mTag, "DazaruLEARelayFotaControl(0x0103)");
    ASSERT_TRUE(waitFinal());
    letRun(30000);
    EXPECT_EQ(finals(), 1u);
    EXPECT_TRUE(log.contains("DualQueryReconnectInfoTask(0x0103)"));
}

TEST_F(LeaPairTest, ACommitFromTheVerifiedReportIsFollowedByNoPing) {
    buds->setAwayAfterCommit(1);
    images(2, 1);
    usePair();
    commitOnVerified(kAgent);
    startPair();
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000)) << updateTrail();
    EXPECT_TRUE(noPingAfterTheCommit(kPairCommit));
}

TEST_F(LeaPairTest, ClosingTheDongleDuringTheReconnectionLeavesNoTickBehind) {
    buds->setAwayAfterCommit(-1);
    updateAndCommit();
    expectNothingAfterClosingAt("Reconnect 2...");
}

}  // namespace
}  // namespace variants
