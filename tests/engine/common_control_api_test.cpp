// The common control's own API dispatch, end to end on the simulated earbud pair.
#include <gtest/gtest.h>

#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/common_control.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/common_queries_service.h"
#include "tests/support/log_capture.h"

namespace ctltest {
namespace {

// Swaps the base fixture's test control for a real common control wired to a simulated earbud
// pair. Tests start an API with run(), then judge it by the events in rec and the commands that
// reached dev.
class CommonApiTest : public ControlSimFixture {
protected:
    void SetUp() override {
        ControlSimFixture::SetUp();
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        sim::addCommonQueries(*pair);
        pair->mapChannel(0x80, &pair->agent);  // the device behind the dongle, by its role byte
        // The fixture's test control carries the same log tag, under which listeners register.
        control->destroy();
        control.reset();
        device = std::make_shared<DazaruBaseDevice>(kHandle, host);
        device->mConnectedDeviceType = 1;  // reached through a dongle
        // The device and the control are both built with kHandle, so the manager has to register
        // the entry under that same handle.
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(host, device), kHandle);
        common = std::make_shared<DazaruCommonControl>(kHandle, &listener, host);
        common->init();
        common->mApiResultCallback = &onApiResult;
    }
    // The control goes first because it was built on the host and listener that the base fixture
    // provides.
    void TearDown() override {
        common->destroy();
        common.reset();
        ControlSimFixture::TearDown();
    }

    // The return value tells only whether the API was accepted. Its outcome arrives later as
    // events, so callers wait for Complete before they check results.
    bool run(int apiId, ApiRecordId record) {
        ApiInfo info;
        info.apiId = apiId;
        info.recordId = record;
        return common->runApiRecord(info);
    }

    // Lists the NV keys requested, in command order. The key is the first two payload bytes, low
    // byte first: 0x02, 0x10 gives 0x1002. Shorter payloads are skipped so the index stays in
    // range.
    std::vector<uint16_t> nvKeysRead() {
        std::vector<uint16_t> keys;
        for (const auto& f : dev->commands())
            if (f.cmdId() == 0x0A0C && f.payload().size() >= 2)
                keys.push_back(static_cast<uint16_t>(f.payload()[0] | f.payload()[1] << 8));
        return keys;
    }

    std::shared_ptr<DazaruBaseDevice> device;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<DazaruCommonControl> common;
};

TEST_F(CommonApiTest, ProductCategoryReportsOnceWhicheverTaskOfThePairAnswers) {
    struct Case {
        std::string text;
        double category;
        std::vector<uint16_t> keys;  // NV keys read, in order
    };
    const std::vector<Case> cases = {
        {"KR7756_HEADSET", 6, {0x1002}},          // reports itself; the KVFS step is dropped
        {"KR7734_EARBUDS", 14, {0x1002, 0x1001}},  // hands over to the KVFS step
        {"NO SUCH PRODUCT", 26, {0x1002}},
    };
    ApiRecordId record = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Events and commands are cleared for each case, since the counts and key lists below must
        // cover one run only.
        rec.clear();
        dev->clearRecords();
        pair->update([&](sim::EarbudPairSim& p) {
            p.agent.nv[0x1002] = sim::Bytes(c.text.begin(), c.text.end());
            // This key has a value in all three cases, so its absence from a key list means it was
            // not requested, not that it was empty.
            p.agent.nv[0x1001] = {2};
        });
        ASSERT_TRUE(run(0, ++record));
        ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
        // Complete can be seen while a task is still current. Waiting for it to go keeps the next
        // case from overlapping and lets an unwanted second report show up in the counts.
        ASSERT_TRUE(eventually([&] { return !common->getCurrentTask(); }));
        const auto ev = rec.events();
        // The wait above is satisfied by one Complete event; these exact counts are what rule out
        // a duplicate.
        EXPECT_EQ(Recorder::count(ev, Event::Api, 9001, 0), 1u);
        EXPECT_EQ(Recorder::count(ev, Event::Complete), 1u);
        for (const auto& e : ev)
            if (e.kind == Event::Api && e.type == 9001) EXPECT_EQ(e.value1, c.category);
        // Each run has its own record id, 101 for the first case, and the last event must carry
        // it.
        EXPECT_EQ(ev.back().recordId, record);
        EXPECT_EQ(nvKeysRead(), c.keys);
    }
}

