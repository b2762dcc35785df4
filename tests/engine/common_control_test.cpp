// The common control end to end: real host, HID transport and link against the simulated device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "api/base_device.h"
#include "engine/name_tables.h"
#include "tests/engine/control_test_support.h"

namespace ctltest {
namespace {

// Status carried by start records, device indications and link errors. It ends no API record: the
// sweep over statuses 0 to 9 further down expects neither a Complete nor a Clear for it.
constexpr int kNotify = 9;

// Keeps arrival order, so a whole run can be compared as one list. Filtering by kind matters
// because a result goes to both callbacks, and unfiltered messages would appear twice.
std::vector<std::string> messagesOf(const std::vector<Event>& ev, Event::Kind kind) {
    std::vector<std::string> out;
    for (const auto& e : ev)
        if (e.kind == kind) out.push_back(e.message);
    return out;
}

// Answers are handled on the receive thread, so the tests wait with waitCommands, waitForCount or
// eventually before they read the recorder or the control.
class CommonControlTest : public ControlSimFixture {};

// The window size stays at its default here, and the loop shows that this default is one. Packet k
// has the id 0x1001 + k and the name Cmd<k>, which ties the device's view to the window's.
TEST_F(CommonControlTest, WindowOfOneSendsStrictlyInTurnAndReportsEveryStartToBothCallbacks) {
    auto task = std::make_shared<TestTask>(kHandle, "TaskA", makePackets(kHandle, 0x1001, 3));
    runInRecord(77, task);

    for (size_t k = 1; k <= 3; ++k) {
        // The device must hold the k-th command before an answer can be built from commands()[k -
        // 1].
        ASSERT_TRUE(waitCommands(k));
        // Only the command in flight is in the window; the rest wait in the queue.
        EXPECT_EQ(windowNames(), std::vector<std::string>{"Cmd" + std::to_string(k - 1)});
        // Three packets in all: after the first send two still wait, after the third none.
        EXPECT_EQ(control->waitingCommandCount(), 3 - k);
        EXPECT_EQ(dev->commands().size(), k);
        EXPECT_EQ(dev->commands()[k - 1].cmdId(), 0x1000 + k);
        dev->answer(dev->commands()[k - 1], 0, {});
    }
    // The Complete event comes last, so a snapshot taken after it holds the whole run.
    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
    ASSERT_TRUE(eventually([&] { return idle(); }));

    const std::vector<Event> ev = rec.events();
    // Every record reaches the update-result callback first, then the API-result callback.
    const std::vector<std::string> expected = {"start task TaskA", "start command Cmd0", "start command Cmd1",
                                               "start command Cmd2", "TaskA done"};
    EXPECT_EQ(messagesOf(ev, Event::Update), expected);
    EXPECT_EQ(messagesOf(ev, Event::Api), expected);
    // Five messages seen by two callbacks make ten events, and the single Complete makes eleven.
    ASSERT_EQ(ev.size(), 2 * expected.size() + 1);
    // Walks the pairs (0,1) to (8,9). The bound leaves out the last event, the Complete, which has
    // no partner.
    for (size_t i = 0; i + 1 < ev.size(); i += 2) {
        EXPECT_EQ(ev[i].kind, Event::Update) << i;
        EXPECT_EQ(ev[i + 1].kind, Event::Api) << i;
        EXPECT_EQ(ev[i].status, ev[i + 1].status);
        EXPECT_EQ(ev[i].type, ev[i + 1].type);
    }
    // Four start records, one for the task and three for its commands, delivered twice each, fill
    // events 0 to 7. The task's own result follows at 8 and 9.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(ev[i].type, 10001);
        EXPECT_EQ(ev[i].status, kNotify);
    }
    EXPECT_EQ(ev[8].type, 4242);
    EXPECT_EQ(ev[8].status, 0);
    // The result ends the API record that queued the task, and only that one.
    EXPECT_EQ(ev.back().kind, Event::Complete);
    EXPECT_EQ(ev.back().key, "CommonControlKey");
    EXPECT_EQ(ev.back().recordId, 77u);
}

// Covers three properties of the window in one run: it fills up to its size, an answer is matched
// by command and not by position, and a size changed in mid-run takes effect at the next answer.
TEST_F(CommonControlTest, WindowOfFourKeepsFourInFlightMatchesOutOfOrderAndHonoursALoweredWindow) {
    control->SLINDING_WINDOW_COUNT = 4;
    auto task = std::make_shared<TestTask>(kHandle, "Bulk", makePackets(kHandle, 0x2000, 10));
    runInRecord(5, task);

    ASSERT_TRUE(waitCommands(4));
    EXPECT_EQ(windowNames(), (std::vector<std::string>{"Cmd0", "Cmd1", "Cmd2", "Cmd3"}));
    EXPECT_EQ(control->waitingCommandCount(), 6u);

    // The second answer first: only its entry leaves, and one more command goes out.
    dev->answer(dev->commands()[1], 0, {});
    // Cmd1's answer frees one place and the head of the queue, Cmd4 with id 0x2004, takes it. Cmd0
    // stays first although it is older and still unanswered.
    ASSERT_TRUE(waitCommands(5));
    EXPECT_EQ(dev->commands()[4].cmdId(), 0x2004);
    EXPECT_EQ(windowNames(), (std::vector<std::string>{"Cmd0", "Cmd2", "Cmd3", "Cmd4"}));

    // Lowered below the number in flight: answers free places without refilling them.
    control->SLINDING_WINDOW_COUNT = 2;
    // Four are in flight against a limit of two. This answer brings them to three and the next to
    // two, which is still full, so Cmd5 to Cmd9 stay queued.
    dev->answer(dev->commands()[0], 0, {});
    ASSERT_TRUE(eventually([&] { return windowNames().size() == 3; }));
    dev->answer(dev->commands()[2], 0, {});
    ASSERT_TRUE(eventually([&] { return windowNames().size() == 2; }));
    EXPECT_EQ(control->waitingCommandCount(), 5u);
    EXPECT_EQ(windowNames(), (std::vector<std::string>{"Cmd3", "Cmd4"}));

    // Below the new size again: one in for each answer.
    dev->answer(dev->commands()[3], 0, {});
    // Cmd3's answer leaves one in flight, below the limit of two, so Cmd5 goes out as the sixth
    // command.
    ASSERT_TRUE(waitCommands(6));
    EXPECT_EQ(windowNames(), (std::vector<std::string>{"Cmd4", "Cmd5"}));
    // Two are in flight until the queue runs dry: before answering Cmd4 six commands must be out,
    // before Cmd8 all ten. The cap of 10 covers Cmd9, which has no successor. Commands leave in
    // queue order, so the device's index equals the packet's number.
    for (size_t next = 4; next < 10; ++next) {
        ASSERT_TRUE(waitCommands(std::min<size_t>(next + 2, 10)));
        dev->answer(dev->commands()[next], 0, {});
    }
    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
    const std::vector<Event> ev = rec.events();
    // Ten answers, some out of order, still produce a single result for the task.
    EXPECT_EQ(Recorder::count(ev, Event::Api, 4242, 0), 1u);
    EXPECT_EQ(ev.back().recordId, 5u);
    EXPECT_EQ(dev->commands().size(), 10u);
    EXPECT_TRUE(eventually([&] { return idle(); }));
}

// An answer with a failing status uses up the packet's retries without waiting for a time-out.
// When they run out, the task fails with the packet's own result type, 77, and status 4.
TEST_F(CommonControlTest, FailedStatusIsResentAtOnceAndFailsTheTaskAtTheLimit) {
    LogCapture log(0);
    auto packet = std::make_shared<TestPacket>(kHandle, 0x3001, "Flaky");
    packet->acceptFailedStatus = true;
    packet->mMaxRetry = 2;
    packet->mResultType = 77;
    dev->failCommand(0x3001, 0x01);
    runInRecord(9, std::make_shared<TestTask>(kHandle, "FailTask", std::vector<std::shared_ptr<BaseVovePacket>>{packet}));

    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
    const std::vector<Event> ev = rec.events();
    EXPECT_EQ(dev->commands().size(), 3u);  // the first send and two resends
    // 10002 is the type of the record written for a resend after a time-out. Its absence shows
    // that these resends came from the failed answers.
    EXPECT_EQ(Recorder::count(ev, Event::Api, 10002), 0u);
    ASSERT_EQ(Recorder::count(ev, Event::Api, 77, 4), 1u);
    // The failure goes to the update callback, then to the API callback, then ends the record, so
    // the API copy is the last event but one.
    const Event& fail = ev[ev.size() - 2];
    EXPECT_EQ(fail.kind, Event::Api);
    EXPECT_EQ(fail.message, commandName(20) + "->Flaky:ERROR_STATUS fail");
    EXPECT_EQ(ev.back().recordId, 9u);
    EXPECT_TRUE(eventually([&] { return idle(); }));
    // Written by the receive thread after the failure record is out.
    EXPECT_TRUE(eventually([&] { return log.contains("step = DazaruCommonControl.onStopped()"); }));
    // Not waited for separately: the check relies on this line being logged before the onStopped
    // line above.
    EXPECT_TRUE(log.contains("step = stop when fail"));
}

TEST_F(CommonControlTest, WorkThatTheNextRecordQueuesWhileAFailureIsDeliveredStillRuns) {
    // The device runs its next record inside the ending call, on the same thread: that
    // record's task must survive the failed control's clean-up.
    auto packet = std::make_shared<TestPacket>(kHandle, 0x3101, "Broken");
    // With no retries allowed, the first failed answer already ends the task and starts the
    // clean-up under test.
    packet->acceptFailedStatus = true;
    packet->mMaxRetry = 0;
    dev->failCommand(0x3101, 0x02);
    sim::answerAtOnce(*dev, 0x3102);
    auto next = std::make_shared<TestTask>(kHandle, "NextRecord", makePackets(kHandle, 0x3102, 1));
    // The hook runs inside the Complete call of record 60, while the failure is still being
    // delivered. The scope makes addTask file the new task under record 61. Testing for 60 also
    // keeps the Complete of 61 from queueing the same task again.
    rec.hook_ = [&](const Event& e) {
        if (e.kind == Event::Complete && e.recordId == 60) {
            DazaruCommonControl::ApiRecordScope scope(*control, 61);
            control->addTask(next);
        }
    };
    auto broken = std::make_shared<TestTask>(kHandle, "Broken", std::vector<std::shared_ptr<BaseVovePacket>>{packet});
    // Its command is one the device answers at once, so if it ran by mistake it would show up as a
    // start record and not just hang.
    auto queuedBehind = std::make_shared<TestTask>(kHandle, "Behind", makePackets(kHandle, 0x3102, 1));
    control->handler = [&](TestControl& c, const ApiInfo&) {
        c.addTask(broken);
        c.addTask(queuedBehind);  // dropped without a result, as the failed task's own work
    };
    // runApiRecord calls the handler with this info, and the tasks added there belong to record
    // 60.
    ApiInfo info;
    info.recordId = 60;
    control->runApiRecord(info);
    // Waits for 61 and not merely for a first Complete, since the failed record 60 ends before the
    // nested one can run.
    ASSERT_TRUE(rec.waitFor([](const std::vector<Event>& ev) {
        for (const auto& e : ev)
            if (e.kind == Event::Complete && e.recordId == 61) return true;
        return false;
    }));
    const std::vector<std::string> api = messagesOf(rec.events(), Event::Api);
    EXPECT_EQ(std::count(api.begin(), api.end(), "NextRecord done"), 1);
    EXPECT_EQ(std::count(api.begin(), api.end(), "start task Behind"), 0);
    EXPECT_TRUE(eventually([&] { return idle(); }));
}

// The retry limit is left at its default, which must allow at least one resend for this test to
// pass.
TEST_F(CommonControlTest, FailedStatusThenGoodAnswerEndsTheTaskNormally) {
    auto packet = std::make_shared<TestPacket>(kHandle, 0x3002, "Recovering");
    packet->acceptFailedStatus = true;
    runInRecord(3, std::make_shared<TestTask>(kHandle, "T", std::vector<std::shared_ptr<BaseVovePacket>>{packet}));
    ASSERT_TRUE(waitCommands(1));
    dev->answer(dev->commands()[0], 0x05, {});
    ASSERT_TRUE(waitCommands(2));  // resent at once, not after a time-out
    dev->answer(dev->commands()[1], 0x00, {});
    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
    EXPECT_EQ(Recorder::count(rec.events(), Event::Api, 4242, 0), 1u);
    // The count covers resends, not sends, and the good answer does not reset it.
    EXPECT_EQ(packet->mRetryCount, 1u);
}

// When a task ends, the tasks filed under its skip stage leave the queue without running, while
// tasks filed under another stage run as usual.
TEST_F(CommonControlTest, TasksFiledUnderTheEndingTasksSkipStageDoNotRun) {
    // Every id is answered, including the skipped one, so a task run by mistake would finish and
    // be noticed in the list of started tasks.
    for (uint16_t id : {0x4001, 0x4002, 0x4003, 0x4004}) sim::answerAtOnce(*dev, id);
    auto mk = [&](const char* name, uint16_t id) {
        return std::make_shared<TestTask>(kHandle, name, makePackets(kHandle, id, 1), false);
    };
    auto first = mk("First", 0x4001);
    // The stage of the ending task selects what is left out: First has stage 10, so Skipped, filed
    // under 10, goes, while OtherStage, filed under 11, remains.
    first->mSkipStage = 10;
    auto skipped = mk("Skipped", 0x4002);
    auto kept = mk("Kept", 0x4003);
    auto registeredElsewhere = mk("OtherStage", 0x4004);

    // Held back so that all four are queued before the first one ends.
    std::unique_lock<std::recursive_mutex> hold(control->taskMutex());
    // Filing a task under a stage does not queue it. Skipped is therefore also passed to addTask,
    // or there would be nothing to leave out.
    control->addSkipTask(10, skipped);
    control->addSkipTask(11, registeredElsewhere);
    control->addTask(first);
    control->addTask(skipped);
    control->addTask(kept);
    control->addTask(registeredElsewhere);
    hold.unlock();

    // Three tasks of one command each: six start records.
    ASSERT_TRUE(rec.waitForCount(Event::Api, 10001, kNotify, 6));
    // The sixth start record is written before the last command's answer has been handled, so the
    // end of the work needs its own wait before the stage lists are read.
    ASSERT_TRUE(eventually([&] { return idle(); }));
    // The prefix "start task " is 11 characters long, so "start task Kept" yields "Kept". The
    // "start command" records fail the prefix test.
    std::vector<std::string> started;
    for (const auto& m : messagesOf(rec.events(), Event::Api))
        if (m.rfind("start task ", 0) == 0) started.push_back(m.substr(11));
    EXPECT_EQ(started, (std::vector<std::string>{"First", "Kept", "OtherStage"}));
    // Emptied when First ended, so a later task with stage 10 finds nothing left from this run.
    EXPECT_EQ(control->skipTaskCount(10), 0u);
    EXPECT_EQ(control->skipTaskCount(11), 0u);  // ran: no later decision may leave it out
}

// A task that should report but yields nothing must not leave its record open. The control
// supplies a failure of its own, with type -1, status 4 and a message made from the task's name,
// and then goes on with the queue.
TEST_F(CommonControlTest, AReportingTaskThatDeliversNothingFailsItsRecordAndTheNextTaskRuns) {
    sim::answerAtOnce(*dev, 0x4101);
    struct Case {
        const char* name;
        // Applied to the task once it is built. NoPackets needs no change there, because its
        // packet count of 0 is already the fault.
        std::function<void(TestTask&)> spoil;
        int packets;
    };
    const std::vector<Case> cases = {
        {"Throws", [](TestTask& t) { t.throwOnGen = true; }, 1},
        {"NoPackets", [](TestTask&) {}, 0},
        {"NoRecord", [](TestTask& t) { t.noResult = true; }, 1},
    };
    // The cases use records 101, 102 and 103, so a Complete with an earlier case's number would
    // fail the id check.
    ApiRecordId id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        auto bad = std::make_shared<TestTask>(kHandle, c.name, makePackets(kHandle, 0x4101, c.packets));
        c.spoil(*bad);
        auto next = std::make_shared<TestTask>(kHandle, "Next", makePackets(kHandle, 0x4101, 1));
        control->handler = [&](TestControl& ctl, const ApiInfo&) {
            ctl.addTask(bad);
            ctl.addTask(next);
        };
        ApiInfo info;
        info.recordId = ++id;
        control->runApiRecord(info);
        // Both tasks are queued in one handler call and share its record, so the same id ends
        // twice: once for the failure, once for the next task's result.
        ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 2));
        const std::vector<Event> ev = rec.events();
        std::vector<const Event*> ends;
        // Looks at API events alone, since the update callback gets a copy of the same failure and
        // would double the count.
        for (const auto& e : ev)
            if (e.kind == Event::Api && e.status == 4) ends.push_back(&e);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0]->type, -1);
        EXPECT_EQ(ends[0]->message, std::string(c.name) + ": no result");
        EXPECT_EQ(Recorder::count(ev, Event::Api, 4242, 0), 1u);  // the next task still ran
        for (const auto& e : ev)
            if (e.kind == Event::Complete) EXPECT_EQ(e.recordId, id);
        ASSERT_TRUE(eventually([&] { return idle(); }));
    }
}

