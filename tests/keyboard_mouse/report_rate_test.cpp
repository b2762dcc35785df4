// The keyboard/mouse control and the common form of its tasks, on the report-rate read and
// write, through the device's request methods against the simulated chip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "keyboard_mouse/kbm_settings.h"
#include "tests/keyboard_mouse/kbm_fixture.h"

namespace {

using namespace kbmtest;

// The length field after 05 5A is little-endian and counts the command id and what follows it: 2
// for the bare id 0x3011 here, 4 for the write, which adds the rate as E8 03 (0x03E8 = 1000).
const Bytes kReadFrame = onChip({0x05, 0x5A, 0x02, 0x00, 0x11, 0x30});
const Bytes kWriteFrame = onChip({0x05, 0x5A, 0x04, 0x00, 0x10, 0x30, 0xE8, 0x03});

using KbmControlTest = KbmFixture;

struct ReadCase {
    const char* name;
    Bytes data;  // after the status byte
    double value1;
};

// The value is built as a little-endian 16-bit word. A single 07 reads as 0x0007 = 7, no bytes
// read as 0, and of 34 12 FF the third byte is ignored, which leaves 0x1234. The short answers
// still end with status 0.
TEST_F(KbmControlTest, ReportRateReadGivesTheChipsWordWithMissingBytesAsZero) {
    const std::vector<ReadCase> cases = {
        {"two bytes", {0xE8, 0x03}, 1000},
        {"one byte", {0x07}, 7},
        {"none", {}, 0},
        {"extra bytes", {0x34, 0x12, 0xFF}, 0x1234},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        chip->setData(0x3011, c.data);
        // Without this, sentFrames() would also return the frames of the cases before, and the
        // comparison with one single frame would fail.
        dev->clearRecords();
        const Event r = run([&] { device->getReportRate(); });
        EXPECT_EQ(r.type, 30004);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, 0);
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{kReadFrame});
    }
}

// No data is set on the chip here, so 1000 is its starting value. In the logged answer
// 055B0500113000E803 the length 5 covers the id 1130, the status 00 and the data E803. The task
// keeps just the data, without the status byte.
TEST_F(KbmControlTest, ReportRateReadLogsTheAnswerAndTheKeptBytes) {
    const Event r = run([&] { device->getReportRate(); });
    EXPECT_EQ(r.value1, 1000);
    EXPECT_TRUE(log->contains("RU9275GetReportRateTask()"));
    EXPECT_TRUE(log->contains("RU9275GetReportRateTask genTaskCmdList()5"));
    EXPECT_TRUE(log->contains("Vove9275GetReportRate respParser=055B0500113000E803"));
    EXPECT_TRUE(log->contains("RU9275GetReportRateTask getResult_hex_str=E803"));
    EXPECT_TRUE(log->contains(", step = DoGetReportRate-begin"));
    EXPECT_TRUE(log->contains(", step = DoGetReportRate-end"));
    // The records in order: the task's start, then its result.
    const std::vector<Event> all = records();
    // An ASSERT, because the lines below index the records and must not run on a shorter list.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, 10001);
    EXPECT_EQ(all[0].message, "start task RU9275GetReportRateTask(0x0100)");
    EXPECT_EQ(all[1].type, 30004);
}

struct WriteCase {
    // The status byte the simulated chip puts in its indication, unlike the field below, which is
    // the status the host's record should carry.
    int chipStatus;
    int status;
    const char* message;
};

// A refused write still ends as a 30003 record, not as a -1 time-out, and goes out once. Statuses
// 4 and 10 have messages of their own, while 2 and 0xFF share one. The space that ends the message
// for 4 is part of the text compared.
TEST_F(KbmControlTest, ReportRateWriteReadsTheIndicationsStatusItself) {
    const std::vector<WriteCase> cases = {
        {0, 0, ""},
        {4, kStatusFail, "Device is disconnect ,set Report Rate Fail: 1000 "},
        {10, kStatusFail, "Not Support Set Report Rate : 1000"},
        {2, kStatusFail, "Not Support Report Rate : 1000"},
        {0xFF, kStatusFail, "Not Support Report Rate : 1000"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.chipStatus);
        sim::ChipFault status;
        status.status = c.chipStatus;
        chip->setFault(0x3010, status);
        dev->clearRecords();
        const Event r = run([&] { device->setReportRate(1000); });
        EXPECT_EQ(r.type, 30003);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.value1, 0);
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{kWriteFrame});
        // The simulated chip notes the payload even when it answers with a failure status, so this
        // holds for all the cases.
        EXPECT_EQ(chip->written(0x3010), (Bytes{0xE8, 0x03}));
    }
    // The log is not cleared inside the loop, so these lines can come from different cases. The
    // two answers that end in status 00 belong to the first one.
    EXPECT_TRUE(log->contains("tag = DazaruRU9275Control(0x0100), input = Report Rate: 1000"));
    EXPECT_TRUE(log->contains("Vove9275SetReportRate() rate:1000"));
    EXPECT_TRUE(log->contains("RU9275SetReportRateTask genTaskCmdList()4"));
    EXPECT_TRUE(log->contains("VoveMouseSetReportRate respParser=055D0300103000"));
    EXPECT_TRUE(log->contains("RU9275SetReportRateTask getResult_hex_str=055D0300103000"));
}

