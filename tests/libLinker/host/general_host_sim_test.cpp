// The host over the real HID link and transport, against the simulated device.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "libLinker/host/general_host.h"
#include "libLinker/physical/abstract_physical.h"
#include "platform/time.h"
#include "tests/sim/sim_device.h"

namespace {

constexpr uint16_t kHandle = 0x0100;
constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;
constexpr uint8_t kChannel = 0x80;

// Bounded only so that a fault fails the test instead of hanging the suite.
bool waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class Recorder : public IHostStateListener, public IHostDataListener {
public:
    void onHostConnected() override { add("connected"); }
    void onHostDisconnected() override { add("disconnected"); }
    void onHostWaitingConnectable() override {}
    void onHostInitialized() override { add("initialized"); }
    void onHostError(int code) override { add("error"); }
    uint16_t getHandle() override { return kHandle; }
    bool onHostPacketReceived(const std::vector<uint8_t> frame) override {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(frame);
        return true;
    }
    void onHostScheduleTimeout(ITxScheduledData*) override {}

    size_t count(const std::string& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<size_t>(std::count(events_.begin(), events_.end(), e));
    }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<std::vector<uint8_t>> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

private:
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(e);
    }
    std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::vector<uint8_t>> frames_;
};

// The system's clock, counting the library's pauses: the receive thread makes one per cycle.
class PauseCountingClock : public platform::Clock {
public:
    int64_t monotonicTicks() override { return platform::systemClock().monotonicTicks(); }
    void sleepMs(int64_t ms) override {
        platform::systemClock().sleepMs(ms);
        ++pauses;
    }
    std::chrono::nanoseconds realDuration(int64_t ms) override { return platform::systemClock().realDuration(ms); }
    std::atomic<int> pauses{0};
};

class GeneralHostSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = sim::SimDevice::create(kVid, kPid);
        sim::plug(device);
        host = std::make_unique<GeneralHost>(kHandle, std::make_shared<LinkParam>(LinkParam::kLinkTypeUsbHid, 59, kVid, kPid));
        host->getStateListenerMgr().addListener("DazaruCommonControl(0x0100)", recorder);
        host->getDataListenerMgr().addListener("DazaruCommonControl(0x0100)", recorder);
    }
    void TearDown() override {
        host.reset();
        platform::setClock(nullptr);
        sim::unplugAll();
    }
    std::vector<uint8_t> item(uint16_t cmdId, const sim::Bytes& payload) {
        std::vector<uint8_t> v{kChannel};
        const auto f = sim::frame::command(cmdId, payload);
        v.insert(v.end(), f.begin(), f.end());
        return v;
    }
    bool deviceGot(uint16_t cmdId) {
        for (const auto& c : device->commands())
            if (c.cmdId() == cmdId) return true;
        return false;
    }

    std::shared_ptr<sim::SimDevice> device;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    PauseCountingClock clock;
    std::unique_ptr<GeneralHost> host;
};

}  // namespace

TEST_F(GeneralHostSimTest, OpenStartSendReceiveClose) {
    ASSERT_TRUE(host->openBus());
    EXPECT_TRUE(host->isOpened());
    EXPECT_EQ(recorder->events(), (std::vector<std::string>{"initialized", "connected"}));
    ASSERT_TRUE(host->start());

    // The first send after start goes out by itself; a long item spans several reports.
    ASSERT_TRUE(host->send(item(0x0A01, sim::Bytes(100, 0x11))));
    ASSERT_TRUE(waitUntil([&] { return deviceGot(0x0A01); }));
    const auto commands = device->commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].channel, kChannel);
    EXPECT_EQ(commands[0].payload(), sim::Bytes(100, 0x11));
    EXPECT_EQ(device->writtenReports().size(), 2u);

    // A frame from the device reaches the data listener behind its channel byte.
    const auto answer = sim::frame::response(0x0A01, 0x00, {0x01, 0x02, 0x03});
    device->queueFrame(kChannel, answer);
    ASSERT_TRUE(waitUntil([&] { return !recorder->frames().empty(); }));
    std::vector<uint8_t> expected{kChannel};
    expected.insert(expected.end(), answer.begin(), answer.end());
    EXPECT_EQ(recorder->frames()[0], expected);

    EXPECT_TRUE(host->closeBus());
    EXPECT_FALSE(host->isOpened());
    EXPECT_EQ(recorder->count("disconnected"), 1u);
}

TEST_F(GeneralHostSimTest, CloseBusWithoutStartReportsTheDisconnectionOnce) {
    ASSERT_TRUE(host->openBus());
    EXPECT_TRUE(host->closeBus());
    EXPECT_EQ(recorder->count("disconnected"), 1u);
    EXPECT_EQ(device->openHandles(0), 0);
}

TEST_F(GeneralHostSimTest, CloseBusWhileTheTransmitThreadWaitsReturnsPromptly) {
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    auto closing = std::async(std::launch::async, [&] { return host->closeBus(); });
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(closing.get());
}

TEST_F(GeneralHostSimTest, OpenFailsWithoutTheDevice) {
    sim::unplugAll();
    EXPECT_FALSE(host->openBus());
    EXPECT_EQ(recorder->events(), (std::vector<std::string>{"initialized", "disconnected"}));
}

TEST_F(GeneralHostSimTest, WriteImmediatelyAnswersTrueAfterASuccessfulWrite) {
    ASSERT_TRUE(host->openBus());
    std::vector<uint8_t> report(62, 0);
    report[0] = 0x06;
    report[1] = 0x01;
    report[2] = kChannel;
    report[3] = 0x33;
    EXPECT_TRUE(host->writeImmediately(report));
    ASSERT_EQ(device->writtenReports().size(), 1u);
    EXPECT_EQ(device->writtenReports()[0][3], 0x33);
}

TEST_F(GeneralHostSimTest, SendingWorksAgainAfterAWriteErrorAndAReopen) {
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    device->failWrites(EIO, 1);
    host->send(item(0x0B01, {0x01}));
    ASSERT_TRUE(waitUntil([&] { return recorder->count("error") == 1; }));
    EXPECT_FALSE(deviceGot(0x0B01));

    EXPECT_TRUE(host->reopen());
    host->send(item(0x0B02, {0x02}));
    ASSERT_TRUE(waitUntil([&] { return deviceGot(0x0B02); }));
}

TEST_F(GeneralHostSimTest, UnpluggedDeviceIsReportedOnceByTheReceiveThread) {
    platform::setClock(&clock);
    ASSERT_TRUE(host->openBus());
    ASSERT_TRUE(host->start());
    device->unplug();
    ASSERT_TRUE(waitUntil([&] { return recorder->count("disconnected") == 1; }));
    EXPECT_FALSE(host->isOpened());
    // It keeps cycling on the closed link without further reports: ten more cycles of it.
    const int pauses = clock.pauses.load();
    ASSERT_TRUE(waitUntil([&] { return clock.pauses.load() >= pauses + 10; }));
    EXPECT_EQ(recorder->count("disconnected"), 1u);
}