TEST_F(CommonControlTest, ResultsOutsideAnyRecordAndRejectionsInsideOne) {
    // Parameters rejected by the handler end the record being handled.
    control->handler = [](TestControl& c, const ApiInfo&) {
        BaseMessage r;
        r.type = 12;
        r.status = 3;
        // Without an explicit record id, the result goes to the record whose handler is running,
        // here 31. The same call made outside a handler falls back to kNoApiRecord.
        c.updateResult(r);
    };
    ApiInfo info;
    info.recordId = 31;
    control->runApiRecord(info);
    // A success outside any handler (an unsolicited report) ends no record.
    BaseMessage unsolicited;
    unsolicited.status = 0;
    control->updateResult(unsolicited);
    const std::vector<Event> ev = rec.events();
    // Both calls raise a Complete. The second differs only by carrying kNoApiRecord, so it matches
    // no real record.
    ASSERT_EQ(Recorder::count(ev, Event::Complete), 2u);
    std::vector<ApiRecordId> ids;
    for (const auto& e : ev)
        if (e.kind == Event::Complete) ids.push_back(e.recordId);
    EXPECT_EQ(ids, (std::vector<ApiRecordId>{31, kNoApiRecord}));
}

// The two callbacks get the message differently: one as text that must end in a zero, the other as
// the full buffer.
TEST_F(CommonControlTest, AFullBinaryMessageReachesTheApiCallbackWholeAndTheUpdateCallbackTerminated) {
    BaseMessage r;
    r.type = 20007;
    r.status = kNotify;
    // Repeats A to Z over the whole buffer. With no zero byte in it, the text can end early only
    // if the control puts a terminator there.
    for (size_t i = 0; i < sizeof r.message; ++i) r.message[i] = static_cast<char>(0x41 + i % 26);
    control->updateResult(r, kNoApiRecord);
    const std::vector<Event> ev = rec.events();
    // A notification status raises neither a Complete nor a Clear, so the two callback events are
    // all there is.
    ASSERT_EQ(ev.size(), 2u);
    ASSERT_EQ(ev[0].kind, Event::Update);
    // The last byte gives way to the terminator, which leaves 1023 letters.
    EXPECT_EQ(ev[0].message, std::string(r.message, 1023));
    ASSERT_EQ(ev[1].kind, Event::Api);
    // Compares the whole buffer, including the last byte that the update callback loses.
    EXPECT_EQ(ev[1].rawMessage, Bytes(r.message, r.message + sizeof r.message));
}

