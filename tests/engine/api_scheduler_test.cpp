#include "engine/api_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/log_capture.h"

namespace {

constexpr uint16_t kHandle = 0x0100;
const std::string kKey = "CommonControlKey";

// Stands in for the device: records every record it is asked to run and ends records
// through the scheduler the way the device's completeApi and clearApi do.
class FakeListener : public IApiScheduleListener {
public:
    struct Run {
        ApiInfo info;
        std::thread::id thread;
    };

    DazaruApiScheduler* scheduler = nullptr;
    // Runs inside onScheduleUpdated, as a control's handler would.
    std::function<void(const ApiInfo&)> handler;

    void onScheduleUpdated(ApiInfo info) override {
        int now = ++inside_;
        int seen = maxInside_.load();
        while (now > seen && !maxInside_.compare_exchange_weak(seen, now)) {
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            runs_.push_back({info, std::this_thread::get_id()});
        }
        if (handler) handler(info);
        --inside_;
    }
    void onScheduleTimeout(ApiInfo) override {}
    void onScheduleComplete(const std::string& key, ApiRecordId id) override {
        scheduler->unlockScheduler(key, id);
    }
    void onScheduleClear(const std::string&) override { scheduler->clear(); }

    std::vector<Run> runs() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return runs_;
    }
    std::vector<int> apiIds() const {
        std::vector<int> ids;
        for (const auto& r : runs()) ids.push_back(r.info.apiId);
        return ids;
    }
    size_t runCount() const { return runs().size(); }
    ApiInfo last() const { return runs().back().info; }
    int maxInside() const { return maxInside_.load(); }

private:
    mutable std::mutex mutex_;
    std::vector<Run> runs_;
    std::atomic<int> inside_{0};
    std::atomic<int> maxInside_{0};
};

std::shared_ptr<BaseApiScheduleData> makeRecord(int apiId, const std::string& key = kKey,
                                                uint32_t priority = 0,
                                                std::vector<uint8_t> data = {}) {
    auto record = std::make_shared<BaseApiScheduleData>();
    record->priority = priority;
    record->lockerKey = key;
    record->apiInfo.apiId = apiId;
    record->apiInfo.handle = kHandle;
    record->apiInfo.data = std::move(data);
    return record;
}

class ApiSchedulerTest : public ::testing::Test {
protected:
    ApiSchedulerTest() { listener.scheduler = &scheduler; }

    LogCapture log{1};
    FakeListener listener;
    DazaruApiScheduler scheduler{kHandle, &listener};
};

}  // namespace

TEST_F(ApiSchedulerTest, IdleSchedulerRunsTheRecordBeforeScheduleApiReturns) {
    auto record = makeRecord(9, "MmiControlKey");
    record->apiInfo.param1 = 3;
    record->apiInfo.param2 = 4.5;
    record->apiInfo.data = {1, 2, 3};
    scheduler.scheduleApi(record);

    auto runs = listener.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].thread, std::this_thread::get_id());
    EXPECT_EQ(runs[0].info.apiId, 9);
    EXPECT_EQ(runs[0].info.handle, kHandle);
    EXPECT_EQ(runs[0].info.param1, 3);
    EXPECT_EQ(runs[0].info.param2, 4.5);
    EXPECT_EQ(runs[0].info.data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_NE(runs[0].info.recordId, kNoApiRecord);
    EXPECT_TRUE(log.contains("tag = DazaruApiScheduler(0x0100), step = scheduleApi()"));
    EXPECT_TRUE(log.contains("tag = DazaruApiScheduler(0x0100), step = mCurrentApiData lockerKey is MmiControlKey"));
}

