// Scan, connect and disconnect, a remote device's status, paired-record removal and the active
// audio device against the simulated dongle, and what the answers leave in the remote-device list.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/local_device.h"
#include "lea/lea_remote_cmd.h"
#include "tests/lea/dongle_fixture.h"

namespace dongletest {
namespace {

const Bytes kAddress = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
const Bytes kOtherAddress = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};

// Spells out the expected frame independently of the tasks under test. The length counts the two
// id bytes as well as the payload, and length and id go low byte first: scan on for 30 has a
// three-byte payload, so its length is 5 and the frame is 00 05 5A 05 00 90 2C 01 1E 00.
Bytes wire(uint16_t id, const Bytes& payload) {
    const size_t length = payload.size() + 2;
    return concat({0x00, 0x05, 0x5A, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                   static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)},
                  payload);
}

using Make = std::function<std::shared_ptr<DazaruBaseTask>(uint16_t)>;

// Returns a factory, so a table row can be written before a handle is given. The values are
// captured by copy because the call comes after these parameters are gone.
Make scan(uint8_t on, uint16_t duration) {
    return [=](uint16_t h) {
        auto t = std::make_shared<LEAScanTask>(h);
        t->mScan = on;
        t->mDuration = duration;
        return t;
    };
}
template <class Task>
Make withAddress(Bytes address) {
    return [address](uint16_t h) {
        auto t = std::make_shared<Task>(h);
        t->mAddress = address;
        return t;
    };
}
Make activeRead() {
    return [](uint16_t h) { return std::make_shared<LEAGetActiveDevTask>(h); };
}
Make select(uint8_t id) {
    return [id](uint16_t h) {
        auto t = std::make_shared<LEASwitchActiveDevTask>(h);
        t->mDeviceId = id;
        return t;
    };
}

class LeaRemoteTest : public DongleFixture {
protected:
    explicit LeaRemoteTest(double clockFactor = 1.0) : DongleFixture(clockFactor) {}

    // The tasks' records, without the dongle's connection notices that follow its connect answers.
    std::vector<Event> answers() const {
        std::vector<Event> out;
        for (const Event& e : results())
            if (e.status != kStatusNotify) out.push_back(e);
        return out;
    }
    // Queues one task and returns the first answer recorded after it. ASSERT cannot be used in a
    // function that returns a value, so a missing answer is reported by EXPECT and a default Event
    // is returned instead of reading past the end.
    Event runOne(std::shared_ptr<DazaruBaseTask> task) {
        // Must be counted before queueing: an answer that came first would be included, and the
        // wait would then expect one more.
        const size_t before = answers().size();
        queue(std::move(task));
        EXPECT_TRUE(ctltest::eventually([&] { return answers().size() >= before + 1; }));
        EXPECT_TRUE(waitIdle());
        const std::vector<Event> r = answers();
        return r.size() > before ? r[before] : Event{};
    }

    DazaruLocalDevice& local() { return dynamic_cast<DazaruLocalDevice&>(*device); }
    std::vector<LEAStatusResult> list() { return local().copyRemoteDeviceStatusList(); }
    // The list entry with that address, read through the export.
    bool entry(const Bytes& address, DzRemoteDeviceListRecord& out) {
        // Each entry read overwrites out, so its content counts only when the result is true; with
        // an empty list nothing is read.
        const size_t n = list().size();
        for (uint32_t i = 0; i < n; ++i) {
            GetRemoteDeviceListResult(dongleHandle, i, &out);
            if (Bytes(out.status.address, out.status.address + 7) == address) return true;
        }
        return false;
    }
    void report(const Bytes& address, uint8_t id, uint8_t state) {
        LEAStatusResult r;
        r.address = address;
        r.remote_handle_id = id;
        r.state = state;
        local().UpdateRemoteDeviceStatus(r);
    }
};

