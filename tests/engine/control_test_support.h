// A control driven end to end against the simulated device: real GeneralHost, HidTransport and
// HidController through the hidapi stand-in, with a recorder standing in for the device and the
// host application's callbacks.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/sdk_manager.h"
#include "engine/common_control.h"
#include "engine/host_listener_action.h"
#include "libLinker/host/general_host.h"
#include "platform/time.h"
#include "tests/sim/sim_device.h"
#include "tests/support/engine_test_handlers.h"
#include "tests/support/log_capture.h"

namespace ctltest {

using Bytes = std::vector<uint8_t>;

// What reached the callbacks and the device's schedule listener, in order.
struct Event {
    enum Kind { Update, Api, Complete, Clear } kind;
    int type = 0;
    int status = 0;
    double value1 = 0;
    double value2 = 0;
    std::string message;
    Bytes rawMessage;  // the whole 1024-byte message field (Api events)
    std::string key;
    ApiRecordId recordId = kNoApiRecord;
    int64_t ticks = 0;  // library time when it happened
};

class Recorder {
public:
    void add(Event e) {
        e.ticks = platform::monotonicTicks();
        const Event copy = e;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(e));
            ++hooksRunning_;
        }
        if (hook_) hook_(copy);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --hooksRunning_;
        }
        cv_.notify_all();
    }
    std::vector<Event> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Waits (bounded, as a safety net only) until pred holds for the events and no hook is still
    // running: a hook may use the test's locals, which go when the wait returns.
    bool waitFor(const std::function<bool(const std::vector<Event>&)>& pred, int realMs = 10000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(realMs),
                            [&] { return hooksRunning_ == 0 && pred(events_); });
    }
    bool waitForCount(Event::Kind kind, int type, int status, size_t n, int realMs = 10000) {
        return waitFor([&](const std::vector<Event>& ev) { return count(ev, kind, type, status) >= n; }, realMs);
    }
    static size_t count(const std::vector<Event>& ev, Event::Kind kind, int type = -100, int status = -100) {
        size_t n = 0;
        for (const auto& e : ev)
            if (e.kind == kind && (type == -100 || e.type == type) && (status == -100 || e.status == status)) ++n;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }
    // Called on the reporting thread after an event is recorded (set before traffic starts).
    std::function<void(const Event&)> hook_;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Event> events_;
    int hooksRunning_ = 0;
};

inline Recorder* gRecorder = nullptr;

inline void onUpdateResult(int status, int type, const char* message) {
    if (!gRecorder) return;
    Event e;
    e.kind = Event::Update;
    e.status = status;
    e.type = type;
    e.message = message;
    gRecorder->add(std::move(e));
}

inline void onApiResult(Result r) {
    if (!gRecorder) return;
    Event e;
    e.kind = Event::Api;
    e.status = r.status;
    e.type = r.type;
    e.value1 = r.value1;
    e.value2 = r.value2;
    e.message = std::string(r.message, strnlen(r.message, sizeof r.message));
    e.rawMessage.assign(r.message, r.message + sizeof r.message);
    gRecorder->add(std::move(e));
}

// Stands in for the device's schedule listener.
class TestListener : public IApiScheduleListener {
public:
    explicit TestListener(Recorder& rec) : rec_(rec) {}
    void onScheduleUpdated(ApiInfo) override {}
    void onScheduleTimeout(ApiInfo) override {}
    void onScheduleComplete(const std::string& key, ApiRecordId id) override {
        Event e;
        e.kind = Event::Complete;
        e.key = key;
        e.recordId = id;
        rec_.add(std::move(e));
    }
    void onScheduleClear(const std::string& key) override {
        Event e;
        e.kind = Event::Clear;
        e.key = key;
        rec_.add(std::move(e));
    }

private:
    Recorder& rec_;
};

// A local command; optionally takes an answer with a failed status as its own (by command id),
// which is what sends it down the failed-status resend path.
class TestPacket : public BaseVovePacket {
public:
    TestPacket(uint16_t handle, uint16_t id, const std::string& name, size_t payloadSize = 2) : BaseVovePacket(handle) {
        mVoveCmdId = id;
        mName = name;
        mCmdRecipient = 0;
        for (size_t i = 0; i < payloadSize; ++i) mPayload.push_back(static_cast<uint8_t>(i));
        std::vector<uint8_t> out;
        genRawVovePacket(out);
    }
    bool respParser(const std::vector<uint8_t>& frame) override {
        if (BaseVovePacket::respParser(frame)) return true;
        return acceptFailedStatus && mResultCode == 3 && frame.size() >= 7 &&
               static_cast<uint16_t>(frame[5] | frame[6] << 8) == mVoveCmdId;
    }
    bool acceptFailedStatus = false;
};

