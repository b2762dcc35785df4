// The chip's status, version and update-information queries, its checksum and area switch,
// the USB MCU, test-mode and reconnect commands, and the per-handle chip-update record.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/fota_data.h"
#include "keyboard_mouse/fota/chip_commit.h"
#include "keyboard_mouse/fota/chip_status.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"
#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "tests/keyboard_mouse/kbm_fixture.h"
#include "tests/sim/kbm_chip_update_sim.h"

namespace {

using namespace kbmtest;

// Takes the characters without a closing zero, so a text that fills its field exactly can be built
// too.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Behind the byte that onChip puts in front, the frame holds 05 5A, a little-endian length that
// counts what follows it (2), and the little-endian command 0x3000.
const Bytes kStatusFrame = onChip({0x05, 0x5A, 0x02, 0x00, 0x00, 0x30});

// The record belongs to the process and outlives a test, so whatever one test writes into it is
// still there for the next unless it is reset.
std::shared_ptr<RU9275FotaData> chipRecord() { return RU9275FotaDataMap::getInstance().getRU9275FotaData(kHandle); }

// Puts a simulated update side on the fixture's chip and gives the tests the control that
// chip-update tasks are queued on. The clock factor is passed on to KbmFixture.
class ChipStatusTest : public KbmFixture {
protected:
    explicit ChipStatusTest(double clockFactor = 1.0) : KbmFixture(clockFactor) {}
    void SetUp() override {
        // Must come first: the lines below use the chip and the device that the fixture sets up.
        KbmFixture::SetUp();
        update = std::make_unique<sim::ChipUpdateSim>(*chip);
        // The two areas differ in every field, so a value read from the wrong area or offset shows
        // up in the checks.
        update->change([](sim::ChipUpdateSim::State& s) {
            s.activeArea = 1;
            s.area1 = {0x11, 0x00010000, 0x0A0B0C0D, text("1.0.3"), text("KM-CAT-1")};
            s.area2 = {0x22, 0x00050000, 0x12345678, text("2.0.0"), text("KM-CAT-2")};
        });
        // Clears what an earlier test left in the shared record; the tests that expect an
        // unchanged record rely on this.
        chipRecord()->setStatus({});
        fotaControl = device->getRU9275FotaControl();
        fotaControl->mUpdateResultCallback = nullptr;
    }
    void TearDown() override {
        // The test's own reference to the control goes before the fixture takes the device down.
        fotaControl.reset();
        // The library's threads end in the fixture's tear-down; the chip's update side goes after.
        KbmFixture::TearDown();
        update.reset();
    }
    // Queues the task on the chip-update control, reporting its record.
    template <class Task>
    std::shared_ptr<Task> queueOnUpdateControl(std::shared_ptr<Task> task, bool report = true) {
        // Set before addTask, since the task may start running as soon as it is queued.
        task->mIsReportResult = report;
        fotaControl->addTask(task);
        return task;
    }
    std::unique_ptr<sim::ChipUpdateSim> update;
    std::shared_ptr<DazaruRU9275FotaControl> fotaControl;
};

TEST_F(ChipStatusTest, TheStatusAnswerFillsTheRecordAndTheVersionNamesTheRunningArea) {
    const Event r = run([&] { queue(ApiId::RU9275_GET_FW_VERSION); });
    // The comparison covers the whole list: the version request sends the status query and nothing
    // else, and its message is put together from the status answer.
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{kStatusFrame});
    EXPECT_EQ(r.type, 30025);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, "1.0.3,KM-CAT-1");
    // A copy of the record's status, so the checks below all look at the same state.
    const RU9275ChipStatus s = chipRecord()->status();
    EXPECT_EQ(s.code_area, 1);
    EXPECT_EQ(s.area1_status, 0x11);
    EXPECT_EQ(s.area1_start_address, 0x00010000u);
    EXPECT_EQ(s.area1_checksum, 0x0A0B0C0Du);
    EXPECT_EQ(s.area1_version, "1.0.3");
    EXPECT_EQ(s.area1_product_category, "KM-CAT-1");
    EXPECT_EQ(s.area2_status, 0x22);
    EXPECT_EQ(s.area2_start_address, 0x00050000u);
    EXPECT_EQ(s.area2_checksum, 0x12345678u);
    EXPECT_EQ(s.area2_version, "2.0.0");
    EXPECT_EQ(s.area2_product_category, "KM-CAT-2");
    for (const char* line : {"tag = DazaruRU9275Control(0x0100), step = DoGetFwVersion", "Vove9275GetStatus()",
                             "RU9275GetVersionTask CmdRecipient=12", "Vove9275GetStatus code_area=1",
                             "Vove9275GetStatus after_copy=1.0.3", "Vove9275GetStatus area1_start_address=0x10000",
                             "Vove9275GetStatus area2_checksum=0x12345678",
                             "Vove9275GetStatus area2_product_category=KM-CAT-2"})
        EXPECT_TRUE(log->contains(line)) << line;
    EXPECT_FALSE(log->contains("DoGetFwVersion-begin"));
}

