// A single-device update as the host runs it: through the exports, against the simulated
// earbud and its flash, to the commit's confirmation; resumed after the device fell silent;
// the send window; cancels, device stops, role hand-over and notices; ping and reconnection.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/host_listener_action.h"
#include "fota/flash_write_tasks.h"
#include "fota/update_tasks.h"
#include "tests/fota/fota_update_fixture.h"
#include "tests/sim/dongle_service.h"

namespace fotaupdate {
namespace {

constexpr uint16_t kStart = 0x1C08, kInquiry = 0x1C00, kErased = 0x0433, kDigest = 0x0431, kWriteState = 0x1C06,
                   kTransaction = 0x1C0A, kErase = 0x0404, kProgram = 0x0402, kIntegrity = 0x1C01,
                   kQueryState = 0x1C04, kPing = 0x1C1B, kCommit = 0x1C02, kCancel = 0x1C03, kVersion = 0x1C07;

bool nonDecreasing(const std::vector<int>& v) { return std::is_sorted(v.begin(), v.end()); }

size_t count(const std::vector<uint16_t>& ids, uint16_t id) {
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
}

// ---- the whole update ----

// A slower clock than the other cases: every command of this run is checked in order, so an
// answer must not miss its time-out on a loaded machine (the digests of 256 KB take a while
// under the sanitizers).
class FullUpdateTest : public FotaUpdateFixture {
protected:
    FullUpdateTest() : FotaUpdateFixture(8.0) {}
};

TEST_F(FullUpdateTest, AnOldImageIsReplacedVerifiedAndCommitted) {
    const Bytes image = TempImage::pattern(1228800, 1);
    const TempImage file(image);
    deviceHolds(TempImage::pattern(1228800, 2), image);
    sim::RebootPlan plan;
    plan.goneForListings = 2;
    plan.versionAfter = "2.1.0";
    service->setReboot(plan);
    useTarget(0);
    startWith(file.path());
    ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS", 120000));

    std::vector<uint16_t> expected = {kStart, kInquiry, kErased, kErased, kErased};
    expected.insert(expected.end(), 6, kDigest);
    expected.insert(expected.end(), {kWriteState, kTransaction});
    expected.insert(expected.end(), 300, kErase);
    expected.insert(expected.end(), {kWriteState, kWriteState});
    expected.insert(expected.end(), 2400, kProgram);
    expected.insert(expected.end(), {kIntegrity, kWriteState, kQueryState});
    std::vector<uint16_t> ids = commandIds();
    ASSERT_GE(ids.size(), expected.size());
    EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    std::vector<Bytes> states;
    for (const auto& c : service->calls())
        if (c.cmdId == kWriteState) states.push_back(c.payload);
    EXPECT_EQ(states, (std::vector<Bytes>{{0x00, 0x02}, {0x01, 0x02}, {0x10, 0x02}, {0x11, 0x02}}));

    const std::vector<int> values = progress();
    EXPECT_TRUE(nonDecreasing(values));
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 100);
    EXPECT_NE(std::find(values.begin(), values.end(), 11), values.end());  // the erase share, W
    EXPECT_TRUE(hasUpdate(0x271A, 9, "Status: STATUS_UNKNOWN"));
    EXPECT_TRUE(hasUpdate(0x271B, 5, "APP_INTEGRITY_CHECK_SUCCESS"));
    EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(image));

    // The ping keeps the device's update alive while the host decides.
    ASSERT_TRUE(eventually([&] { return service->count(kPing) >= 2; }, 30000));
    for (const auto& c : service->calls())
        if (c.cmdId == kPing) EXPECT_EQ(c.payload, (Bytes{0x01, 0x00}));

    rec.clear();
    service->clearCalls();
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(waitUpdate(0x271C, "Commit ok", 120000));
    std::vector<std::string> seen;
    for (const auto& e : rec.events())
        if (e.kind == Event::Update && (e.type == 0x2717 || e.type == 0x2718 || e.type == 0x271C))
            seen.push_back(std::to_string(e.type) + "/" + std::to_string(e.status) + " " + e.message);
    EXPECT_EQ(seen, (std::vector<std::string>{"10007/6 Start to reconnect", "10007/9 Reconnect(0x0000) 1...",
                                              "10007/9 Reconnect(0x0000) 2...", "10007/9 Reconnect(0x0000) 3...",
                                              "10008/7 Connect OK", "10012/1 Commit ok"}));
    ids = commandIds();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids.front(), kCommit);
    EXPECT_EQ(count(ids, kQueryState), 1u);
    EXPECT_EQ(count(ids, kPing), 0u);
    size_t versionQueries = 0;
    for (const auto& f : dev->commands()) versionQueries += f.cmdId() == kVersion ? 1 : 0;
    EXPECT_GE(versionQueries, 1u);
    // The version record follows the state's evaluation, which runs inside the task's result.
    ASSERT_TRUE(rec.waitForCount(Event::Update, 0x2713, -100, 1));
    const auto versions = updates(0x2713);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].message, "2.1.0");
    EXPECT_TRUE(record()->mFilePath.empty());
    EXPECT_EQ(record()->mActingSingleAciton, 7u);
}

struct CommitCase {
    uint8_t target;
    uint16_t stateAfter;
    int gone;
    int lowChecks;
    std::vector<std::string> reconnect;  // the 0x2717/0x2718 messages
    const char* outcome;
};

void PrintTo(const CommitCase& c, std::ostream* os) {
    *os << "target " << int(c.target) << ", state " << c.stateAfter << ", " << c.outcome;
}