// A task with a fixed packet list; when reporting, its result is {resultType, success}.
class TestTask : public DazaruBaseTask {
public:
    TestTask(uint16_t handle, const std::string& name, std::vector<std::shared_ptr<BaseVovePacket>> packets,
             bool report = true, int resultType = 4242)
        : DazaruBaseTask(handle, 20), packets_(std::move(packets)), resultType_(resultType) {
        mName = name;
        mIsReportResult = report;
    }
    void genTaskCmdList() override {
        if (throwOnGen) throw std::runtime_error("gen failed");
        mTaskCmdList = packets_;
    }
    std::shared_ptr<BaseMessage> getResult() override {
        if (noResult) return nullptr;
        auto r = std::make_shared<BaseMessage>();
        r->type = resultType_;
        r->status = 0;
        std::snprintf(r->message, sizeof r->message, "%s done", mName.c_str());
        return r;
    }
    bool throwOnGen = false;
    bool noResult = false;

private:
    std::vector<std::shared_ptr<BaseVovePacket>> packets_;
    int resultType_;
};

// A control whose API handler is the test's.
class TestControl : public DazaruCommonControl {
public:
    using DazaruCommonControl::DazaruCommonControl;
    bool execApi(ApiInfo info) override {
        if (handler) handler(*this, info);
        return true;
    }
    std::function<void(TestControl&, const ApiInfo&)> handler;
};

inline std::vector<std::shared_ptr<BaseVovePacket>> makePackets(uint16_t handle, uint16_t firstId, int n,
                                                                 size_t payloadSize = 2) {
    std::vector<std::shared_ptr<BaseVovePacket>> v;
    for (int i = 0; i < n; ++i)
        v.push_back(std::make_shared<TestPacket>(handle, static_cast<uint16_t>(firstId + i),
                                                 "Cmd" + std::to_string(i), payloadSize));
    return v;
}

// The frames the simulated device was sent: the channel byte, then the Vove frame.
inline std::vector<Bytes> sentFrames(const sim::SimDevice& dev) {
    std::vector<Bytes> out;
    for (const sim::SimFrame& f : dev.commands()) {
        Bytes b{f.channel};
        b.insert(b.end(), f.bytes.begin(), f.bytes.end());
        out.push_back(b);
    }
    return out;
}

// Polls (bounded) until cond holds; for states that no callback announces.
inline bool eventually(const std::function<bool()>& cond, int realMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return cond();
}

// Library time that moves only when the test moves it. The response timers still wake on a
// short real period, so each move is followed by a tick soon after, and that tick sees every
// command aged by exactly the move; the Tx scheduler's 20-s lock never expires. Pauses of the
// threads are short real ones and move nothing.
class SteppedClock : public platform::Clock {
public:
    int64_t monotonicTicks() override { return ticks_.load(); }
    void sleepMs(int64_t ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::microseconds(ms * 10));
    }
    std::chrono::nanoseconds realDuration(int64_t ms) override {
        if (ms <= 0) return std::chrono::nanoseconds(0);
        if (ms >= 20000) return std::chrono::hours(1);
        return std::chrono::microseconds(ms * 10);
    }
    void advanceMs(int64_t ms) { ticks_ += ms * platform::kTicksPerMs; }

private:
    std::atomic<int64_t> ticks_{1000000};
};

class ControlSimFixture : public ::testing::Test {
protected:
    static constexpr uint16_t kHandle = 0x0000;
    static constexpr uint16_t kVid = 0x1234;
    static constexpr uint16_t kPid = 0x5678;

    explicit ControlSimFixture(double clockFactor = 1.0) : clock_(clockFactor) {}
    // Runs on the given clock (which outlives the fixture's threads) instead of a scaled one.
    explicit ControlSimFixture(platform::Clock* clock) : clock_(1.0), clockInUse_(clock) {}

    void SetUp() override {
        sim::unplugAll();
        DazaruSdkManager::getInstance().removeAll();
        dev = sim::SimDevice::create(kVid, kPid);
        sim::plug(dev);
        platform::setClock(clockInUse_);
        gRecorder = &rec;
        host = std::make_shared<sim::SimHidHost>(kHandle, kVid, kPid);
        ASSERT_TRUE(host->openBus());
        ASSERT_TRUE(host->start());
        control = makeControl();
    }

    void TearDown() override {
        if (control) control->destroy();
        control.reset();
        if (host) host->closeBus();
        host.reset();
        DazaruSdkManager::getInstance().removeAll();
        gRecorder = nullptr;
        platform::setClock(nullptr);
        sim::unplugAll();
    }

    std::shared_ptr<TestControl> makeControl() {
        auto c = std::make_shared<TestControl>(kHandle, &listener, host);
        c->init();
        c->mUpdateResultCallback = &onUpdateResult;
        c->mApiResultCallback = &onApiResult;
        return c;
    }

    // Queues the task as the handler of API record `id` would.
    void runInRecord(ApiRecordId id, std::shared_ptr<DazaruBaseTask> task) {
        control->handler = [task](TestControl& c, const ApiInfo&) { c.addTask(task); };
        ApiInfo info;
        info.recordId = id;
        control->runApiRecord(info);
    }

    std::vector<std::string> windowNames() { return control->windowCommandNames(); }

    bool waitCommands(size_t n) {
        return eventually([&] { return dev->commands().size() >= n; });
    }

    bool idle() { return !control->getCurrentTask() && windowNames().empty() && control->queuedTaskCount() == 0; }

    platform::ScaledClock clock_;
    platform::Clock* clockInUse_ = &clock_;
    Recorder rec;
    TestListener listener{rec};
    std::shared_ptr<sim::SimDevice> dev;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<TestControl> control;
};

}  // namespace ctltest