// One change to the simulated chip and the message the version request must then give.
struct VersionCase {
    const char* name;
    std::function<void(sim::ChipUpdateSim::State&)> change;
    const char* message;
};

// Area 2 is named when the active area is 2 and area 1 does not start with the bootloader mark; in
// the other cases here area 1 is named. The texts have fixed fields of 16 and 32 bytes: a full
// field has no closing zero and must be read to its end, and a zero in front gives an empty text.
TEST_F(ChipStatusTest, TheVersionAreaRuleAndTheTextFields) {
    const std::vector<VersionCase> cases = {
        {"area 2 runs", [](sim::ChipUpdateSim::State& s) { s.activeArea = 2; }, "2.0.0,KM-CAT-2"},
        {"bootloader with area 2 set",
         [](sim::ChipUpdateSim::State& s) {
             s.activeArea = 2;
             s.area1.start = kBootloaderMark;
         },
         "1.0.3,KM-CAT-1"},
        {"area 3 is area 1", [](sim::ChipUpdateSim::State& s) { s.activeArea = 3; }, "1.0.3,KM-CAT-1"},
        {"16-byte version", [](sim::ChipUpdateSim::State& s) { s.area1.version = text("ABCDEFGHIJKLMNOP"); },
         "ABCDEFGHIJKLMNOP,KM-CAT-1"},
        {"version starting with zero", [](sim::ChipUpdateSim::State& s) { s.area1.version = {0, '9'}; }, ",KM-CAT-1"},
        {"32-byte category",
         [](sim::ChipUpdateSim::State& s) { s.area1.category = text("0123456789abcdefghijklmnopqrstuv"); },
         "1.0.3,0123456789abcdefghijklmnopqrstuv"},
        {"130-byte answer", [](sim::ChipUpdateSim::State& s) { s.statusAnswerSize = 130; }, "1.0.3,KM-CAT-1"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change different fields, so the whole state is saved and put back. The check
        // in between is an EXPECT, which lets the restore run even when a case fails.
        sim::ChipUpdateSim::State saved = update->state();
        update->change(c.change);
        const Event r = run([&] { queue(ApiId::RU9275_GET_FW_VERSION); });
        EXPECT_EQ(r.message, c.message);
        update->change([&](sim::ChipUpdateSim::State& s) { s = saved; });
    }
    // Checksums at 13-16 and 70-73.
    update->change([](sim::ChipUpdateSim::State& s) { s.area1.checksum = 0x12345678; });
    // Four different bytes reveal a wrong byte order or offset. One area takes 1 + 4 + 4 + 16 + 32
    // = 57 bytes, which is why the second checksum lies at 13 + 57 = 70.
    run([&] { queue(ApiId::RU9275_GET_FW_VERSION); });
    EXPECT_EQ(chipRecord()->status().area1_checksum, 0x12345678u);
}

TEST_F(ChipStatusTest, StatusRequestEndsItsRecordWithoutOne) {
    queue(ApiId::RU9275_GET_STATUS);
    // The status request gives no record to wait for, so a report-rate query is queued behind it.
    // Its record, type 30004, shows that the status request is over: two frames went out but one
    // record came.
    device->getReportRate();
    ASSERT_TRUE(waitResults(1));
    const std::vector<Event> r = results();
    // ASSERT and not EXPECT, because the next line reads the first element; the frame count below
    // is guarded the same way.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 30004);
    const std::vector<Bytes> frames = sentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], kStatusFrame);
    EXPECT_EQ(chipRecord()->status().area1_version, "1.0.3");
    EXPECT_TRUE(log->contains("RU9275GetStatusTask()11"));
    EXPECT_TRUE(log->contains("RU9275GetStatusTask genTaskCmdList()22"));
    // The length 76 00 is 118: 2 command bytes, the status, the area number and two areas of 57
    // bytes. With the 4 bytes up to and including the length the answer has 122 bytes.
    EXPECT_TRUE(log->contains("RU9275GetStatus getResult_hex_str=055B7600003000"));
    EXPECT_TRUE(log->contains("tag = DazaruRU9275Control(0x0100), step = DoGetStatus"));
}