// The rows share one dongle and one device list and depend on their order: disconnect ends the
// connection made by the row before it, the unknown status expects the entry filed by the known
// one, and remove deletes that same entry. Moving or dropping a row changes what later ones find.
TEST_F(LeaRemoteTest, EachTaskSendsItsFrameAndReportsItsRecord) {
    // Expected back as link_type 2 in the known status row.
    device->mDongleLinkMode = 2;
    struct Row {
        const char* what;
        std::function<void()> setUp;
        Make make;
        Bytes frame;
        int type;
        double value1;
        Bytes message;  // the start of the message; the rest is zero
        std::function<void()> check;
    };
    const Row rows[] = {
        {"scan on, 30", {}, scan(1, 30), wire(0x2C90, {0x01, 0x1E, 0x00}), -1, 0, {},
         [&] { EXPECT_TRUE(dongle->scanning()); }},
        {"scan off, 0", {}, scan(0, 0), wire(0x2C90, {0x00, 0x00, 0x00}), -1, 0, {},
         [&] { EXPECT_FALSE(dongle->scanning()); }},
        {"connect", {}, withAddress<LEAConnectTask>(kAddress), wire(0x2C92, concat({0x01}, kAddress)), 15002, 0, {},
         [&] { EXPECT_EQ(dongle->list(sim::DongleList::Connected, 1).size(), 1u); }},
        {"disconnect", {}, withAddress<LEADisconnectTask>(kAddress), wire(0x2C92, concat({0x00}, kAddress)), 15003, 0,
         {}, [&] { EXPECT_TRUE(dongle->list(sim::DongleList::Connected, 1).empty()); }},
        {"status, known",
         [&] { dongle->setList(sim::DongleList::Connected, 1, {{kAddress, 0x05, 0x10, 0x20}}); },
         withAddress<LEAGetDeviceStatusTask>(kAddress), wire(0x2C93, kAddress), 15004, 0, kAddress,
         [&] {
             DzRemoteDeviceListRecord r;
             // A failed ASSERT leaves only this lambda, so the remaining rows still run.
             ASSERT_TRUE(entry(kAddress, r));
             // The dongle's handle 0x0000 with the remote id 0x05 in its low byte.
             EXPECT_EQ(r.status.handle, 0x0005);
             EXPECT_EQ(r.status.connected, 1);
             EXPECT_EQ(r.status.group_id, 0x10);
             EXPECT_EQ(r.status.group_extra, 0x20);
             EXPECT_EQ(r.link_type, 2);
         }},
        {"status, unknown", {}, withAddress<LEAGetDeviceStatusTask>(kOtherAddress), wire(0x2C93, kOtherAddress), 15004,
         0, kOtherAddress,
         [&] {
             DzRemoteDeviceListRecord r;
             EXPECT_FALSE(entry(kOtherAddress, r));  // no device of its own
             EXPECT_TRUE(entry(kAddress, r));
         }},
        {"active read", [&] { dongle->setActiveDevice(3); }, activeRead(), wire(0x2C95, {0x00, 0xFF}), 15005, 3, {}, {}},
        {"active select 2", {}, select(2), wire(0x2C95, {0x01, 0x02}), 15005, 2, {},
         [&] { EXPECT_EQ(dongle->activeDevice(), 2); }},
        {"remove",
         [&] {
             dongle->setList(sim::DongleList::Paired, 1, {{kAddress, 0x05, 0x10, 0x20}});
             // A second entry, so that a removal which emptied the whole list would be noticed.
             report(kOtherAddress, 0x06, 0);
         },
         withAddress<LEARemovePairedRecordTask>(kAddress), wire(0x2C97, kAddress), 15007, 0, {},
         [&] {
             DzRemoteDeviceListRecord r;
             EXPECT_FALSE(entry(kAddress, r));
             EXPECT_TRUE(entry(kOtherAddress, r));  // the others stay
             EXPECT_TRUE(dongle->list(sim::DongleList::Paired, 1).empty());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Runs before the clearing, so that nothing it causes to be recorded counts as the task's.
        // The test comes first because calling an empty std::function throws.
        if (row.setUp) row.setUp();
        rec.clear();
        dev->clearRecords();
        auto task = row.make(dongleHandle);
        const Event e = runOne(task);
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{row.frame});
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.value1, row.value1);
        EXPECT_EQ(e.value2, 0);
        // The whole 1024-byte buffer is compared, so stray bytes behind the address would show: a
        // status row has 7 address bytes and 1017 zeros.
        EXPECT_EQ(e.rawMessage, concat(row.message, Bytes(1024 - row.message.size(), 0x00)));
        EXPECT_EQ(answers().size(), 1u);
        if (row.check) row.check();
    }
}

