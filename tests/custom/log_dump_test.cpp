// The device log dump through its exports against the simulated headset, in a temporary working
// directory: the files, the progress, how START and TRIGGER end, and the writer's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "custom/log_dump_control.h"
#include "tests/api/device_test_support.h"
#include "tests/custom/custom_sim_fixture.h"
#include "tests/sim/dump_service.h"

namespace {

namespace fs = std::filesystem;
using namespace customtest;
using sim::DumpState;

constexpr int kDump = 10017;
constexpr int64_t kTicksPerSecond = 10000000;
// 2026-03-04 05:06:07 UTC, and a day and an hour later.
constexpr int64_t kFirstWall = 1772600767LL * kTicksPerSecond;
constexpr int64_t kSecondWall = kFirstWall + 25 * 3600 * kTicksPerSecond;

std::string stampAt(int64_t wallTicks) {
    const platform::LocalTime t = platform::toLocalTime(wallTicks);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d_%02d%02d%02d", t.year % 100, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

Bytes fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogDumpTest : public CustomSimFixture {
protected:
    void addServices(sim::EarbudPairSim& headset) override { dumps = sim::addDumps(headset); }

    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("dz_log_dump_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "_" +
                std::to_string(platform::systemClock().monotonicTicks()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        clock_.setWall(kFirstWall);
        CustomSimFixture::SetUp();
        rec.hook_ = [this](const Event& e) {
            if (e.kind != Event::Api || e.type != kDump) return;
            {
                std::lock_guard<std::mutex> lock(threadsMutex_);
                dumpThreads_.insert(std::this_thread::get_id());
            }
            if (onDumpRecord) onDumpRecord(e);
        };
    }
    void TearDown() override {
        CustomSimFixture::TearDown();
        rec.hook_ = nullptr;
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The usual dump: mini-dump regions 0 (2 pages) and 1 (1 page), exception-log region 1 (1 page).
    void threeRegions() {
        dumps->update([](DumpState& s) {
            s.ranges[1] = {0, 1};
            s.ranges[0] = {1, 1};
            s.regions[{1, 0}] = {0x00010000, 512};
            s.regions[{1, 1}] = {0x00020000, 256};
            s.regions[{0, 1}] = {0x00030000, 256};
        });
    }
    std::vector<Event> dumpRecords() const {
        std::vector<Event> out;
        for (const Event& e : rec.events())
            if (e.kind == Event::Api && e.type == kDump) out.push_back(e);
        return out;
    }
    // Waits for the record that ends a START or TRIGGER (any status but STATUS_NOTIFY).
    Event waitEnd(size_t n = 1) {
        EXPECT_TRUE(waitResults(n));
        const std::vector<Event> r = results();
        return r.size() >= n ? r[n - 1] : Event{};
    }
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) out.insert(entry.path().filename().string());
        return out;
    }
    std::shared_ptr<DazaruLogDumpControl> dumpControl() {
        return std::static_pointer_cast<DazaruLogDumpControl>(
            device->existingControl(DazaruBaseDevice::ControlKind::LogDump));
    }
    size_t dumpThreadCount() {
        std::lock_guard<std::mutex> lock(threadsMutex_);
        return dumpThreads_.size();
    }
    bool dumpRecordedOn(std::thread::id id) {
        std::lock_guard<std::mutex> lock(threadsMutex_);
        return dumpThreads_.count(id) != 0;
    }

    std::shared_ptr<sim::DumpStore> dumps;
    std::function<void(const Event&)> onDumpRecord;
    fs::path dir_;
    fs::path previous_;
    std::mutex threadsMutex_;
    std::set<std::thread::id> dumpThreads_;
};

TEST_F(LogDumpTest, ADumpWritesOneFilePerRegionReportsEachPageAndEndsTheStartRecord) {
    threeRegions();
    headset().update([](auto& p) { p.agent.nv[0x1234] = {0x42}; });
    StartLogDumpEx(kHandle);
    DzCustomNvData read{};
    read.nvId = 0x1234;
    CustomReadNvEx(kHandle, read);  // runs once the dump has ended
    ASSERT_TRUE(waitResults(2));
    const std::vector<Event> r = results();
    EXPECT_EQ(r[0].type, kDump);
    EXPECT_EQ(r[0].status, kStatusSuccess);
    EXPECT_EQ(r[0].message, "4/4");
    EXPECT_EQ(r[1].type, 20005);

    std::vector<std::string> progress;
    for (const Event& e : dumpRecords())
        if (e.status == kStatusNotify) progress.push_back(e.message);
    EXPECT_EQ(progress, (std::vector<std::string>{"1/4", "2/4", "3/4", "4/4"}));
    // Every record of the dump came from the one writer thread.
    EXPECT_EQ(dumpThreadCount(), 1u);
    EXPECT_FALSE(dumpRecordedOn(std::this_thread::get_id()));

    const std::string stamp = stampAt(kFirstWall);
    const std::string mini0 = "MiniDump0_" + stamp + ".minidumpraw";
    const std::string mini1 = "MiniDump1_" + stamp + ".minidumpraw";
    const std::string exc1 = "ExceptionLog_1_" + stamp + ".minilog";
    EXPECT_EQ(files(), (std::set<std::string>{mini0, mini1, exc1}));
    EXPECT_EQ(fileBytes(dir_ / mini0), sim::DumpStore::flash(0x00010000, 512));
    EXPECT_EQ(fileBytes(dir_ / mini1), sim::DumpStore::flash(0x00020000, 256));
    EXPECT_EQ(fileBytes(dir_ / exc1), sim::DumpStore::flash(0x00030000, 256));
    EXPECT_TRUE(ctltest::eventually([&] { return !dumpControl()->writerActive(); }));

    // A second dump, a day later: a new set beside the first, which stays as it was.
    clock_.setWall(kSecondWall);
    rec.clear();
    StartLogDumpEx(kHandle);
    const Event second = waitEnd();
    EXPECT_EQ(second.status, kStatusSuccess);
    EXPECT_EQ(second.message, "4/4");
    const std::string later = stampAt(kSecondWall);
    ASSERT_NE(later, stamp);
    EXPECT_EQ(files().size(), 6u);
    EXPECT_EQ(fileBytes(dir_ / ("MiniDump0_" + later + ".minidumpraw")), sim::DumpStore::flash(0x00010000, 512));
    EXPECT_EQ(fileBytes(dir_ / mini0), sim::DumpStore::flash(0x00010000, 512));
}

TEST_F(LogDumpTest, TheHandlersAndTheWriterLogTheirSteps) {
    threeRegions();
    log->clear();
    run([] { TriggerLogDumpEx(kHandle); });
    StartLogDumpEx(kHandle);
    EXPECT_EQ(waitEnd(2).status, kStatusSuccess);
    const std::string tag = "tag = DazaruLogDumpControl(0x0000), step = ";
    const std::vector<std::string> wanted = {tag + "DoTriggerLogDump", tag + "DoStartDump", tag + "LogToFile"};
    std::vector<std::string> steps;
    for (const auto& [level, text] : log->lines())
        if (level == 2 && std::find(wanted.begin(), wanted.end(), text) != wanted.end()) steps.push_back(text);
    EXPECT_EQ(steps, wanted);
}

TEST_F(LogDumpTest, TriggerSendsOnlyTheTriggerAndEndsOnItsAnswer) {
    const Event r = run([] { TriggerLogDumpEx(kHandle); });
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{0x00, 0x05, 0x5A, 0x02, 0x00, 0x07, 0x1E}}));
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, kStatusSuccess);
    EXPECT_EQ(r.message, "");
    EXPECT_TRUE(dumpRecords().empty());
    EXPECT_TRUE(files().empty());
}