// Record ids are 50 + status, so each Complete tells which status caused it.
TEST_F(CommonControlTest, EndingStatusesEndOrClearTheRecordOthersLeaveItRunning) {
    control->mUpdateResultCallback = nullptr;
    control->mApiResultCallback = nullptr;  // still ends and clears without callbacks
    for (int status = 0; status <= 9; ++status) {
        BaseMessage r;
        r.status = status;
        control->updateResult(r, 50 + status);
    }
    const std::vector<Event> ev = rec.events();
    std::vector<std::pair<int, ApiRecordId>> seen;
    for (const auto& e : ev) seen.emplace_back(e.kind, e.recordId);
    // Statuses 0, 3 and 4 end their own record. The Clear carries no record id, because it
    // concerns the waiting records as a whole. Status 8 does nothing here: the Clear seen after a
    // disconnection does not come from updateResult.
    EXPECT_EQ(seen, (std::vector<std::pair<int, ApiRecordId>>{
                        {Event::Complete, 50}, {Event::Clear, 0}, {Event::Complete, 53}, {Event::Complete, 54}}));
}

TEST_F(CommonControlTest, DeviceIndications) {
    // The control finds this entry through the manager and writes the agent channel flag to it, so
    // it must be registered before the first frame arrives.
    auto device = std::make_shared<DazaruBaseDevice>(kHandle, host);
    ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(host, device), 0);
    LogCapture log(0);

    // Longer than the 1023 bytes a report can hold, so the frame gets cut. Neighbouring bytes
    // differ, so a shifted copy would not compare equal.
    Bytes longPayload(1500);
    for (size_t i = 0; i < longPayload.size(); ++i) longPayload[i] = static_cast<uint8_t>(i * 7 + 1);
    struct Case {
        const char* name;
        Bytes frame;  // as the device sends it (without the channel byte)
        bool reported;
        int type;
        double value1, value2;
        std::string message;
        int agentFlag;  // expected flag afterwards; -1: unchanged
    };
    // Expected values follow from the payload bytes. Sub-id 5 reads one unsigned byte, so 0xFE
    // gives 254. Sub-id 6 reads two bytes, low byte first and signed, so FE FF gives 0xFFFE, which
    // is -2; with one byte missing nothing is reported. For module 20 the last byte is the
    // channel: 1 sets the flag, 2 clears it.
    const std::vector<Case> cases = {
        {"rho module 20", sim::frame::vove(0x05, 0x5A, 0x0900, {20, 0, 0, 1}), true, 0, 401, 1, "", 1},
        {"rho module 20 other channel", sim::frame::vove(0x05, 0x5A, 0x0900, {20, 0, 0, 2}), true, 0, 401, 2, "", 0},
        {"rho other module", sim::frame::vove(0x05, 0x5A, 0x0900, {21, 0, 0, 1}), false, 0, 0, 0, "", -1},
        {"status update", sim::frame::vove(0x05, 0x5C, 0x2C80, {7}), true, 0, 301, 7, "7", -1},
        {"sub-id 5", sim::frame::vove(0x05, 0x5C, 0x2C82, {5, 0, 0xFE}), true, 0, 205, 254, "", -1},
        {"sub-id 6", sim::frame::vove(0x05, 0x5C, 0x2C82, {6, 0, 0xFE, 0xFF}), true, 0, 206, -2, "", -1},
        {"sub-id 6 short", sim::frame::vove(0x05, 0x5C, 0x2C82, {6, 0, 0xFE}), false, 0, 0, 0, "", -1},
        {"device status", sim::frame::vove(0x05, 0x5D, 0x0901, {3, 1, 0, 9}), true, 0, 259, 9, "", -1},
        {"unnamed 0x5C", sim::frame::vove(0x05, 0x5C, 0x7777, {1, 2}), false, 0, 0, 0, "", -1},
        {"other indication", sim::frame::vove(0x05, 0x5D, 0x1234, {0xAA, 0xBB}), true, 20004, 0, 0, "", -1},
        {"long indication", sim::frame::vove(0x05, 0x5D, 0x1235, longPayload), true, 20004, 0, 0, "", -1},
    };
    // Its value 99 differs from the 7 of the status update case, which uses the same command id,
    // so the two cannot be confused.
    const Bytes sentinel = sim::frame::vove(0x05, 0x5C, 0x2C80, {99});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        // Starts from the opposite of the expected flag, so a missing write is noticed. Cases that
        // must not touch the flag start at 0 and have to stay there.
        device->mAgentChannelFlag = c.agentFlag == 0 ? 1 : 0;
        const uint8_t flagBefore = device->mAgentChannelFlag;
        dev->queueFrame(0x00, c.frame);
        // The sentinel's record shows that the case's frame has been handled.
        dev->queueFrame(0x00, sentinel);
        ASSERT_TRUE(rec.waitFor([](const std::vector<Event>& ev) {
            for (const auto& e : ev)
                if (e.kind == Event::Api && e.value1 == 301 && e.value2 == 99) return true;
            return false;
        }));
        const std::vector<Event> ev = rec.events();
        std::vector<Event> records;
        for (const auto& e : ev)
            if (e.kind == Event::Api) records.push_back(e);
        // The sentinel adds one record of its own: two when the case reports, one when it does
        // not.
        ASSERT_EQ(records.size(), c.reported ? 2u : 1u);
        EXPECT_EQ(Recorder::count(ev, Event::Complete) + Recorder::count(ev, Event::Clear), 0u);
        if (c.reported) {
            const Event& r = records[0];
            EXPECT_EQ(r.type, c.type);
            EXPECT_EQ(r.status, kNotify);
            EXPECT_EQ(r.value1, c.value1);
            EXPECT_EQ(r.value2, c.value2);
            if (c.type == 20004) {
                // The raw frame from its start byte, cut to 1023 bytes and terminated.
                const size_t n = std::min<size_t>(c.frame.size(), 1023);
                // A report that started after the start byte, or left out header bytes, would fail
                // this comparison.
                EXPECT_TRUE(std::equal(c.frame.begin(), c.frame.begin() + n, r.rawMessage.begin()));
                // A cut frame fills 1023 bytes and has its zero in the last place. A shorter one
                // must have it directly after its own last byte.
                if (n == 1023) {
                    EXPECT_EQ(r.rawMessage[1023], 0);
                } else {
                    EXPECT_EQ(r.rawMessage[n], 0);
                }
            } else {
                EXPECT_EQ(r.message, c.message);
            }
        }
        EXPECT_EQ(device->mAgentChannelFlag.load(), c.agentFlag < 0 ? flagBefore : c.agentFlag);
    }
    // Of all the cases, only the one with module 21 may log this warning.
    EXPECT_EQ(log.count("step = isNotifyFromDevice, warning = module != 20"), 1u);
}

