/*
 * Checks the task base class's defaults and result map, including how log lines hide sensitive
 * bytes, and then the queue that hands elements between threads. The task tests call the methods
 * directly on a bare task and read its public fields. A log capture is created before the calls
 * whose lines are looked up. The queue tests use weak pointers to show when elements are released
 * and a second thread to show that a waiting pop wakes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base_task.h"
#include "engine/locked_queue.h"
#include "tests/support/log_capture.h"

namespace {

// Each call makes a new object, so the map checks below compare pointer identity and not equal
// bytes.
std::shared_ptr<VoveBaseResult> record(std::vector<uint8_t> data) {
    auto r = std::make_shared<VoveBaseResult>();
    r->mData = std::move(data);
    return r;
}

TEST(BaseTaskTest, DefaultsOfANewTask) {
    DazaruBaseTask task(0x0100, 20);
    EXPECT_EQ(task.mHandle, 0x0100);
    EXPECT_EQ(task.mTaskType, 20);
    EXPECT_EQ(task.mName, "DazaruBaseTask");
    EXPECT_EQ(task.mSkipStage, 12);
    EXPECT_EQ(task.mPriority, 0);
    EXPECT_FALSE(task.mIsReportResult);
    EXPECT_FALSE(task.mIsStopped);
    EXPECT_EQ(task.getResult(), nullptr);
    task.genTaskCmdList();
    EXPECT_TRUE(task.getTaskCmdList().empty());
}

TEST(BaseTaskTest, SetResultsKeepsTheFirstRecordPerKey) {
    LogCapture log;
    DazaruBaseTask task(0x0000, 20);
    task.mName = "T(0x0000)";

    // An empty list is logged but adds no key to the map.
    task.setResults("A(0x0000)", {});
    EXPECT_TRUE(log.contains("T(0x0000)setResults=null"));
    EXPECT_TRUE(task.mResultMap.empty());

    const auto first = record({0x01, 0xAB});
    const auto second = record({0x02});
    // The list's first record is stored under A. The later 0x03 record for the same key does not
    // replace it, while B is a new key and takes its own record.
    task.setResults("A(0x0000)", {first, second});
    task.setResults("A(0x0000)", {record({0x03})});
    task.setResults("B(0x0000)", {second});

    ASSERT_EQ(task.mResultMap.size(), 2u);
    EXPECT_EQ(task.mResultMap["A(0x0000)"], first);
    EXPECT_EQ(task.mResultMap["B(0x0000)"], second);
    // Logging does not depend on storing: the 0x03 record gets a line although the map rejected
    // it. Bytes print as joined uppercase hex, so {0x01, 0xAB} becomes 0x01AB.
    for (const char* line : {"T(0x0000)setResults = 0x01AB", "T(0x0000)setResults = 0x02", "T(0x0000)setResults = 0x03"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST(BaseTaskTest, RecordsOfASensitivePacketAreRedacted) {
    LogCapture log;
    DazaruBaseTask task(0x0000, 101);
    task.mName = "T(0x0000)";
    auto packet = std::make_shared<BaseVovePacket>(0);
    // This name equals the key passed to setResults below, which ties the record to a packet
    // marked sensitive.
    packet->mName = "Code(0x0000)";
    packet->setSensitive(true);
    task.mTaskCmdList.push_back(packet);

    task.setResults("Code(0x0000)", {record({0xC0, 0xDE, 0x01})});
    EXPECT_TRUE(log.contains("T(0x0000)setResults = 0x<3 bytes redacted>"));
    EXPECT_FALSE(log.contains("C0DE"));
    // Redaction affects the log alone; the record is still stored.
    EXPECT_EQ(task.mResultMap.size(), 1u);
}

TEST(LockedQueueTest, PushPopSizeClear) {
    LockedQueue<std::vector<uint8_t>> q;
    q.clear();
    EXPECT_EQ(q.size(), 0u);
    q.push({1});
    q.push({2, 3});
    EXPECT_EQ(q.size(), 2u);
    // The three old bytes show that a pop replaces the output's content and does not append to it.
    std::vector<uint8_t> out = {9, 9, 9};
    EXPECT_TRUE(q.waitAndPop(out));
    EXPECT_EQ(out, std::vector<uint8_t>{1});
    q.clear();
    EXPECT_EQ(q.size(), 0u);
}

TEST(LockedQueueTest, ClearReleasesTheElements) {
    auto task = std::make_shared<DazaruBaseTask>(0, 0);
    std::weak_ptr<DazaruBaseTask> weak = task;
    {
        LockedQueue<std::shared_ptr<DazaruBaseTask>> q;
        q.push(task);
        // From here the queue holds the last strong reference, so the weak pointer tells whether
        // clear() lets go of it.
        task.reset();
        EXPECT_FALSE(weak.expired());
        q.clear();
        EXPECT_TRUE(weak.expired());
    }
    auto again = std::make_shared<DazaruBaseTask>(0, 0);
    weak = again;
    {
        LockedQueue<std::shared_ptr<DazaruBaseTask>> q;
        q.push(std::move(again));
    }
    EXPECT_TRUE(weak.expired());  // the destructor releases what is left
}

TEST(LockedQueueTest, AWaitingPopWakesOnPush) {
    LockedQueue<std::shared_ptr<BaseVovePacket>> q;
    std::atomic<bool> waiting{false};
    std::shared_ptr<BaseVovePacket> got;
    std::thread reader([&] {
        // The flag is set just before the pop, so the push may come before or after the reader
        // blocks. Both orders must deliver the packet.
        waiting = true;
        q.waitAndPop(got);
    });
    while (!waiting) std::this_thread::yield();
    auto packet = std::make_shared<BaseVovePacket>(0x0100);
    q.push(packet);
    reader.join();  // returns only once the pop saw the element
    EXPECT_EQ(got, packet);
    EXPECT_EQ(q.size(), 0u);
}

}  // namespace