TEST_F(ChipStatusTest, UpdateInformationQueryReadsTheStatusOnly) {
    auto task = std::make_shared<RU9275QueryFotaInfoTask>(kHandle);
    int completions = 0;
    // Captures a local by reference, which holds because run waits for the task's record before
    // the test goes on.
    task->mCompletion = [&] { ++completions; };
    const Event r = run([&] { queueOnUpdateControl(task); });
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{kStatusFrame});
    EXPECT_TRUE(log->contains("GetStatus getResult_hex_str=055B76"));
    EXPECT_EQ(chipRecord()->status().area2_version, "2.0.0");
    // Asking for the result a second time must give the same type without calling mCompletion
    // again, which the next line checks.
    EXPECT_EQ(task->getResult()->type, -1);
    EXPECT_EQ(completions, 1);  // called once

    // With the update start: the status first, then the start, answered by an indication.
    dev->clearRecords();
    auto withStart = std::make_shared<RU9275QueryFotaInfoTask>(kHandle);
    // Set before the task is queued, as it decides whether the start command follows the status
    // query.
    withStart->mSendFotaStart = 1;
    const Event s = run([&] { queueOnUpdateControl(withStart); });
    EXPECT_EQ(s.type, -1);
    EXPECT_EQ(s.status, 0);
    // The start frame has the length 4: two bytes for command 0x1C08 and the payload 01 01. The
    // order of the list also proves that the status goes first.
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{kStatusFrame, onChip({0x05, 0x5A, 0x04, 0x00, 0x08, 0x1C, 0x01, 0x01})}));
    EXPECT_EQ(update->state().fotaStarts, std::vector<Bytes>{(Bytes{0x01, 0x01})});
}

