// The chip firmware update as a host runs it through the update exports: start, the image
// check, the write chain with its progress, the commit, cancel and the version query.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "tests/keyboard_mouse/chip_update_fixture.h"

namespace {

using namespace kbmtest;

const std::string kNoVerifiedImage = "startCommitProcess: no verified image to commit.";

TEST_F(ChipUpdateControlTest, AWholeUpdateReportsItsStepsInOrderAndWritesTheArea) {
    runUpdate();
    const std::vector<Event> r = records();
    ASSERT_GE(r.size(), 4u);
    auto expect = [&](size_t i, int type, int status, const std::string& message) {
        ASSERT_LT(i, r.size());
        EXPECT_EQ(r[i].type, type) << i;
        EXPECT_EQ(r[i].status, status) << i;
        EXPECT_EQ(r[i].message, message) << i;
    };
    expect(0, 10010, kStatusNotify, "9275_startDataTransfer");
    expect(1, 10001, kStatusNotify, "start task RU9275QueryFotaInfoTask(0x0100)");
    expect(2, 10010, kStatusNotify, "Status: after RU9275QueryFotaInfoTask()");
    expect(3, -1, 0, "");
    // Then the three tasks' start notices, the programming's progress below 100, "100" with the
    // checksum's answer, and the success last.
    std::vector<std::string> starts;
    std::vector<int> percents;
    for (size_t i = 4; i < r.size(); ++i) {
        if (r[i].type == 10001) starts.push_back(r[i].message);
        if (r[i].type == 10000) percents.push_back(std::stoi(r[i].message));
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"start task RU9275EraseTask(0x0100)", "start task RU9275ProgramTask(0x0100)",
                                                "start task RU9275WriteBinCheckSumTask(0x0100)"}));
    ASSERT_GE(percents.size(), 2u);
    EXPECT_EQ(percents.back(), 100);
    for (size_t i = 0; i + 1 < percents.size(); ++i) EXPECT_LE(percents[i], 99);
    expect(r.size() - 1, 10011, kStatusReboot, "APP_INTEGRITY_CHECK_SUCCESS");

    EXPECT_EQ(update->flash(spec.area2Flash, spec.size2), image->areaImage(2));
    const sim::ChipUpdateSim::State s = update->state();
    ASSERT_EQ(s.checksums.size(), 1u);
    uint32_t sum = 0;
    sumWords(image->bytes(), image->area2(), spec.size2, sum);
    EXPECT_EQ(s.checksums[0].area, 2);
    EXPECT_EQ(s.checksums[0].size, spec.size2);
    EXPECT_EQ(s.checksums[0].checksum, sum);
    EXPECT_EQ(framesOf(0x3000), 1u);
    EXPECT_GT(framesOf(0x3001), 0u);
    EXPECT_GT(framesOf(0x3002), 0u);
    EXPECT_TRUE(log->contains(", startDataTransfer.enter_lock"));
    EXPECT_TRUE(log->contains(", startDataTransfer.locking"));
    EXPECT_TRUE(log->contains(", startDataTransfer.exit_lock"));
    EXPECT_TRUE(log->contains("SLINDING_WINDOW_COUNT= 1"));
}

TEST_F(ChipUpdateControlTest, ProgressCountsThreeWritesTo99AndTheChecksumTo100) {
    ChipImageSpec small;
    small.size2 = 0x300;  // three blocks, none of them all 0xFF
    useImage(small);
    runUpdate();
    EXPECT_EQ(progress(), (std::vector<std::string>{"33", "66", "99", "100"}));
    // An erase or query task logs the first progress line only.
    EXPECT_TRUE(log->contains("notifyAppListenerProgress=1, totalTaskCount=1 RU9275_ERASE"));
    EXPECT_FALSE(log->contains("convertedProgress=100 RU9275_ERASE"));
    EXPECT_TRUE(log->contains("notifyAppListenerProgress=1, totalTaskCount=1 RU9275_QUERY_FOTA_INFO"));
}