struct ShapeCase {
    const char* name;
    std::function<void(DumpState&)> shape;
    int status;
    const char* message;
    std::vector<std::string> files;  // by region and type: "m<region>" or "e<region>"
    size_t pageReads;
};

TEST_F(LogDumpTest, EmptyRegionsNoRegionsAndTooLargeDumps) {
    const std::vector<ShapeCase> cases = {
        {"a 0-page region between two others",
         [](DumpState& s) {
             s.ranges[1] = {0, 2};
             s.ranges[0] = {3, 2};
             s.regions[{1, 0}] = {0x1000, 256};
             s.regions[{1, 1}] = {0x2000, 100};
             s.regions[{1, 2}] = {0x3000, 256};
         },
         kStatusSuccess, "2/2", {"m0", "m2"}, 2},
        {"no region at all",
         [](DumpState& s) {
             s.ranges[1] = {3, 2};
             s.ranges[0] = {3, 2};
         },
         kStatusSuccess, "0/0", {}, 0},
        {"65,537 pages",
         [](DumpState& s) {
             s.ranges[1] = {0, 1};
             s.ranges[0] = {3, 2};
             s.regions[{1, 0}] = {0x01000000, 16 * 1024 * 1024};
             s.regions[{1, 1}] = {0x02000000, 256};
         },
         kStatusFail, "dump too large", {}, 0},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        dumps->update([&](DumpState& s) {
            s = DumpState{};
            c.shape(s);
        });
        for (const auto& f : files()) fs::remove(dir_ / f);
        rec.clear();
        const size_t readsBefore = dumps->pageReads().size();
        StartLogDumpEx(kHandle);
        const Event end = waitEnd();
        EXPECT_EQ(end.type, kDump);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.message, c.message);
        EXPECT_EQ(dumps->pageReads().size() - readsBefore, c.pageReads);
        const std::string stamp = stampAt(kFirstWall);
        std::set<std::string> expected;
        for (const std::string& f : c.files)
            expected.insert(f[0] == 'm' ? "MiniDump" + f.substr(1) + "_" + stamp + ".minidumpraw"
                                        : "ExceptionLog_" + f.substr(1) + "_" + stamp + ".minilog");
        EXPECT_EQ(files(), expected);
        EXPECT_TRUE(ctltest::eventually([&] { return !dumpControl()->writerActive(); }));
    }
}