class CommitTest : public FotaUpdateFixture, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(CommitTest, TheCommitsOutcomeFollowsTheRebootedDevice) {
    const CommitCase c = GetParam();
    const Bytes image = TempImage::pattern(3 * 4096, 1);
    const TempImage file(image);
    deviceHolds(TempImage::pattern(3 * 4096, 2), image);
    sim::RebootPlan plan;
    plan.stateAfter = c.stateAfter;
    plan.goneForListings = c.gone;
    plan.lowMmiChecks = c.lowChecks;
    service->setReboot(plan);
    useTarget(c.target);
    startWith(file.path());
    ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
    rec.clear();
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(rec.waitFor(
        [&](const std::vector<Event>& ev) {
            for (const auto& e : ev)
                if (e.kind == Event::Update && (e.type == 0x271C || e.type == 0x271D)) return true;
            return false;
        },
        60000));
    std::vector<std::string> seen;
    for (const auto& e : rec.events())
        if (e.kind == Event::Update && (e.type == 0x2717 || e.type == 0x2718)) seen.push_back(e.message);
    EXPECT_EQ(seen, c.reconnect);
    EXPECT_EQ(updates(c.stateAfter == 0x0101 ? 0x271C : 0x271D).at(0).message, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CommitTest,
    ::testing::Values(
        CommitCase{0, 0x0101, 0, 0, {"Start to reconnect", "Reconnect(0x0000) 1...", "Connect OK"}, "Commit ok"},
        CommitCase{0, 0x0100, 0, 0, {"Start to reconnect", "Reconnect(0x0000) 1...", "Connect OK"}, "Commit fail"},
        CommitCase{1, 0x0101, 0, 1, {"Start to reconnect", "Reconnect 1...", "Reconnect 2...", "Connect OK"},
                   "Commit ok"}));

TEST_F(FullUpdateTest, ADeviceThatNeverComesBackFailsAfterThirtyAttempts) {
    const Bytes image = TempImage::pattern(4096, 1);
    const TempImage file(image);
    deviceHolds(TempImage::pattern(4096, 2), image);
    sim::RebootPlan plan;
    plan.goneForListings = 1000;
    service->setReboot(plan);
    useTarget(0);
    startWith(file.path());
    ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
    rec.clear();
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(waitUpdate(0x2717, "REBOOT_FAIL", 60000));
    EXPECT_EQ(countUpdates(0x2717, "Reconnect(0x0000) 30..."), 1u);
    EXPECT_EQ(countUpdates(0x2717, "Reconnect(0x0000) 31..."), 0u);
    EXPECT_EQ(countUpdates(0x2717, "REBOOT_FAIL"), 1u);
    EXPECT_TRUE(hasUpdate(0x2717, 4, "REBOOT_FAIL"));
}

// ---- resume ----

struct ResumeCase {
    const char* what;
    uint16_t silentId;
    int fromNth;  // the n-th command of the id gets no answer
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.what; }

class ResumeTest : public FotaUpdateFixture, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeTest, ASecondStartFinishesWhatTheFirstLeft) {
    const ResumeCase c = GetParam();
    constexpr size_t kBlocks = 70;
    const Bytes image = TempImage::pattern(kBlocks * 4096, 1);
    const TempImage file(image);
    deviceHolds(TempImage::pattern(kBlocks * 4096, 2), image);
    useTarget(0);
    service->silenceFrom(c.silentId, c.fromNth);
    startWith(file.path());
    ASSERT_TRUE(rec.waitForCount(Event::Api, -100, EngineStatus::Timeout, 1, 60000));
    ASSERT_TRUE(waitIdle());
    const size_t firstPrograms = count(commandIds(), kProgram);
    const size_t answered = std::min<size_t>(firstPrograms, c.silentId == kProgram ? c.fromNth - 1 : firstPrograms);
    service->answerAll();
    service->clearCalls();
    rec.clear();
    StartDataTransferEx(kHandle);
    ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS", 60000));
    EXPECT_TRUE(service->flash(sim::Earbud::Agent).holds(image));
    const size_t all = kBlocks * 8;
    EXPECT_LE(count(commandIds(), kProgram), all - answered + 8);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, ResumeTest,
    ::testing::Values(ResumeCase{"after the inquiry", kErased, 1}, ResumeCase{"after the erased status", kDigest, 1},
                      ResumeCase{"after the comparison", kWriteState, 1}, ResumeCase{"after 0x200", kTransaction, 1},
                      ResumeCase{"after 9 erases", kErase, 10}, ResumeCase{"after 0x201", kWriteState, 3},
                      ResumeCase{"after 0x210", kProgram, 1}, ResumeCase{"mid-block", kProgram, 6},
                      ResumeCase{"after 3 blocks", kProgram, 25}, ResumeCase{"at the integrity check", kIntegrity, 1},
                      ResumeCase{"at 0x211", kWriteState, 4}));

TEST_F(FullUpdateTest, AnImageTheDeviceHoldsIsNeitherErasedNorProgrammed) {
    const Bytes image = TempImage::pattern(70 * 4096, 1);
    const TempImage file(image);
    deviceHolds(image, image);
    useTarget(0);
    startWith(file.path());
    ASSERT_TRUE(waitUpdate(0x271B, "APP_INTEGRITY_CHECK_SUCCESS"));
    const std::vector<uint16_t> ids = commandIds();
    EXPECT_EQ(count(ids, kErase), 0u);
    EXPECT_EQ(count(ids, kProgram), 0u);
    EXPECT_EQ(count(ids, kTransaction), 1u);
}

}  // namespace
}  // namespace fotaupdate