// Connect and disconnect share command 0x2C92 and differ in the first payload byte, 1 or 0. The
// connect echo files a record; the disconnect still reports its result, 15003, but leaves its
// command's results empty.
TEST_F(LeaRemoteTest, OnlyAConnectEchoFilesAConnectRecord) {
    auto connect = std::make_shared<LEAConnectTask>(dongleHandle);
    connect->mAddress = kAddress;
    runOne(connect);
    ASSERT_EQ(connect->mTaskCmdList[0]->mResults.size(), 1u);
    const auto* record = dynamic_cast<const LEAConnectResult*>(connect->mTaskCmdList[0]->mResults[0].get());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mFlag, 1);
    EXPECT_EQ(record->mAddress, kAddress);
    auto disconnect = std::make_shared<LEADisconnectTask>(dongleHandle);
    disconnect->mAddress = kAddress;
    EXPECT_EQ(runOne(disconnect).type, 15003);
    EXPECT_TRUE(disconnect->mTaskCmdList[0]->mResults.empty());
}

TEST_F(LeaRemoteTest, TheFollowUpRunsOnceAfterTheListUpdate) {
    // The dongle says connected while the list starts at not connected, so the follow-up can read
    // true only if the answer has already changed the list.
    report(kAddress, 0x05, 0);  // listed, not connected
    dongle->setList(sim::DongleList::Connected, 1, {{kAddress, 0x05, 0x10, 0x20}});
    std::atomic<int> calls{0};
    std::atomic<bool> active{false};
    auto task = std::make_shared<LEAGetDeviceStatusTask>(dongleHandle);
    task->mAddress = kAddress;
    // Captures locals by reference, so the task must be done before this body returns; runOne
    // waits for that.
    task->mOnDeviceStatus = [&] {
        ++calls;
        active = local().isRemoteDeviceActive(0x0005);
    };
    EXPECT_EQ(runOne(task).type, 15004);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(active.load());
}

// getResult is called on a task that was never queued, so no command has filed a record. The
// result falls back to the task's own mAddress, 7 bytes followed by a zero, and the device list
// gains no entry.
TEST_F(LeaRemoteTest, WithoutAFiledRecordTheStatusResultNamesTheAskedAddress) {
    auto task = std::make_shared<LEAGetDeviceStatusTask>(dongleHandle);
    task->mAddress = kAddress;
    const size_t before = list().size();
    const std::shared_ptr<BaseMessage> r = task->getResult();
    EXPECT_EQ(r->type, 15004);
    EXPECT_EQ(Bytes(r->message, r->message + 8), concat(kAddress, {0x00}));
    EXPECT_EQ(list().size(), before);
}