TEST_F(ChipUpdateControlTest, FailuresEndTheUpdateWithTheirRecord) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::string()> message;
        bool erases;
    };
    const std::string missing = TempFile::missingPath();
    const std::vector<Case> cases = {
        {"missing image", [&] { SetDfuDeviceFilepathEx(kHandle, missing.c_str()); },
         [&] { return missing + " open fail."; }, false},
        {"bootloader image, A/B chip", [&] { useImage(ChipImageSpec(), true); },
         [] { return std::string("Device is  A/B Image DFU, but Bin file is Bootloader DFU."); }, false},
        {"planning stop", [&] { update->change([](sim::ChipUpdateSim::State& s) { s.activeArea = 3; }); },
         [] { return std::string("RU9275EraseTask(0x0100) working area error."); }, false},
        {"area to write of size 0", [&] { useImage(ChipImageSpec(), false, [](ChipImage& f) { f.put32(f.area2(), 0); }); },
         [] { return std::string("Bin file area out of range."); }, false},
        {"area 1 of size 0, area 2 empty", [&] { useImage(ChipImageSpec(), false, [](ChipImage& f) { f.put32(f.area1(), 0); }); },
         [] { return std::string("Bin file area out of range."); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useImage(ChipImageSpec());
        c.arrange();
        rec.clear();
        dev->clearRecords();
        StartDataTransferEx(kHandle);
        ASSERT_TRUE(waitRecord(10013, kStatusFail, c.message()));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(framesOf(0x3001) != 0, c.erases);
        EXPECT_EQ(framesOf(0x3002), 0u);
        EXPECT_EQ(framesOf(0x3003), 0u);
        EXPECT_EQ(countOf(10011, kStatusReboot), 0u);
        // Nothing verified: nothing to commit.
        ApplyNewFirmwareEx(kHandle, 50);
        ASSERT_TRUE(waitRecord(10013, kStatusFail, kNoVerifiedImage));
        EXPECT_EQ(framesOf(0x3004), 0u);
    }
}

TEST_F(ChipUpdateControlTest, CommitSwitchesToTheWrittenAreaOnlyAfterASuccess) {
    // Refused before any update.
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(waitRecord(10013, kStatusFail, kNoVerifiedImage));
    EXPECT_TRUE(log->contains("startCommitProcess, warning = no verified image to commit."));
    EXPECT_EQ(fotaControl->mIsDoingCommit.load(), 0);

    runUpdate();
    dev->clearRecords();
    ApplyNewFirmwareEx(kHandle, 100);
    EXPECT_TRUE(log->contains("startCommitProcess: batteryThrd=100"));
    ASSERT_TRUE(ctltest::eventually([&] { return framesOf(0x3004) == 1; }));
    EXPECT_EQ(sentFrames()[0], onChip({0x05, 0x5A, 0x03, 0x00, 0x04, 0x30, 0x02}));
    EXPECT_EQ(fotaControl->mIsDoingCommit.load(), 1);
    ASSERT_TRUE(waitIdle());
    // A second commit after the same success runs too.
    ApplyNewFirmwareEx(kHandle, 100);
    EXPECT_TRUE(ctltest::eventually([&] { return framesOf(0x3004) == 2; }));
    ASSERT_TRUE(waitIdle());
    // After the commit a cancel says so.
    StopDataTransferEx(kHandle);
    EXPECT_TRUE(log->contains("cancelFota: mIsDoingCommit = true"));

    // A failed update leaves nothing to commit.
    SetDfuDeviceFilepathEx(kHandle, TempFile::missingPath().c_str());
    StartDataTransferEx(kHandle);
    ASSERT_TRUE(waitRecord(10013, kStatusFail));
    ASSERT_TRUE(waitIdle());
    rec.clear();
    dev->clearRecords();
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(waitRecord(10013, kStatusFail, kNoVerifiedImage));
    EXPECT_EQ(framesOf(0x3004), 0u);
}

TEST_F(ChipUpdateControlTest, ACommitWhileWritingOrAfterACancelIsRefused) {
    // The chip leaves its first write unanswered: the writing cannot end before the commit.
    sim::ChipFault silent;
    silent.silent = true;
    chip->setFault(0x3002, silent);
    StartDataTransferEx(kHandle);
    ASSERT_TRUE(ctltest::eventually([&] { return framesOf(0x3002) >= 1; }));
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(waitRecord(10013, kStatusFail, kNoVerifiedImage));
    StopDataTransferEx(kHandle);
    chip->clearFault(0x3002);
    ASSERT_TRUE(waitIdle());
    rec.clear();
    ApplyNewFirmwareEx(kHandle, 50);
    ASSERT_TRUE(waitRecord(10013, kStatusFail, kNoVerifiedImage));
    EXPECT_EQ(framesOf(0x3004), 0u);
}

TEST_F(ChipUpdateControlTest, CancelDuringProgrammingStopsTheWritesAndAStartBeginsAgain) {
    StartDataTransferEx(kHandle);
    ASSERT_TRUE(ctltest::eventually([&] { return framesOf(0x3002) >= 2; }));
    size_t atCancel = 0;
    size_t records = 0;
    {
        // Held, so that no answer moves the writing on between the cancel and the counts.
        std::lock_guard<std::recursive_mutex> lock(fotaControl->taskMutex());
        StopDataTransferEx(kHandle);
        atCancel = dev->commands().size();
        records = rec.events().size();
        EXPECT_FALSE(fotaControl->getCurrentTask());
        EXPECT_EQ(fotaControl->queuedTaskCount(), 0u);
    }
    EXPECT_TRUE(log->contains("User Cancelled"));
    EXPECT_EQ(fotaControl->mIsUserCancel.load(), 1);
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(countOf(10011, kStatusReboot), 0u);

    // The next start's first frame goes out after whatever was on its way: between the cancel and
    // it, at most the one write the transmit thread had already taken, and no record.
    StartDataTransferEx(kHandle);
    size_t restart = 0;
    ASSERT_TRUE(ctltest::eventually([&] {
        const std::vector<sim::SimFrame> frames = dev->commands();
        for (size_t i = atCancel; i < frames.size(); ++i)
            if (frames[i].cmdId() == 0x3000) {
                restart = i;
                return true;
            }
        return false;
    }));
    EXPECT_LE(restart, atCancel + 1);
    for (size_t i = atCancel; i < restart; ++i) EXPECT_EQ(dev->commands()[i].cmdId(), 0x3002);
    EXPECT_EQ(sentFrames()[restart], onChip({0x05, 0x5A, 0x02, 0x00, 0x00, 0x30}));
    std::vector<Event> all = rec.events();
    const std::vector<Event> after = recordsOf(std::vector<Event>(all.begin() + static_cast<std::ptrdiff_t>(records), all.end()));
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0].message, "9275_startDataTransfer");
    EXPECT_EQ(fotaControl->mIsUserCancel.load(), 0);
    ASSERT_TRUE(waitRecord(10011, kStatusReboot, "APP_INTEGRITY_CHECK_SUCCESS"));
}