TEST_F(ApiSchedulerTest, QueuedRecordsRunInArrivalOrderEachStartedByItsPredecessorsEnd) {
    scheduler.scheduleApi(makeRecord(1));
    scheduler.scheduleApi(makeRecord(2));
    scheduler.scheduleApi(makeRecord(3));
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{1}));
    EXPECT_EQ(log.count(", step = mCurrentApiData is not null"), 2u);

    scheduler.unlockScheduler(kKey);
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(log.contains(", step = mCurrentApiData.priority: High"));
    scheduler.unlockScheduler(kKey, listener.last().recordId);
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{1, 2, 3}));
    log.clear();
    scheduler.unlockScheduler(kKey);
    EXPECT_TRUE(log.contains(", step = ApiQueue is empty"));
    EXPECT_EQ(listener.runCount(), 3u);

    // Every queued record got an identity of its own.
    auto runs = listener.runs();
    EXPECT_LT(runs[0].info.recordId, runs[1].info.recordId);
    EXPECT_LT(runs[1].info.recordId, runs[2].info.recordId);
}

TEST_F(ApiSchedulerTest, OnlyTheCurrentRecordsKeyAndIdentityEndIt) {
    scheduler.scheduleApi(makeRecord(4, "PeqControlKey"));
    scheduler.scheduleApi(makeRecord(5, "PeqControlKey"));
    const ApiRecordId first = listener.last().recordId;

    scheduler.unlockScheduler("MmiControlKey");
    EXPECT_TRUE(log.contains(", notifyScheduleComplete step not WORK PeqControlKey, MmiControlKey"));
    scheduler.unlockScheduler("MmiControlKey", first);
    scheduler.unlockScheduler("PeqControlKey", kNoApiRecord);  // a result of no record
    scheduler.unlockScheduler("PeqControlKey", first + 1000);
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{4}));

    scheduler.unlockScheduler("PeqControlKey", first);
    ASSERT_EQ(listener.apiIds(), (std::vector<int>{4, 5}));
    // A second result of the first request must not end the record after it.
    scheduler.unlockScheduler("PeqControlKey", first);
    scheduler.scheduleApi(makeRecord(6, "PeqControlKey"));
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{4, 5}));
    scheduler.unlockScheduler("PeqControlKey", listener.last().recordId);
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{4, 5, 6}));
}

TEST_F(ApiSchedulerTest, HandlerThatRejectsAtOnceEndsItsRecordAndTheNextStarts) {
    // Odd ids reject their parameters during the handler call.
    listener.handler = [this](const ApiInfo& info) {
        if (info.apiId % 2 == 1) listener.onScheduleComplete(kKey, info.recordId);
    };
    scheduler.scheduleApi(makeRecord(1));  // idle: runs, rejects, scheduler idle again
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{1}));
    scheduler.scheduleApi(makeRecord(2));  // stays current
    for (int id = 1001; id <= 1201; id += 2) scheduler.scheduleApi(makeRecord(id));
    scheduler.scheduleApi(makeRecord(2000));
    EXPECT_EQ(listener.runCount(), 2u);

    // Ending 2 runs every rejecting record, then 2000, all on this thread and one after
    // another rather than nested inside each other's handler.
    scheduler.unlockScheduler(kKey);
    auto ids = listener.apiIds();
    ASSERT_EQ(ids.size(), 104u);
    EXPECT_EQ(ids.back(), 2000);
    for (size_t i = 2; i + 1 < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int>(1001 + 2 * (i - 2)));
    for (const auto& r : listener.runs()) EXPECT_EQ(r.thread, std::this_thread::get_id());
    EXPECT_EQ(listener.maxInside(), 1);
}

TEST_F(ApiSchedulerTest, ClearForgetsTheCurrentRecordAndDropsTheQueuedOnes) {
    std::vector<std::weak_ptr<BaseApiScheduleData>> records;
    for (int id : {10, 11, 12}) {
        auto r = makeRecord(id, "MmiControlKey", 0, std::vector<uint8_t>(24, 0x5A));
        records.push_back(r);
        scheduler.scheduleApi(std::move(r));
    }
    scheduler.clear();
    for (const auto& w : records) EXPECT_TRUE(w.expired());  // blocks freed with them

    // A late result of the forgotten record finds nothing to end.
    log.clear();
    scheduler.unlockScheduler("MmiControlKey");
    EXPECT_TRUE(log.contains(", step = mCurrentApiData is null"));
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{10}));

    // A record queued afterwards starts the scheduler again.
    scheduler.scheduleApi(makeRecord(13));
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{10, 13}));
}