TEST_F(LeaRemoteTest, FramesThatAreNotTheStatusAnswerAreLeftToOthers) {
    dongle->setList(sim::DongleList::Connected, 1, {{kAddress, 0x05, 0x10, 0x20}});
    // With the dongle mute on this command, a status result could come only from the frames queued
    // below.
    dongle->silence(0x2C93, true);
    queue(withAddress<LEAGetDeviceStatusTask>(kAddress)(dongleHandle));
    // The request must be out first, so that the frames arrive while the command waits for its
    // answer.
    ASSERT_TRUE(ctltest::eventually([&] { return sentFrames().size() == 1; }));
    // All three frames carry this same body, so what sets them apart from a real answer is their
    // kind, prefix or id.
    const Bytes body = concat(kAddress, {0x05, 0x10, 0x20});
    const Bytes indication = sim::frame::indication(0x2C93, concat({0x00}, body));
    dev->queueFrame(0x00, indication);                                 // an indication
    dev->queueAnswer(0x05, sim::frame::response(0x2C93, 0x00, body));  // another prefix
    dev->queueAnswer(0x00, sim::frame::response(0x2C94, 0x00, body));  // another id
    // Waits for three refusals; without this, the check for an empty list could pass before the
    // frames were read.
    ASSERT_TRUE(ctltest::eventually([&] { return log->count("step = respParser parsed fail.") >= 3; }));
    // Only the indication reaches the host, as one nobody took.
    const std::vector<Event> r = results();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 20004);
    Bytes message = indication;
    message.resize(1024, 0x00);
    EXPECT_EQ(r[0].rawMessage, message);
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(control->windowCommandNames(), std::vector<std::string>{"VoveLEAGetDeviceStatus(0x0000)"});
}

class LeaRemoteTimeoutTest : public LeaRemoteTest {
protected:
    // Library time runs 50 times faster, so long time-outs pass quickly: four connect waits of
    // 9000 ms take 720 real ms.
    LeaRemoteTimeoutTest() : LeaRemoteTest(50.0) {}
};

