// The dump tasks queued on a control of a simulated device: their frames and names, what they
// leave in the device's dump stores, and the answers they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "custom/dump_tasks.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/dump_service.h"
#include "tests/support/log_capture.h"

namespace ctltest {
namespace {

using sim::DumpState;

Bytes local(uint16_t id, const Bytes& payload) {
    Bytes b{0x00};
    const Bytes f = sim::frame::command(id, payload);
    b.insert(b.end(), f.begin(), f.end());
    return b;
}

class DumpTasksTest : public ControlSimFixture {
protected:
    DumpTasksTest() : ControlSimFixture(25.0) {}
    void SetUp() override {
        ControlSimFixture::SetUp();
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        dumps = sim::addDumps(*pair);
        pair->mapChannel(0x90, &pair->agent);
        device = std::make_shared<DazaruBaseDevice>(kHandle, host);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(host, device), kHandle);
        log = std::make_unique<LogCapture>(0);
    }
    void TearDown() override {
        log.reset();
        ControlSimFixture::TearDown();
        device.reset();
    }

    // Queues the task and waits until the control has nothing left to do.
    void runTask(std::shared_ptr<DazaruBaseTask> task) {
        control->addTask(std::move(task));
        ASSERT_TRUE(eventually([&] { return idle(); }));
    }
    std::vector<Bytes> sentFrames() const { return ctltest::sentFrames(*dev); }
    std::vector<DumpInfo> regionList() {
        std::lock_guard<std::mutex> lock(device->mDumpMutex);
        return device->mDumpRegionList;
    }
    std::vector<DumpInfo> infoList() {
        std::lock_guard<std::mutex> lock(device->mDumpMutex);
        return device->mDumpInfoList;
    }
    void setRanges(std::vector<DumpInfo> ranges) {
        std::lock_guard<std::mutex> lock(device->mDumpMutex);
        device->mDumpRegionList = std::move(ranges);
    }
    std::vector<Bytes> pages() {
        std::vector<Bytes> out;
        while (device->mDumpPageQueue.size() != 0) {
            Bytes page;
            device->mDumpPageQueue.waitAndPop(page);
            out.push_back(page);
        }
        return out;
    }
    // The record that ended the control's work: a failure or a time-out. The control is idle
    // just before it delivers one.
    Event lastFailure() {
        const auto failed = [](const Event& e) { return e.kind == Event::Api && e.status != 9; };
        EXPECT_TRUE(rec.waitFor([&](const std::vector<Event>& ev) {
            return std::any_of(ev.begin(), ev.end(), failed);
        }));
        Event last;
        for (const Event& e : rec.events())
            if (failed(e)) last = e;
        return last;
    }

    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::DumpStore> dumps;
    std::shared_ptr<DazaruBaseDevice> device;
    std::unique_ptr<LogCapture> log;
};

DumpInfo range(uint32_t type, uint32_t lowest, uint32_t highest) {
    DumpInfo d;
    d.dumpType = type;
    d.lowestRegion = lowest;
    d.highestRegion = highest;
    return d;
}

TEST_F(DumpTasksTest, RegionTaskAsksForEachDumpTypeAndFillsTheRegionListMiniDumpFirst) {
    dumps->update([](DumpState& s) {
        s.ranges[1] = {0, 2};
        s.ranges[0] = {1, 1};
    });
    runTask(std::make_shared<GetDumpRegionTask>(kHandle));
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{local(0x1E04, {0x01}), local(0x1E04, {0x00})}));
    const std::vector<DumpInfo> list = regionList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].dumpType, 1u);
    EXPECT_EQ(list[0].lowestRegion, 0u);
    EXPECT_EQ(list[0].highestRegion, 2u);
    EXPECT_EQ(list[1].dumpType, 0u);
    EXPECT_EQ(list[1].lowestRegion, 1u);
    EXPECT_EQ(list[1].highestRegion, 1u);
    const auto lines = log->lines();
    std::vector<std::string> variables;
    for (const auto& l : lines)
        if (l.first == 1 && l.second.find("variable = dump_type:") != std::string::npos) variables.push_back(l.second);
    EXPECT_EQ(variables, (std::vector<std::string>{
                             "tag = GetDumpRegionTask(0x0000), variable = dump_type:1, variable = max:2, variable = min:0",
                             "tag = GetDumpRegionTask(0x0000), variable = dump_type:0, variable = max:1, variable = min:1"}));
}

TEST_F(DumpTasksTest, CommandsGoOnTheDevicesTargetAndAMissingDeviceLeavesTheStoresAlone) {
    device->mTarget = 12;
    runTask(std::make_shared<GetDumpRegionTask>(kHandle));
    ASSERT_EQ(dev->commands().size(), 2u);
    EXPECT_EQ(dev->commands()[0].channel, 0x90);
    EXPECT_EQ(regionList().size(), 2u);

    device->mTarget = 0;
    setRanges({});
    dev->clearRecords();
    log->clear();
    runTask(std::make_shared<GetDumpRegionTask>(0x0005));
    ASSERT_EQ(dev->commands().size(), 2u);
    EXPECT_EQ(dev->commands()[0].channel, 0x00);
    EXPECT_GE(log->count("warning = no device for handle 0x0005, defaults used"), 1u);
    EXPECT_TRUE(regionList().empty());
}