TEST_F(ApiSchedulerTest, TimeOutThroughTheListenerClears) {
    scheduler.scheduleApi(makeRecord(1));
    scheduler.scheduleApi(makeRecord(2));
    listener.onScheduleClear(kKey);
    scheduler.unlockScheduler(kKey);
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{1}));
}

TEST_F(ApiSchedulerTest, AfterStopNothingIsQueuedOrRun) {
    scheduler.scheduleApi(makeRecord(1));
    auto waiting = makeRecord(2, kKey, 0, std::vector<uint8_t>(1024, 'a'));
    std::weak_ptr<BaseApiScheduleData> waitingRef = waiting;
    scheduler.scheduleApi(std::move(waiting));
    scheduler.mStopFlag = true;

    auto late = makeRecord(3, kKey, 0, std::vector<uint8_t>(360, 1));
    std::weak_ptr<BaseApiScheduleData> lateRef = late;
    log.clear();
    scheduler.scheduleApi(std::move(late));
    EXPECT_TRUE(lateRef.expired());
    EXPECT_TRUE(log.contains(", step = scheduleApi() stop"));
    for (const auto& line : log.lines())
        EXPECT_NE(line.second, "tag = DazaruApiScheduler(0x0100), step = scheduleApi()");

    scheduler.unlockScheduler(kKey);
    scheduler.process();
    EXPECT_EQ(log.count(", step = process() stop"), 2u);
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{1}));

    scheduler.clear();
    EXPECT_TRUE(waitingRef.expired());
}

TEST_F(ApiSchedulerTest, StopDuringARecordsRunKeepsItsSuccessorsFromRunning) {
    // The device stops while a handler runs and rejects its record at once.
    listener.handler = [this](const ApiInfo& info) {
        if (info.apiId == 2) {
            scheduler.mStopFlag = true;
            listener.onScheduleComplete(kKey, info.recordId);
        }
    };
    scheduler.scheduleApi(makeRecord(1));
    scheduler.scheduleApi(makeRecord(2));
    scheduler.scheduleApi(makeRecord(3));
    scheduler.unlockScheduler(kKey);
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{1, 2}));
}

TEST(ApiScheduler, DestroyedSchedulerFreesTheRecordsItStillHolds) {
    FakeListener listener;
    std::vector<std::weak_ptr<BaseApiScheduleData>> records;
    {
        DazaruApiScheduler scheduler(kHandle, &listener);
        listener.scheduler = &scheduler;
        for (int id = 1; id <= 3; ++id) {
            auto r = makeRecord(id, kKey, 0, std::vector<uint8_t>(204, 7));
            records.push_back(r);
            scheduler.scheduleApi(std::move(r));
        }
        scheduler.mStopFlag = true;
    }
    for (const auto& w : records) EXPECT_TRUE(w.expired());
}

TEST_F(ApiSchedulerTest, RecordsThatCannotRunAreReleased) {
    // Priority outside 0 to 2: not queued, and the scheduler stays idle.
    auto unqueued = makeRecord(1, kKey, 3, std::vector<uint8_t>(12, 1));
    std::weak_ptr<BaseApiScheduleData> unqueuedRef = unqueued;
    scheduler.scheduleApi(std::move(unqueued));
    scheduler.scheduleApi(nullptr);
    EXPECT_TRUE(unqueuedRef.expired());
    EXPECT_EQ(listener.runCount(), 0u);

    // A record that names no API is dropped when its turn comes; the next one follows.
    scheduler.scheduleApi(makeRecord(1));
    auto none = makeRecord(kApiIdNone, kKey, 0, std::vector<uint8_t>(44, 1));
    std::weak_ptr<BaseApiScheduleData> noneRef = none;
    scheduler.scheduleApi(std::move(none));
    scheduler.scheduleApi(makeRecord(2));
    scheduler.unlockScheduler(kKey);
    EXPECT_TRUE(noneRef.expired());
    EXPECT_TRUE(log.contains(", step = apiData is null"));
    EXPECT_EQ(listener.apiIds(), (std::vector<int>{1, 2}));
}