TEST_F(ChipUpdateControlTest, TheVersionQueryNamesTheRunningArea) {
    const Event r = run([&] { RequestDFUInfoEx(kHandle); });
    EXPECT_EQ(r.type, 30025);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, "1.0.3,KM-CAT-1");
}

TEST_F(ChipUpdateControlTest, CancelsAndStartsFromTheHostWhileAnswersArrive) {
    StartDataTransferEx(kHandle);
    ASSERT_TRUE(ctltest::eventually([&] { return framesOf(0x3002) >= 1; }));
    std::atomic<bool> go{false};
    std::thread host([&] {
        while (!go) std::this_thread::yield();
        StartDataTransferEx(kHandle);  // queued behind the running update
        StopDataTransferEx(kHandle);
    });
    go = true;
    StopDataTransferEx(kHandle);
    host.join();
    EXPECT_TRUE(waitIdle());
    // The control still runs a whole update afterwards.
    rec.clear();
    runUpdate();
}

class ChipUpdateTimeoutTest : public ChipUpdateControlTest {
protected:
    ChipUpdateTimeoutTest() : ChipUpdateControlTest(100.0) {}
};

TEST_F(ChipUpdateTimeoutTest, AnUnansweredEraseEndsTheUpdateAndLeavesTheDevicesRequestsAlone) {
    // The update serves no API record: its time-outs leave the device's waiting requests alone.
    EXPECT_FALSE(fotaControl->mTimeoutClearsApiRecords.load());
    EXPECT_TRUE(control->mTimeoutClearsApiRecords.load());
    sim::ChipFault silent;
    silent.silent = true;
    chip->setFault(0x3001, silent);
    StartDataTransferEx(kHandle);
    ASSERT_TRUE(ctltest::eventually([&] { return framesOf(0x3001) >= 1; }));
    // Keyboard/mouse requests made while the erase waits for its answer: one runs, one waits.
    KBGetReportRate(kHandle);
    KBGetReportRate(kHandle);
    // The result code the record names is the erase's last refusal: RESPONSE_TIMEOUT, or
    // ERROR_STATUS when a stray frame reached it (a second answer to a status query resent on a
    // loaded machine).
    const std::string erase = "RU9275_ERASE->ERASE_0x00002400(0x0100):";
    ASSERT_TRUE(rec.waitFor([&](const std::vector<Event>& ev) {
        for (const Event& e : ev)
            if (e.kind == Event::Api && e.type == -1 && e.status == kStatusTimeout &&
                (e.message == erase + "RESPONSE_TIMEOUT timeout" || e.message == erase + "ERROR_STATUS timeout"))
                return true;
        return false;
    }));
    EXPECT_TRUE(ctltest::eventually([&] { return countOf(30004, 0) == 2; }));
    EXPECT_GT(framesOf(0x3001), 1u);  // resent before the time-out
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(framesOf(0x3002), 0u);
    EXPECT_EQ(countOf(10011, kStatusReboot), 0u);
    chip->clearFault(0x3001);
}

}  // namespace