TEST_F(ChipStatusTest, ChecksumAndAreaSwitchSendTheRecordsTargetValues) {
    std::shared_ptr<RU9275FotaData> data = chipRecord();
    // Neither task gets these values as arguments; both read them from the handle's record, so
    // they must be set before the task is queued.
    data->target_code_area = 2;
    data->target_bin_size = 0x0001F000;
    data->target_bin_checksum = 0x12345678;
    auto checksum = std::make_shared<RU9275WriteBinCheckSumTask>(kHandle);
    int checksumDone = 0;
    checksum->mCompletion = [&] { ++checksumDone; };
    Event r = run([&] { queueOnUpdateControl(checksum); });
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(checksumDone, 1);
    // The length 0B is 11: 2 command bytes, 1 for the area, 4 for the size and 4 for the checksum.
    // Numbers go out low byte first, so 0x0001F000 becomes 00 F0 01 00.
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{onChip(
                                {0x05, 0x5A, 0x0B, 0x00, 0x03, 0x30, 0x02, 0x00, 0xF0, 0x01, 0x00, 0x78, 0x56, 0x34, 0x12})});
    for (const char* line : {"RU9275WriteBinCheckSumTask target_code_area=2",
                             "RU9275WriteBinCheckSumTask target_bin_size=0x1f000",
                             "RU9275WriteBinCheckSumTask target_bin_checksum=0x12345678",
                             "Vove9275WriteBinCheckSum respParser=0x055B0300033000"})
        EXPECT_TRUE(log->contains(line)) << line;
    ASSERT_EQ(update->state().checksums.size(), 1u);
    EXPECT_EQ(update->state().checksums[0].size, 0x0001F000u);

    data->target_code_area = 0x102;  // only the low byte goes out
    dev->clearRecords();
    run([&] { queueOnUpdateControl(std::make_shared<RU9275WriteBinCheckSumTask>(kHandle)); });
    // Index 7 is the area byte: one byte from onChip, then 05 5A, two length bytes and two command
    // bytes. 0x102 is cut to 0x02.
    EXPECT_EQ(sentFrames()[0][7], 0x02);

    // Follows the value 0x102 of the step before; the area switch reads the same field and must
    // send 01.
    data->target_code_area = 1;
    dev->clearRecords();
    auto areaSwitch = std::make_shared<RU9275ChangeActiveCodeArea>(kHandle);
    int switched = 0;
    areaSwitch->mCompletion = [&] { ++switched; };
    r = run([&] { queueOnUpdateControl(areaSwitch); });
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{onChip({0x05, 0x5A, 0x03, 0x00, 0x04, 0x30, 0x01})});
    EXPECT_TRUE(log->contains("RU9275ChangeActiveCodeArea target_code_area=1"));
    EXPECT_EQ(update->state().switches, std::vector<uint8_t>{1});
}

TEST_F(ChipStatusTest, TheReadyQuerySetsTheFlagWhenAnswered) {
    std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(kHandle);
    // This record is kept per handle as well, so the flag is put to 0 first; otherwise a 1 left by
    // an earlier test would pass for the answer.
    fota->IsCIS2BLEReady = 0;
    auto ready = std::make_shared<RU9275FotaQueryReadyTask>(kHandle);
    // The task's name lacks the RU9275 of its class. The time-out message in the refused-answers
    // test contains this same name.
    EXPECT_EQ(ready->mName, "FotaQueryReadyTask(0x0100)");
    const Event r = run([&] { queueOnUpdateControl(ready); });
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fota->IsCIS2BLEReady.load(), 1);
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{onChip({0x05, 0x5A, 0x02, 0x00, 0x1D, 0x1C})});
    EXPECT_TRUE(log->contains("RU9275FotaQueryReadyTask getResults()"));
    EXPECT_TRUE(log->contains("Vove9275FotaQueryReady respParser=055B03001D1C00"));
}

// One command with its expected frame, record type and message.
struct CommandCase {
    const char* name;
    ApiId id;
    Bytes answer;  // what the USB MCU answers after its id (version cases only)
    Bytes frame;
    int type;
    const char* message;
};