namespace {

// Queues a High blocker, then the given records, then ends each current record in
// turn; returns the queue letter of every record that ran after the blocker.
std::string selectionPattern(int high, int middle, int low, size_t picks) {
    FakeListener listener;
    DazaruApiScheduler scheduler(kHandle, &listener);
    listener.scheduler = &scheduler;
    scheduler.scheduleApi(makeRecord(0));
    int h = 0, m = 0, l = 0;
    while (h < high || m < middle || l < low) {
        if (h < high) scheduler.scheduleApi(makeRecord(1000 + h++, kKey, 0));
        if (m < middle) scheduler.scheduleApi(makeRecord(2000 + m++, kKey, 1));
        if (l < low) scheduler.scheduleApi(makeRecord(3000 + l++, kKey, 2));
    }
    std::string pattern;
    while (pattern.size() < picks) {
        size_t before = listener.runCount();
        scheduler.unlockScheduler(kKey);
        if (listener.runCount() == before) break;
        int id = listener.last().apiId;
        pattern += id < 2000 ? 'H' : id < 3000 ? 'M' : 'L';
    }
    scheduler.clear();
    return pattern;
}

}  // namespace

TEST(ApiSchedulerCredits, WaitingQueuesWinTurnsByTheirCredits) {
    struct Case {
        int high, middle, low;
        std::string expected;
    };
    const Case cases[] = {
        {20, 20, 0, "HHHHHHMHHHHHHMHHHHHHM"},
        {30, 30, 0, "HHHHHHMHHHHHHMHHHHHHMHHHHHHM"},
        {25, 0, 5, "HHHHHHHHHHLHHHHHHHHHHL"},
        {0, 20, 20, "LLLLLMLLLLLMLLLLLM"},
        {40, 40, 40, "HHHHHHMHHHLHHMHHHHHHMHLHHHHMHH"},
        {3, 0, 0, "HHH"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selectionPattern(c.high, c.middle, c.low, c.expected.size()), c.expected)
            << c.high << "/" << c.middle << "/" << c.low;
}

TEST(ApiSchedulerCredits, HighRecordsStillRunAfterAClearLeftTheLowCreditAbove) {
    FakeListener listener;
    DazaruApiScheduler scheduler(kHandle, &listener);
    listener.scheduler = &scheduler;
    scheduler.scheduleApi(makeRecord(0));
    for (int i = 1; i <= 10; ++i) scheduler.scheduleApi(makeRecord(500 + i));
    scheduler.scheduleApi(makeRecord(200, kKey, 2));
    // Ten High turns while the Low record waits raise the Low credit to 11.
    for (int i = 0; i < 10; ++i) scheduler.unlockScheduler(kKey);
    ASSERT_EQ(listener.last().apiId, 510);
    scheduler.clear();

    // Only High records wait now; the stale Low credit must not keep them from running.
    scheduler.scheduleApi(makeRecord(400));
    EXPECT_EQ(listener.last().apiId, 400);
    scheduler.scheduleApi(makeRecord(401));
    scheduler.unlockScheduler(kKey);
    EXPECT_EQ(listener.last().apiId, 401);
}

namespace {

// Stands for a control: its handler and its result delivery both take its mutex, as a
// real control's execApi and updateResult do, so the test takes the control's mutex and
// the scheduler's in both orders the real code takes them.
struct FakeControl {
    std::recursive_mutex mutex;
    ApiRecordId running = kNoApiRecord;  // the record being served, guarded by mutex
    bool overlapped = false;             // a record started before the one before it ended
    int served = 0;

    void handle(const ApiInfo& info) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (running != kNoApiRecord) overlapped = true;
        running = info.recordId;
        ++served;
    }
    // Delivers an ending result; kNoApiRecord stands for one outside any record.
    void deliver(FakeListener& listener, ApiRecordId id) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (id != kNoApiRecord && id == running) running = kNoApiRecord;
        listener.onScheduleComplete(kKey, id);
    }
    ApiRecordId current() {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return running;
    }
};