// The wrong answer's last address byte is one higher, A7 becoming A8. Each such answer is logged
// and the command goes on waiting, so the task ends by time-out, not failure, after its first send
// and three resends.
TEST_F(LeaRemoteTimeoutTest, AnswersNamingAnotherAddressAreRefusedUntilTheTaskTimesOut) {
    report(kAddress, 0x05, 1);
    dongle->setList(sim::DongleList::Paired, 1, {{kAddress, 0x05, 0x10, 0x20}});
    dongle->answerWrongAddress(true);
    struct Row {
        const char* what;
        Make make;
        const char* line;
    };
    const Row rows[] = {
        {"connect", withAddress<LEAConnectTask>(kAddress),
         "VoveLEAConnect(0x0000)connect address check fail. sendAddr=0xA1A2A3A4A5A6A7, respAddr=0xA1A2A3A4A5A6A8"},
        {"remove", withAddress<LEARemovePairedRecordTask>(kAddress),
         "VoveLEARemovePairedRecord(0x0000)device address check fail. sendAddr=0xA1A2A3A4A5A6A7, "
         "respAddr=0xA1A2A3A4A5A6A8"},
        // A known device's status names it: another command's answer is not this one's.
        {"status", withAddress<LEAGetDeviceStatusTask>(kAddress),
         "VoveLEAGetDeviceStatus(0x0000)device address check fail. sendAddr=0xA1A2A3A4A5A6A7, "
         "respAddr=0xA1A2A3A4A5A6A8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rec.clear();
        dev->clearRecords();
        log->clear();
        const Event e = runOne(row.make(dongleHandle));
        EXPECT_EQ(sentFrames().size(), 4u);
        EXPECT_EQ(e.type, -1);
        EXPECT_EQ(e.status, kStatusTimeout);
        EXPECT_EQ(log->count(row.line), 4u);
        EXPECT_EQ(list().size(), 1u);  // the entry stays
    }
}

TEST_F(LeaRemoteTimeoutTest, AConnectAnswerIsWaitedForNineSeconds) {
    dongle->silence(0x2C92, true);
    auto task = std::make_shared<LEAConnectTask>(dongleHandle);
    task->mAddress = kAddress;
    const int64_t start = platform::monotonicTicks();  // library milliseconds on the scaled clock
    const Event e = runOne(task);
    EXPECT_EQ(e.status, kStatusTimeout);
    EXPECT_EQ(sentFrames().size(), 4u);
    // A lower bound only, as a slow host can make the waits longer: four sends of 9000 each give
    // at least 36000.
    EXPECT_GE(e.ticks - start, 4 * 9000);
}

// On the real clock: the failed answers come at once, so on a slow host no time-out overtakes the
// last of them.
TEST_F(LeaRemoteTest, AFailedStatusIsResentAtOnceAndReportedFailed) {
    dongle->setList(sim::DongleList::Connected, 1, {{kAddress, 0x05, 0x10, 0x20}});
    // Unlike a wrong address, a status of 0x01 is taken as this command's answer and ends the
    // attempt, so the result is kStatusFail and not a time-out. Four failures give one record, and
    // the list stays empty though the dongle has the device as connected.
    dongle->answerStatus(0x2C93, 0x01);
    const Event e = runOne(withAddress<LEAGetDeviceStatusTask>(kAddress)(dongleHandle));
    EXPECT_EQ(sentFrames().size(), 4u);
    EXPECT_EQ(e.type, -1);
    EXPECT_EQ(e.status, kStatusFail);
    EXPECT_EQ(e.message, "LEA_GET_DEVICE_STATUS->VoveLEAGetDeviceStatus(0x0000):ERROR_STATUS fail");
    EXPECT_EQ(answers().size(), 1u);
    EXPECT_TRUE(list().empty());
}

// Each row ends in a time-out after four sends, and mResultCode tells how the last frame was
// refused: 34 for a cut answer, 38 for a wrong echo, 3 in the connect row. The active read sends
// 00 first and the select 01, so the wrong echoes are 01 and 00.
TEST_F(LeaRemoteTimeoutTest, ShortAnswersAndWrongEchoesAreRefused) {
    dongle->setList(sim::DongleList::Connected, 1, {{kAddress, 0x05, 0x10, 0x20}});
    struct Row {
        const char* what;
        std::function<void()> fault;
        Make make;
        int32_t resultCode;
        bool listed = false;  // the dongle's connection notice lists the device
    };
    const Row rows[] = {
        // The connection indication behind each answer is refused last, as not an answer (3).
        {"connect, 14 bytes", [&] { dongle->cutAnswer(0x2C92, 14); }, withAddress<LEAConnectTask>(kAddress), 3, true},
        {"status, 16 bytes", [&] { dongle->cutAnswer(0x2C93, 16); }, withAddress<LEAGetDeviceStatusTask>(kAddress), 34},
        {"removal, 13 bytes", [&] { dongle->cutAnswer(0x2C97, 13); }, withAddress<LEARemovePairedRecordTask>(kAddress),
         34},
        {"active read, 8 bytes", [&] { dongle->cutAnswer(0x2C95, 8); }, activeRead(), 34},
        {"select, 7 bytes", [&] { dongle->cutAnswer(0x2C95, 7); }, select(2), 34},
        {"active read, echo 01", [&] { dongle->wrongEcho(0x2C95, true); }, activeRead(), 38},
        {"select, echo 00", [&] { dongle->wrongEcho(0x2C95, true); }, select(2), 38},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.fault();
        rec.clear();
        dev->clearRecords();
        // Counted for each row and not taken as zero, because the connect row can leave a listed
        // device behind.
        const size_t listedBefore = list().size();
        auto task = row.make(dongleHandle);
        const Event e = runOne(task);
        if (!row.listed) {
            EXPECT_EQ(list().size(), listedBefore);
        }
        EXPECT_EQ(sentFrames().size(), 4u);
        EXPECT_EQ(e.status, kStatusTimeout);
        EXPECT_EQ(task->mTaskCmdList[0]->mResultCode, row.resultCode);
        EXPECT_TRUE(task->mTaskCmdList[0]->mResults.empty());
        // Undoes the faults whichever row set them, as they would otherwise stay in force for the
        // next row; a cut of 0 means no cut.
        for (uint16_t id : {0x2C92, 0x2C93, 0x2C95, 0x2C97}) dongle->cutAnswer(id, 0);
        dongle->wrongEcho(0x2C95, false);
    }
}

}  // namespace
}  // namespace dongletest