// The 1000 ms belongs to the one timer the write starts. The control's stored interval still reads
// 2000 afterwards, and the read that follows starts its timer with that value.
TEST_F(KbmControlTest, ResponseTimerTicksFasterOnlyForATimerTheWriteHandlerStarts) {
    run([&] { device->setReportRate(500); });
    EXPECT_EQ(log->count(", step = Rsp Timer started with timeout(ms): 1000"), 1u);
    EXPECT_EQ(control->mRspTimerInterval.load(), 2000u);
    log->clear();
    // The write's timer stopped with its answer; the read starts one of its own.
    run([&] { device->getReportRate(); });
    EXPECT_EQ(log->count(", step = Rsp Timer started with timeout(ms): 2000"), 1u);
    EXPECT_EQ(log->count(", step = Rsp Timer started with timeout(ms): 1000"), 0u);
}

// The unserved record and a normal read are queued together before anything is waited for. The
// second result therefore proves that the failed record did not block the queue behind it.
TEST_F(KbmControlTest, RecordsNoControlServesEndUnservedAndTheNextRuns) {
    for (int id : {136, 137, 138, 139, 151}) {
        SCOPED_TRACE(id);
        auto record = std::make_shared<BaseApiScheduleData>();
        record->lockerKey = control->mControlKey;
        record->apiInfo.apiId = id;
        record->apiInfo.handle = kHandle;
        rec.clear();
        device->addApi(record);
        device->getReportRate();
        ASSERT_TRUE(waitResults(2));
        const std::vector<Event> r = results();
        EXPECT_EQ(r[0].type, -1);
        EXPECT_EQ(r[0].status, kStatusFail);
        EXPECT_EQ(r[0].message, "API (" + apiName(id) + ") : ret == false");
        EXPECT_EQ(r[1].type, 30004);
    }
    // The control itself answers false for an id without a row, and makes no record.
    rec.clear();
    ApiInfo info;
    info.apiId = 151;
    info.handle = kHandle;
    EXPECT_FALSE(control->runApiRecord(info));
    EXPECT_TRUE(log->contains("tag = DazaruRU9275Control(0x0100), warning = unknown Api"));
    EXPECT_TRUE(rec.events().empty());
}

// The task is used on its own here, without being queued. Both calls file under the same key, so
// the result comes from 10 00 = 0x10 and the later 20 00 has no effect.
TEST_F(KbmControlTest, TheFirstAnswerFiledUnderTheTaskNameStays) {
    RU9275GetReportRateTask task(kHandle);
    auto first = std::make_shared<VoveBaseResult>();
    first->mData = {0x10, 0x00};
    auto second = std::make_shared<VoveBaseResult>();
    second->mData = {0x20, 0x00};
    task.setResults(task.mName, {first});
    task.setResults(task.mName, {second});
    EXPECT_EQ(task.getResult()->value1, 0x10);
    EXPECT_EQ(task.mName, "RU9275GetReportRateTask(0x0100)");
    EXPECT_EQ(task.mTaskType, 127);
}

// ---- the time-out road, on a faster clock ----

class KbmTimeoutTest : public KbmFixture {
protected:
    KbmTimeoutTest() : KbmFixture(50.0) {}

    // Library milliseconds from the first send to each resend notice.
    std::vector<int64_t> resendGaps() const {
        std::vector<int64_t> ticks;
        for (const Event& e : rec.events()) {
            // Takes the notice of the first send and the resend notices (10002). Neighbours are
            // then subtracted, so one send with three resends gives four ticks and three gaps.
            if (isCommandNotice(e) || (e.kind == Event::Api && e.type == 10002)) ticks.push_back(e.ticks);
        }
        std::vector<int64_t> gaps;
        for (size_t i = 1; i < ticks.size(); ++i) gaps.push_back((ticks[i] - ticks[i - 1]) / platform::kTicksPerMs);
        return gaps;
    }
};