// Lets two threads go at the same moment.
class StartGate {
public:
    void arriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (++arrived_ == 2) {
            cv_.notify_all();
            return;
        }
        cv_.wait(lock, [this] { return arrived_ >= 2; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int arrived_ = 0;
};

}  // namespace

TEST(ApiSchedulerThreads, ResultOnOneThreadWhileAnotherQueuesCompletesRepeatedly) {
    FakeListener listener;
    DazaruApiScheduler scheduler(kHandle, &listener);
    listener.scheduler = &scheduler;
    FakeControl control;
    listener.handler = [&](const ApiInfo& info) { control.handle(info); };

    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        // A result ends the running record while another thread queues the next one.
        scheduler.scheduleApi(makeRecord(1));
        const ApiRecordId first = control.current();
        ASSERT_NE(first, kNoApiRecord);
        {
            StartGate gate;
            std::thread a([&] {
                gate.arriveAndWait();
                control.deliver(listener, first);
            });
            std::thread b([&] {
                gate.arriveAndWait();
                scheduler.scheduleApi(makeRecord(2));
            });
            a.join();
            b.join();
        }
        const ApiRecordId second = control.current();
        ASSERT_NE(second, kNoApiRecord);
        ASSERT_NE(second, first);
        control.deliver(listener, second);

        // A result of no record arrives while another thread queues on the idle scheduler:
        // that record runs on its own thread.
        {
            StartGate gate;
            std::thread::id queuingThread;
            std::thread c([&] {
                gate.arriveAndWait();
                control.deliver(listener, kNoApiRecord);
            });
            std::thread d([&] {
                queuingThread = std::this_thread::get_id();
                gate.arriveAndWait();
                scheduler.scheduleApi(makeRecord(3));
            });
            c.join();
            d.join();
            auto runs = listener.runs();
            ASSERT_EQ(runs.back().info.apiId, 3);
            EXPECT_EQ(runs.back().thread, queuingThread);
        }
        control.deliver(listener, control.current());
    }
    EXPECT_EQ(listener.runCount(), 3u * kRounds);
    EXPECT_EQ(control.current(), kNoApiRecord);
    EXPECT_FALSE(control.overlapped);
    EXPECT_EQ(listener.maxInside(), 1);
}

TEST(ApiSchedulerThreads, ManyQueuingThreadsStillRunOneRecordAtATimeInTheirOrder) {
    FakeListener listener;
    DazaruApiScheduler scheduler(kHandle, &listener);
    listener.scheduler = &scheduler;
    FakeControl control;
    // Every fifth record rejects its parameters during the handler call.
    listener.handler = [&](const ApiInfo& info) {
        control.handle(info);
        if (info.apiId % 5 == 0) control.deliver(listener, info.recordId);
    };

    constexpr int kProducers = 4;
    constexpr int kPerProducer = 100;
    std::atomic<bool> producing{true};
    std::thread responder([&] {
        // Ends whatever record runs, from the side a receive thread would.
        while (producing.load() || control.current() != kNoApiRecord) {
            ApiRecordId id = control.current();
            if (id != kNoApiRecord)
                control.deliver(listener, id);
            else
                std::this_thread::yield();
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                auto r = makeRecord(1000 * (p + 1) + i, kKey, 0, std::vector<uint8_t>(16, uint8_t(i)));
                scheduler.scheduleApi(std::move(r));
            }
        });
    }
    for (auto& t : producers) t.join();
    producing = false;
    responder.join();

    auto ids = listener.apiIds();
    ASSERT_EQ(ids.size(), size_t(kProducers * kPerProducer));
    std::map<int, int> lastOf;
    for (int id : ids) {
        int producer = id / 1000;
        auto it = lastOf.find(producer);
        if (it != lastOf.end()) {
            EXPECT_LT(it->second, id);
        }
        lastOf[producer] = id;
    }
    EXPECT_FALSE(control.overlapped);
    EXPECT_EQ(listener.maxInside(), 1);
}