// The version text ends at the first zero or, without one, at the end of the answer: 1.2 and a
// zero give "1.2", while four characters give "1.23". The USB MCU frames are written out with a
// leading 00; the last two go through onChip.
TEST_F(ChipStatusTest, UsbMcuTestModeAndReconnectCommands) {
    const std::vector<CommandCase> cases = {
        {"version with a zero", ApiId::RU9275_GET_USB_MCU_VERSION, {'1', '.', '2', 0},
         {0x00, 0x05, 0x5A, 0x02, 0x00, 0x1A, 0x30}, 30023, "1.2"},
        {"version without a zero", ApiId::RU9275_GET_USB_MCU_VERSION, {'1', '.', '2', '3'},
         {0x00, 0x05, 0x5A, 0x02, 0x00, 0x1A, 0x30}, 30023, "1.23"},
        {"empty version", ApiId::RU9275_GET_USB_MCU_VERSION, {0}, {0x00, 0x05, 0x5A, 0x02, 0x00, 0x1A, 0x30}, 30023,
         ""},
        {"IAP mode", ApiId::RU9275_SET_USB_MCU_IAP_MODE, {}, {0x00, 0x05, 0x5A, 0x02, 0x00, 0x1B, 0x30}, 30024, ""},
        {"test mode", ApiId::RU9275_ENTER_DTM, {}, onChip({0x05, 0x5A, 0x03, 0x00, 0xDB, 0x30, 0x01}), 30045, ""},
        {"reconnect", ApiId::RE_CONNECT_REMOTE_DEVICE, {}, onChip({0x05, 0x5A, 0x02, 0x00, 0x69, 0x30}), 15002, ""},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty answer in the table means the simulator's setting stays as it is. The "empty
        // version" case therefore uses a single zero byte, which is not the same as no bytes.
        if (!c.answer.empty()) update->change([&](sim::ChipUpdateSim::State& s) { s.usbMcuAnswer = c.answer; });
        // Drops the frames of the case before, since the next check compares the complete list.
        dev->clearRecords();
        const Event r = run([&] { queue(c.id); });
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{c.frame});
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.message, c.message);
    }
    EXPECT_TRUE(log->contains("RU9275GetUsbMcuVersionTask GET_USB_MCU_VERSION=1.23"));
    EXPECT_TRUE(log->contains("Vove9275EnterDTM respParser=0x055B0300DB3000"));
}

// Runs the same set-up with clock factor 100 in place of 1, for tests whose commands run into
// time-outs.
class ChipStatusTimeoutTest : public ChipStatusTest {
protected:
    ChipStatusTimeoutTest() : ChipStatusTest(100.0) {}
};

TEST_F(ChipStatusTimeoutTest, ShortStatusAnswersAreRefusedAndChangeNothing) {
    // One byte short of the 122 that a full status answer needs, so this is the nearest length
    // that must be refused.
    update->change([](sim::ChipUpdateSim::State& s) { s.statusAnswerSize = 121; });
    const Event r = run([&] { queue(ApiId::RU9275_GET_FW_VERSION); });
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, kStatusTimeout);
    // A status answer that is too short counts as no answer, hence RESPONSE_TIMEOUT; an answer
    // with a refusing status gives ERROR_STATUS instead.
    EXPECT_EQ(r.message, "RU9275_GET_VERSION->Vove9275GetStatus(0x0100):RESPONSE_TIMEOUT timeout");
    // The first send and three resends.
    EXPECT_EQ(sentFrames(), std::vector<Bytes>(4, kStatusFrame));
    bool warned = false;
    // Looks for the warning text and also demands level 0; the same text at another level leaves
    // warned false.
    for (const auto& [level, line] : log->lines())
        if (line == "Vove9275GetStatus ERROR payload not enough") warned = level == 0;
    EXPECT_TRUE(warned);
    // SetUp cleared the status, so empty values show that the short answer was not copied even in
    // part.
    EXPECT_EQ(chipRecord()->status().area1_version, "");
    EXPECT_EQ(chipRecord()->status().code_area, 0);
}