// A status 3 counts as no valid answer, so the read is sent again until its retries are used up.
// The write queued behind it must leave neither a result nor a frame.
TEST_F(KbmTimeoutTest, ARefusedReadIsResentThenTimesOutAndDropsTheQueuedRecords) {
    sim::ChipFault refused;
    refused.status = 3;
    chip->setFault(0x3011, refused);
    device->getReportRate();
    device->setReportRate(1000);  // queued behind it, dropped by the time-out
    ASSERT_TRUE(waitResults(1));
    // Waiting for the control to go idle comes before the results are read. Otherwise a write that
    // did run would show up too late for the size check to see it.
    ASSERT_TRUE(ctltest::eventually([&] { return idle(); }));
    const std::vector<Event> r = results();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, -1);
    EXPECT_EQ(r[0].status, kStatusTimeout);
    EXPECT_EQ(r[0].message, "RU9275_GET_REPORTRATE->RU9275GetReportRateTask(0x0100):ERROR_STATUS timeout");
    size_t resends = 0;
    for (const Event& e : records()) {
        if (e.type != 10002) continue;
        ++resends;
        EXPECT_EQ(e.status, kStatusNotify);
        EXPECT_EQ(e.message, "doTimeoutRetry() find a timeout cmd: RU9275GetReportRateTask(0x0100)");
    }
    EXPECT_EQ(resends, 3u);
    for (int64_t gap : resendGaps()) EXPECT_GE(gap, 2000);
    // One send and three resends, all of them the read frame, which also shows that the dropped
    // write never reached the chip.
    EXPECT_EQ(sentFrames(), std::vector<Bytes>(4, kReadFrame));
}

struct WriteTimingCase {
    uint8_t target;
    uint8_t channel;
    size_t resends;
    int64_t timeoutMs;
};

// The target sets the channel byte, the number of resends and the waiting time. Target 12 gives 1
// + 3 = 4 frames at least 3000 ms apart, target 0 gives 1 + 5 = 6 frames at least 1000 ms apart.
TEST_F(KbmTimeoutTest, AnUnansweredWriteWaitsAndRetriesAsItsTargetSays) {
    const std::vector<WriteTimingCase> cases = {
        {12, 0x90, 3, 3000},
        {0, 0x00, 5, 1000},  // route 0: the agent, which has no such command
    };
    for (const WriteTimingCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target));
        sim::ChipFault silent;
        silent.silent = true;
        chip->setFault(0x3010, silent);
        device->mTarget = c.target;
        rec.clear();
        dev->clearRecords();
        device->setReportRate(1000);
        ASSERT_TRUE(waitResults(1, 30000));
        const std::vector<Event> r = results();
        EXPECT_EQ(r[0].status, kStatusTimeout);
        EXPECT_EQ(r[0].message, "RU9275_SET_REPORTRATE->RU9275SetReportRateTask(0x0100):RESPONSE_TIMEOUT timeout");
        const std::vector<Bytes> frames = sentFrames();
        ASSERT_EQ(frames.size(), c.resends + 1);
        Bytes expected = kWriteFrame;
        // The first byte is the channel, and it is the one byte of the frame that differs between
        // the two targets.
        expected[0] = c.channel;
        for (const Bytes& f : frames) EXPECT_EQ(f, expected);
        const std::vector<int64_t> gaps = resendGaps();
        EXPECT_EQ(gaps.size(), c.resends);
        // Just a lower bound: a resend may come later than its time-out, but not before it.
        for (int64_t gap : gaps) EXPECT_GE(gap, c.timeoutMs);
    }
}

// The answer arrives with type 0x5B where the write expects 0x5D. It never reaches the write's
// parser, as the missing log line shows. The command is sent four times and ends with
// ERROR_STATUS, not with the RESPONSE_TIMEOUT of a chip that stays silent.
TEST_F(KbmTimeoutTest, AWriteAnsweredWithAResponseWhereAnIndicationIsDueIsNotTaken) {
    sim::ChipFault response;
    response.type = 0x5B;
    chip->setFault(0x3010, response);
    const Event r = run([&] { device->setReportRate(1000); });
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "RU9275_SET_REPORTRATE->RU9275SetReportRateTask(0x0100):ERROR_STATUS timeout");
    EXPECT_EQ(sentFrames().size(), 4u);
    EXPECT_FALSE(log->contains("VoveMouseSetReportRate respParser="));
}

}  // namespace