struct AddressCase {
    const char* name;
    std::vector<DumpInfo> ranges;
    std::vector<std::string> names;
};

TEST_F(DumpTasksTest, AddressTaskAsksRegionByRegionAndRunsItsCallbackOnceAtTheEnd) {
    dumps->update([](DumpState& s) {
        s.regions[{1, 0}] = {0x00100000, 0x1000};
        s.regions[{1, 1}] = {0x00200000, 0x10FF};
        s.regions[{1, 2}] = {0x00300000, 1000};
        s.regions[{0, 1}] = {0x00400000, 0xFF};
    });
    const std::vector<AddressCase> cases = {
        {"mini 0-2, exception 1",
         {range(1, 0, 2), range(0, 1, 1)},
         {"GET_DUMP_ADDRESS_TYPE1_REG0(0x0000)", "GET_DUMP_ADDRESS_TYPE1_REG1(0x0000)",
          "GET_DUMP_ADDRESS_TYPE1_REG2(0x0000)", "GET_DUMP_ADDRESS_TYPE0_REG1(0x0000)"}},
        {"a range of 3 to 2", {range(1, 3, 2), range(0, 1, 1)}, {"GET_DUMP_ADDRESS_TYPE0_REG1(0x0000)"}},
        {"no region at all", {range(1, 3, 2)}, {}},
        {"no range at all", {}, {}},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        setRanges(c.ranges);
        {
            std::lock_guard<std::mutex> lock(device->mDumpMutex);
            device->mDumpInfoList.clear();
        }
        dev->clearRecords();
        auto task = std::make_shared<GetDumpAddressTask>(kHandle);
        std::vector<size_t> callbacks;  // the dump list's length at each call
        task->mCompletionCallback = [&] { callbacks.push_back(infoList().size()); };
        runTask(task);
        std::vector<std::string> names;
        for (const auto& cmd : task->mCmds) names.push_back(cmd->mName);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(dev->commands().size(), c.names.size());
        EXPECT_EQ(callbacks, std::vector<size_t>{c.names.size()});
        EXPECT_EQ(infoList().size(), c.names.size());
    }

    // The first case once more, for its frames and its entries.
    setRanges({range(1, 0, 2), range(0, 1, 1)});
    {
        std::lock_guard<std::mutex> lock(device->mDumpMutex);
        device->mDumpInfoList.clear();
    }
    dev->clearRecords();
    runTask(std::make_shared<GetDumpAddressTask>(kHandle));
    ASSERT_EQ(sentFrames().size(), 4u);
    EXPECT_EQ(sentFrames()[0], (Bytes{0x00, 0x05, 0x5A, 0x07, 0x00, 0x05, 0x1E, 0x01, 0x00, 0x00, 0x00, 0x00}));
    const std::vector<DumpInfo> list = infoList();
    ASSERT_EQ(list.size(), 4u);
    const uint32_t pagesOf[] = {16, 16, 3, 0};
    const uint32_t regionOf[] = {0, 1, 2, 1};
    const uint32_t typeOf[] = {1, 1, 1, 0};
    const uint32_t startOf[] = {0x00100000, 0x00200000, 0x00300000, 0x00400000};
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].pageCount, pagesOf[i]);
        EXPECT_EQ(list[i].region, regionOf[i]);
        EXPECT_EQ(list[i].dumpType, typeOf[i]);
        EXPECT_EQ(list[i].startAddress, startOf[i]);
    }
}

std::shared_ptr<ReadDumpDataTask> pageRead(uint32_t address, uint8_t type, uint8_t region) {
    auto task = std::make_shared<ReadDumpDataTask>(0x0000);
    task->mAddress = address;
    task->mDumpType = type;
    task->mRegion = region;
    return task;
}

TEST_F(DumpTasksTest, PageReadPushesThePageWithItsTypeAndRegionOrRefusesAnotherAddress) {
    auto task = pageRead(0x1000, 1, 0);
    runTask(task);
    EXPECT_EQ(task->mCmd->mName, "READ_DUMP_DATA_TYPE1_REG0_ADDR0x00100000(0x0000)");
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{local(0x0403, {0x00, 0x01, 0x00, 0x10, 0x00, 0x00})}));
    Bytes expected = sim::DumpStore::flash(0x1000, 256);
    expected.push_back(0x01);
    expected.push_back(0x00);
    EXPECT_EQ(pages(), std::vector<Bytes>{expected});

    // An echo of 0x1100 is another page: never taken, resent, and in the end a time-out.
    dumps->update([](DumpState& s) { s.echoedAddressOffset = 0x100; });
    dev->clearRecords();
    rec.clear();
    runTask(pageRead(0x1000, 1, 0));
    EXPECT_EQ(dev->commands().size(), 4u);
    const Event r = lastFailure();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "GET_DUMP_ADDRESS->READ_DUMP_DATA_TYPE1_REG0_ADDR0x00100000(0x0000):ERROR_STATUS timeout");
    EXPECT_TRUE(pages().empty());
}