TEST_F(ChipStatusTimeoutTest, RefusedAndMissingAnswersOfTheChipCommands) {
    // A checksum the chip refuses: resends, the common record, and no completion.
    sim::ChipFault refused;
    refused.status = 1;
    // The fault is tied to the command number, 0x3003 for the checksum, so other commands are
    // still answered as usual.
    chip->setFault(0x3003, refused);
    auto checksum = std::make_shared<RU9275WriteBinCheckSumTask>(kHandle);
    int completions = 0;
    checksum->mCompletion = [&] { ++completions; };
    Event r = run([&] { queueOnUpdateControl(checksum); });
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "RU9275_WRITE_CHECKSUM->RU9275WriteBinCheckSumTask(0x0100):ERROR_STATUS timeout");
    // The completion belongs to success alone; a caller that waits for it must also watch for the
    // time-out record.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(sentFrames().size(), 4u);

    // A ready query nobody answers is not resent; the flag stays.
    std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(kHandle);
    fota->IsCIS2BLEReady = 0;
    update->change([](sim::ChipUpdateSim::State& s) { s.ready = false; });
    dev->clearRecords();
    r = run([&] { queueOnUpdateControl(std::make_shared<RU9275FotaQueryReadyTask>(kHandle)); });
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "FOTA_QUERY_READY->FotaQueryReadyTask(0x0100):RESPONSE_TIMEOUT timeout");
    // One frame, against four for the refused checksum: this query gets no resends.
    EXPECT_EQ(sentFrames().size(), 1u);
    EXPECT_EQ(fota->IsCIS2BLEReady.load(), 0);

    // Test mode answered with status 2: resends, the time-out record, no 30045.
    sim::ChipFault two;
    two.status = 2;
    chip->setFault(0x30DB, two);
    // Removes the earlier records so that the count below covers this command alone. Exactly one
    // record, the time-out, means that no 30045 came beside it.
    rec.clear();
    r = run([&] { queue(ApiId::RU9275_ENTER_DTM); });
    EXPECT_EQ(r.message, "KBMOUSE_ENTER_DTM->RU9275EnterDTMTask(0x0100):ERROR_STATUS timeout");
    EXPECT_EQ(results().size(), 1u);

    // A USB MCU answer of the header alone is too short.
    update->change([](sim::ChipUpdateSim::State& s) { s.usbMcuAnswer = {}; });
    // Unlike the answer of a single zero byte, which gives an empty version, an answer without any
    // byte after the header fails, and with ERROR_STATUS.
    r = run([&] { queue(ApiId::RU9275_GET_USB_MCU_VERSION); });
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "RU9275_GET_USB_MCU_VERSION->RU9275GetUsbMcuVersionTask(0x0100):ERROR_STATUS timeout");
}

TEST(RU9275FotaDataMapTest, OneRecordPerHandleForTheProcess) {
    RU9275FotaDataMap& map = RU9275FotaDataMap::getInstance();
    // 0xFFFF is not accepted as a handle: the map returns null and no record.
    EXPECT_EQ(map.getRU9275FotaData(0xFFFF), nullptr);
    // A handle apart from kHandle, so the values checked below are those of a new record and not
    // leftovers of the tests above.
    std::shared_ptr<RU9275FotaData> a = map.getRU9275FotaData(0x0777);
    const RU9275ChipStatus fresh = a->status();
    EXPECT_EQ(fresh.code_area, 0);
    EXPECT_EQ(fresh.area1_start_address, 0u);
    EXPECT_EQ(fresh.area2_version, "");
    EXPECT_EQ(a->target_code_area.load(), 0);
    a->setBinFilePath("chip.bin");
    // Asking again for 0x0777 finds the path just set, so the map returns the same record and not
    // a fresh one; 0x0778 gets its own.
    EXPECT_EQ(map.getRU9275FotaData(0x0777)->binFilePath(), "chip.bin");
    EXPECT_NE(map.getRU9275FotaData(0x0778), a);

    // Threads asking for a new handle at once get one record.
    std::vector<std::shared_ptr<RU9275FotaData>> got(8);
    // Holds the threads back until all eight exist, so that their first requests for handle 0x0799
    // fall as close together as possible.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            // Each thread writes its own element, so the vector needs no lock. The index is
            // captured by value because the loop goes on changing it.
            got[i] = map.getRU9275FotaData(0x0799);
        });
    go = true;
    // All threads must have ended before got is read.
    for (auto& t : threads) t.join();
    for (const auto& r : got) EXPECT_EQ(r, got[0]);
}

}  // namespace