// The device side of the commit question.
class CommittingDevice : public DazaruBaseDevice {
public:
    using DazaruBaseDevice::DazaruBaseDevice;
    // Answers from the flag, so a test can place a disconnection inside a commit without running
    // one.
    bool isDoingCommit() override { return committing; }
    // Atomic because the test thread sets it while the control may ask from another thread.
    std::atomic<bool> committing{false};
};

// The second packet is still queued when the device goes, so the clean-up has to empty both the
// window and the queue.
TEST_F(CommonControlTest, DisconnectionEndsTheTaskAndClearsTheRecords) {
    runInRecord(21, std::make_shared<TestTask>(kHandle, "Hanging", makePackets(kHandle, 0x5001, 2)));
    ASSERT_TRUE(waitCommands(1));
    dev->unplug();
    ASSERT_TRUE(rec.waitForCount(Event::Clear, -100, -100, 1));
    const std::vector<Event> ev = rec.events();
    ASSERT_EQ(Recorder::count(ev, Event::Api, -1, 8), 1u);
    for (const auto& e : ev)
        if (e.kind == Event::Api && e.status == 8) EXPECT_EQ(e.message, "DEVICE_NOT_CONNECTED");
    // A disconnection does not end the task's record singly. The failure is reported first, then
    // the waiting records are dropped together by the Clear.
    EXPECT_EQ(Recorder::count(ev, Event::Complete), 0u);
    EXPECT_EQ(ev.back().kind, Event::Clear);
    // Checked without waiting: the control must have dropped its work before it raises the Clear.
    EXPECT_TRUE(idle());
}