TEST_F(DumpTasksTest, TriggerIsCompletedOnlyByItsOwnAnswerType) {
    runTask(std::make_shared<TriggerLogDumpTask>(kHandle));
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{0x00, 0x05, 0x5A, 0x02, 0x00, 0x07, 0x1E}}));
    EXPECT_EQ(Recorder::count(rec.events(), Event::Api, 10002), 0u);

    dumps->update([](DumpState& s) { s.triggerTypes = {0x5B}; });
    dev->clearRecords();
    rec.clear();
    runTask(std::make_shared<TriggerLogDumpTask>(kHandle));
    EXPECT_EQ(dev->commands().size(), 4u);
    EXPECT_EQ(lastFailure().message, "GET_DUMP_ADDRESS->VoveTriggerLogDump(0x0000):ERROR_STATUS timeout");
}

struct RefusalCase {
    const char* name;
    std::function<void(DumpState&)> fault;
    std::function<std::shared_ptr<DazaruBaseTask>()> task;
    const char* message;
};

TEST_F(DumpTasksTest, ShortAndOutOfBoundsAnswersAreRefusedAndTheStoresStayAsTheyWere) {
    auto regionTask = [] { return std::make_shared<GetDumpRegionTask>(0x0000); };
    auto addressTask = [] { return std::make_shared<GetDumpAddressTask>(0x0000); };
    auto pageTask = [] { return pageRead(0x1000, 1, 0); };
    const std::vector<RefusalCase> cases = {
        {"region answer of 15 bytes", [](DumpState& s) { s.shortBy[0x1E04] = 1; }, regionTask,
         "GET_DUMP_REGION->GET_MINI_DUMP_REGION(0x0000):UNEXPECTED_RESPONSE_VOVE_LENGTH timeout"},
        {"highest region 256", [](DumpState& s) { s.ranges[1] = {0, 256}; }, regionTask,
         "GET_DUMP_REGION->GET_MINI_DUMP_REGION(0x0000):RESPONSE_TIMEOUT timeout"},
        {"address answer of 15 bytes", [](DumpState& s) { s.shortBy[0x1E05] = 1; }, addressTask,
         "GET_DUMP_ADDRESS->GET_DUMP_ADDRESS_TYPE1_REG0(0x0000):UNEXPECTED_RESPONSE_VOVE_LENGTH timeout"},
        {"a length of 16 MiB + 1", [](DumpState& s) { s.regions[{1, 0}] = {0, 16 * 1024 * 1024 + 1}; }, addressTask,
         "GET_DUMP_ADDRESS->GET_DUMP_ADDRESS_TYPE1_REG0(0x0000):RESPONSE_TIMEOUT timeout"},
        {"page answer of 269 bytes", [](DumpState& s) { s.shortBy[0x0403] = 1; }, pageTask,
         "GET_DUMP_ADDRESS->READ_DUMP_DATA_TYPE1_REG0_ADDR0x00100000(0x0000):UNEXPECTED_RESPONSE_VOVE_LENGTH timeout"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        dumps->update([&](DumpState& s) {
            s = DumpState{};
            c.fault(s);
        });
        setRanges({range(1, 0, 0)});
        {
            std::lock_guard<std::mutex> lock(device->mDumpMutex);
            device->mDumpInfoList.clear();
        }
        dev->clearRecords();
        rec.clear();
        runTask(c.task());
        EXPECT_EQ(dev->commands().size(), 4u);
        EXPECT_EQ(lastFailure().message, c.message);
        EXPECT_EQ(regionList().size(), 1u);
        EXPECT_TRUE(infoList().empty());
        EXPECT_TRUE(pages().empty());
    }
}

TEST_F(DumpTasksTest, ARegionReadPageByPageGivesItsFlashInAddressOrder) {
    constexpr uint32_t kStart = 0x00080000;
    constexpr size_t kPages = 255;
    for (size_t i = 0; i < kPages; ++i) control->addTask(pageRead(kStart + static_cast<uint32_t>(i * 256), 1, 7));
    ASSERT_TRUE(eventually([&] { return idle(); }, 30000));
    const std::vector<Bytes> got = pages();
    ASSERT_EQ(got.size(), kPages);
    for (size_t i = 0; i < kPages; ++i) {
        Bytes expected = sim::DumpStore::flash(kStart + static_cast<uint32_t>(i * 256), 256);
        expected.push_back(1);
        expected.push_back(7);
        ASSERT_EQ(got[i], expected) << "page " << i;
    }
}

}  // namespace
}  // namespace ctltest