TEST_F(CommonApiTest, RemoteStatusQueriesTheRemoteSideOnlyWhenItIsConnectedAndReportsOnce) {
    pair->update([](sim::EarbudPairSim& p) {
        const std::string text = "KR7731_EARBUDS";
        p.agent.nv[0x1002] = sim::Bytes(text.begin(), text.end());
        p.agent.nv[0x1001] = {1};
    });
    struct Case {
        uint8_t mmiState;
        bool remoteQueried;
    };
    ApiRecordId record = 10;
    for (const Case c : {Case{3, true}, Case{2, false}}) {
        SCOPED_TRACE(int(c.mmiState));
        rec.clear();
        dev->clearRecords();
        pair->update([&](sim::EarbudPairSim& p) { p.agent.mmiState = c.mmiState; });
        ASSERT_TRUE(run(49, ++record));
        ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
        // The queue is checked too, because having no current task does not prove that no further
        // task is waiting to start.
        ASSERT_TRUE(eventually([&] { return !common->getCurrentTask() && common->queuedTaskCount() == 0; }));
        std::vector<uint16_t> ids;
        for (const auto& f : dev->commands()) ids.push_back(f.cmdId());
        // Stops the test before the two index reads below if fewer commands were sent.
        ASSERT_GE(ids.size(), 2u);
        EXPECT_EQ(ids[0], 0x2C80);  // MMI state first, then the role
        EXPECT_EQ(ids[1], 0x0CC4);
        // NV reads serve as the sign of a remote query. State 3 must produce at least one and
        // state 2 none, hence the negation on both sides.
        EXPECT_EQ(nvKeysRead().empty(), !c.remoteQueried);
        const auto ev = rec.events();
        EXPECT_EQ(Recorder::count(ev, Event::Complete), 1u);
        // One successful report is expected in both cases, so skipping the remote side must not
        // suppress it and querying that side must not add another.
        EXPECT_EQ(Recorder::count(ev, Event::Api, 5002, 0), 1u);
        for (const auto& e : ev)
            if (e.kind == Event::Complete) EXPECT_EQ(e.recordId, record);
    }
}

TEST_F(CommonApiTest, IdsWithoutAHandlerAreRefusedWithTheWarning) {
    LogCapture log(0);
    for (int id : {4, 18, 99, 105, 107}) {
        SCOPED_TRACE(id);
        // A refused id makes run() return false, so there is no Complete event to wait for.
        EXPECT_FALSE(run(id, 200));
    }
    EXPECT_EQ(log.count("DazaruCommonControl(0x0000), warning = unknown Api"), 5u);
    // Refusal leaves no trace beyond the five warnings, one per id: no command is sent and no task
    // becomes current.
    EXPECT_TRUE(dev->commands().empty());
    EXPECT_FALSE(common->getCurrentTask());
}

TEST_F(CommonApiTest, HandlersWriteTheirBeginAndEndLines) {
    LogCapture log(0);
    pair->update([](sim::EarbudPairSim& p) { p.agent.nv[0xF2B0] = {1}; });
    ASSERT_TRUE(run(1, 300));

    // Both lines are checked as soon as run() returns, without waiting for the device. The end
    // line therefore marks the end of the handler call, not of the query.
    EXPECT_TRUE(log.contains("tag = DazaruCommonControl(0x0000), step = doGetDeviceType-begin"));
    EXPECT_TRUE(log.contains("tag = DazaruCommonControl(0x0000), step = doGetDeviceType-end"));
    // Lets the query finish before teardown destroys the control.
    ASSERT_TRUE(rec.waitForCount(Event::Complete, -100, -100, 1));
}

}  // namespace
}  // namespace ctltest