TEST_F(CommonControlTest, NoDisconnectionRecordWhileACommitRuns) {
    auto device = std::make_shared<CommittingDevice>(kHandle, host);
    device->committing = true;
    ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(host, device), 0);
    LogCapture log(0);
    runInRecord(22, std::make_shared<TestTask>(kHandle, "Commit", makePackets(kHandle, 0x5002, 1)));
    ASSERT_TRUE(waitCommands(1));
    dev->unplug();
    // Proves that the disconnection has reached the control. Without this wait, the checks for
    // missing records could pass simply by running too early.
    ASSERT_TRUE(eventually([&] { return log.contains("HostStateListenerAction(0x0000), step = onHostDisconnected"); }));
    host->closeBus();  // a second disconnection report, still during the commit
    const std::vector<Event> ev = rec.events();
    EXPECT_EQ(Recorder::count(ev, Event::Api, -100, 8), 0u);
    EXPECT_EQ(Recorder::count(ev, Event::Clear), 0u);
    // This line belongs to the path taken when no commit runs, so its absence shows which branch
    // was chosen.
    EXPECT_FALSE(log.contains("is_commit is false"));
}

// A failed read is passed on for information and leaves the running task and its record alone.
TEST_F(CommonControlTest, LinkErrorIsReportedAsANotification) {
    runInRecord(23, std::make_shared<TestTask>(kHandle, "T", makePackets(kHandle, 0x5003, 1)));
    ASSERT_TRUE(waitCommands(1));
    dev->failReads(EIO, 1);
    ASSERT_TRUE(rec.waitForCount(Event::Api, 10016, kNotify, 1));
    for (const auto& e : rec.events())
        if (e.kind == Event::Api && e.type == 10016) {
            // The error number is given twice, as value1 and as decimal text in the message.
            EXPECT_EQ(e.value1, EIO);
            EXPECT_EQ(e.value2, 0);
            EXPECT_EQ(e.message, std::to_string(EIO));
        }
    EXPECT_EQ(Recorder::count(rec.events(), Event::Complete) + Recorder::count(rec.events(), Event::Clear), 0u);
    // The task goes on: its answer still ends it.
    dev->answer(dev->commands()[0], 0, {});
    // The Complete also shows that frames are still received after the one failed read.
    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
}