TEST_F(LogDumpTest, AnUnansweredPageEndsTheDumpTheWriterEndsAndTheNextStartWritesAFullSet) {
    threeRegions();
    dumps->update([](DumpState& s) { s.silentPages = {0x00010100}; });
    StartLogDumpEx(kHandle);
    const Event end = waitEnd();
    EXPECT_EQ(end.type, -1);
    EXPECT_EQ(end.status, kStatusTimeout);
    EXPECT_EQ(end.message, "GET_DUMP_ADDRESS->READ_DUMP_DATA_TYPE1_REG0_ADDR0x00010100(0x0000):RESPONSE_TIMEOUT timeout");
    ASSERT_TRUE(ctltest::eventually([&] { return !dumpControl()->writerActive(); }));
    // The first page is on disk, its file closed.
    const std::string first = "MiniDump0_" + stampAt(kFirstWall) + ".minidumpraw";
    EXPECT_EQ(fileBytes(dir_ / first), sim::DumpStore::flash(0x00010000, 256));

    dumps->update([](DumpState& s) { s.silentPages.clear(); });
    clock_.setWall(kSecondWall);
    rec.clear();
    StartLogDumpEx(kHandle);
    const Event full = waitEnd();
    EXPECT_EQ(full.status, kStatusSuccess);
    EXPECT_EQ(full.message, "4/4");
    const std::string later = stampAt(kSecondWall);
    EXPECT_EQ(fileBytes(dir_ / ("MiniDump0_" + later + ".minidumpraw")), sim::DumpStore::flash(0x00010000, 512));
    EXPECT_EQ(fileBytes(dir_ / ("ExceptionLog_1_" + later + ".minilog")), sim::DumpStore::flash(0x00030000, 256));
}