TEST_F(CommonControlTest, AStoppedTaskReportsStoppedStagesAndStaysCurrent) {
    auto task = std::make_shared<TestTask>(kHandle, "Stages", makePackets(kHandle, 0x5101, 2));
    runInRecord(24, task);
    ASSERT_TRUE(waitCommands(1));
    {
        // The receive thread works on the same task when the answer arrives, so the flag is set
        // under the control's task lock.
        std::lock_guard<std::recursive_mutex> lock(control->taskMutex());
        task->mIsStopped = true;
    }
    dev->answer(dev->commands()[0], 0, {});
    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
    const std::vector<Event> ev = rec.events();
    // Stopping has its own status, 3, which ends the record just as success and failure do.
    ASSERT_EQ(Recorder::count(ev, Event::Api, -1, 3), 1u);
    EXPECT_EQ(ev[ev.size() - 2].message, "Stopped unfinished FOTA stages");
    EXPECT_EQ(ev.back().recordId, 24u);
    EXPECT_EQ(control->getCurrentTask(), task);
    // Cmd0's answer did not bring Cmd1 out: one command was sent and one is still queued, and the
    // stopped task keeps its place as current task.
    EXPECT_EQ(dev->commands().size(), 1u);
    EXPECT_EQ(control->waitingCommandCount(), 1u);
}