TEST_F(LogDumpTest, AFileThatCannotBeWrittenFailsTheDumpAfterItsProgress) {
    threeRegions();
    const std::string blocked = "MiniDump0_" + stampAt(kFirstWall) + ".minidumpraw";
    fs::create_directory(dir_ / blocked);  // a directory where the file would go
    StartLogDumpEx(kHandle);
    const Event end = waitEnd();
    EXPECT_EQ(end.type, kDump);
    EXPECT_EQ(end.status, kStatusFail);
    EXPECT_EQ(end.message, "write dump file fail: " + blocked);
    size_t progress = 0;
    for (const Event& e : dumpRecords()) progress += e.status == kStatusNotify;
    EXPECT_EQ(progress, 4u);
    EXPECT_GE(log->count("warning = cannot open " + blocked), 1u);
    EXPECT_EQ(fileBytes(dir_ / ("MiniDump1_" + stampAt(kFirstWall) + ".minidumpraw")),
              sim::DumpStore::flash(0x00020000, 256));
}

TEST_F(LogDumpTest, AStartQueuedFromTheEndOfTheLastOneRunsWithoutDeadlock) {
    threeRegions();
    std::atomic<int> ends{0};
    onDumpRecord = [&](const Event& e) {
        if (e.status != kStatusSuccess) return;
        // From the writer thread, inside the callback of the ending record.
        if (ends.fetch_add(1) == 0) {
            clock_.setWall(kSecondWall);
            StartLogDumpEx(kHandle);
        }
    };
    StartLogDumpEx(kHandle);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(results()[1].message, "4/4");
    EXPECT_EQ(files().size(), 6u);
}

TEST_F(LogDumpTest, ClosingMidDumpEndsTheWriterAndClosesItsFiles) {
    threeRegions();
    dumps->update([](DumpState& s) { s.silentPages = {0x00010100}; });
    StartLogDumpEx(kHandle);
    ASSERT_TRUE(rec.waitForCount(Event::Api, kDump, kStatusNotify, 1));
    auto control = dumpControl();
    ASSERT_TRUE(control);
    CloseDazaruSDKEx();
    EXPECT_FALSE(control->writerActive());
    EXPECT_FALSE(control->mWriterThread.joinable());
    const std::string first = "MiniDump0_" + stampAt(kFirstWall) + ".minidumpraw";
    EXPECT_EQ(fileBytes(dir_ / first), sim::DumpStore::flash(0x00010000, 256));
}

TEST_F(LogDumpTest, AControlThatNeverDumpedGoesAtOnceAndOtherIdsAreNotItsOwn) {
    auto control = std::make_shared<DazaruLogDumpControl>(0x0000, nullptr, nullptr);
    ApiInfo info;
    info.apiId = 4;
    log->clear();
    EXPECT_FALSE(control->runApiRecord(info));
    bool unknown = false;
    for (const auto& [level, text] : log->lines())
        unknown = unknown || (level == 2 && text == "tag = DazaruLogDumpControl(0x0000), step = unknown Api");
    EXPECT_TRUE(unknown);
    EXPECT_FALSE(log->contains("warning = unknown Api"));
    const auto start = std::chrono::steady_clock::now();
    control->destroy();
    control.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    StartLogDumpEx(0x0100);
    TriggerLogDumpEx(0x0005);
    EXPECT_TRUE(rec.events().empty());
    EXPECT_TRUE(dev->commands().empty());
}

TEST(LogDumpRecords, StartAndTriggerQueueTheirIdsForTheLogDumpControl) {
    auto& sdk = DazaruSdkManager::getInstance();
    sdk.removeAll();
    auto device = std::make_shared<devtest::RecordingDevice>(0x0000);
    ASSERT_EQ(sdk.addEntry(nullptr, device), 0x0000);
    StartLogDumpEx(0x0000);
    TriggerLogDumpEx(0x0000);
    ASSERT_EQ(device->listener.runs.size(), 2u);
    EXPECT_EQ(device->listener.runs[0].apiId, 105);
    EXPECT_EQ(device->listener.runs[1].apiId, 106);
    for (const ApiInfo& info : device->listener.runs) {
        EXPECT_EQ(info.lockerKey, "LogDumpControlKey");
        EXPECT_TRUE(info.data.empty());
        EXPECT_EQ(info.param1, 0);
    }
    sdk.removeAll();
}

}  // namespace