TEST_F(CommonControlTest, FrameWithoutCurrentTaskAndUnmatchedFrame) {
    LogCapture log(0);
    // Idle: the answer goes nowhere.
    dev->queueFrame(0x00, sim::frame::response(0x6001, 0, {}));
    // Wait for this before the next task starts, or the stray frame could arrive while that task
    // is running and take the other path.
    ASSERT_TRUE(eventually([&] { return log.contains("step = mCurrentTask = null"); }));
    // Running: an answer to another command is declined after the progress report.
    runInRecord(25, std::make_shared<TestTask>(kHandle, "T", makePackets(kHandle, 0x6002, 1)));
    ASSERT_TRUE(waitCommands(1));
    dev->queueFrame(0x00, sim::frame::response(0x6003, 0, {}));
    ASSERT_TRUE(eventually([&] { return log.contains("step = not received"); }));
    EXPECT_TRUE(log.contains("step = respParser parsed fail."));
    // The declined frame must have left the command in the window, since the matching answer still
    // ends the task.
    dev->answer(dev->commands()[0], 0, {});
    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
}

TEST_F(CommonControlTest, SetHandleReregistersTheActionsUnderTheNewTag) {
    EXPECT_EQ(host->getDataListenerMgr().listenerCount(), 1u);
    control->setHandle(kHandle, "DazaruMmiControl");
    // The tag is the name followed by the handle as four hexadecimal digits.
    EXPECT_EQ(control->mTag, "DazaruMmiControl(0x0000)");
    // A count of 2 would mean that the registration under the old tag had stayed, and each frame
    // would be handled twice.
    EXPECT_EQ(host->getDataListenerMgr().listenerCount(), 1u);
    EXPECT_EQ(host->getStateListenerMgr().listenerCount(), 1u);
    // Still served under the new name.
    sim::answerAtOnce(*dev, 0x6101);
    runInRecord(26, std::make_shared<TestTask>(kHandle, "T", makePackets(kHandle, 0x6101, 1)));
    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
    control->destroy();
    // Destroy must find the registrations under the new tag. If it looked for the old one, both
    // counts would stay at 1.
    EXPECT_EQ(host->getDataListenerMgr().listenerCount(), 0u);
    EXPECT_EQ(host->getStateListenerMgr().listenerCount(), 0u);
}

// The priority depends on whether a task is current: 3 when idle, 0 once one runs. The locker key
// is the control's own key, the same one its records carry.
TEST_F(CommonControlTest, PriorityAndLockerKey) {
    EXPECT_EQ(control->getPriority(), 3);
    EXPECT_EQ(control->getLockerKey(), "CommonControlKey");
    runInRecord(27, std::make_shared<TestTask>(kHandle, "T", makePackets(kHandle, 0x6201, 1)));
    // Read directly after runInRecord, so the task has to be current by the time that call
    // returns.
    EXPECT_EQ(control->getPriority(), 0);
    // Every entry sent and none marked: nothing more to hand out.
    ASSERT_TRUE(waitCommands(1));
    // The command is still in the window awaiting its answer, yet it is not handed out again,
    // which would send it twice.
    EXPECT_TRUE(control->getData().empty());
}

}  // namespace
}  // namespace ctltest
