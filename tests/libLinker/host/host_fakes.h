#pragma once
// A scripted physical link, a plain transport and a driven clock for the host's tests.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libLinker/host/general_host.h"
#include "libLinker/physical/abstract_physical.h"
#include "libLinker/transport/abstract_transport.h"
#include "platform/time.h"

namespace host_test {

// What happens on the receive thread, in order: "R<result>" per read, "S<ms>" per pause.
class EventLog {
public:
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(e);
        cv_.notify_all();
    }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Bounded only so that a fault fails the test instead of hanging the suite.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& done) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return done(events_); });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

// Library time moves only when the receive thread's reads and pauses move it. Pauses of the
// receive thread are recorded; every pause also yields a little real time so idle loops stay cheap.
class DrivenClock : public platform::Clock {
public:
    explicit DrivenClock(EventLog& log) : log_(log) {}
    int64_t monotonicTicks() override { return ticks_.load(); }
    void sleepMs(int64_t ms) override {
        if (std::this_thread::get_id() == rxThread()) {
            log_.add("S" + std::to_string(ms));
            if (ms > 0) ticks_ += ms * platform::kTicksPerMs;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    std::chrono::nanoseconds realDuration(int64_t ms) override {
        // The Tx scheduler's lock timer never expires in these tests; shorter waits run 100 times faster.
        if (ms <= 0) return std::chrono::nanoseconds(0);
        if (ms >= 20000 || slowWaits) return std::chrono::hours(1);
        return std::chrono::microseconds(ms * 10);
    }
    void advanceMs(int64_t ms) { ticks_ += ms * platform::kTicksPerMs; }
    std::atomic<bool> slowWaits{false};  // every timed wait lasts an hour unless woken
    void setRxThread(std::thread::id id) {
        std::lock_guard<std::mutex> lock(mutex_);
        rx_ = id;
    }
    std::thread::id rxThread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return rx_;
    }

private:
    EventLog& log_;
    std::atomic<int64_t> ticks_{1000000};
    std::mutex mutex_;
    std::thread::id rx_;
};

struct ReadStep {
    int result;                  // what read returns
    std::vector<uint8_t> chunk;  // appended when result > 0
    int64_t takesMs = 0;         // library time the read takes
};

class FakePhysical : public AbstractPhysical {
public:
    FakePhysical(uint16_t handle, EventLog& log, DrivenClock* clock)
        : AbstractPhysical(handle, "FakePhysical"), log_(log), clock_(clock) {}

    int open(std::shared_ptr<LinkParam>) override {
        ++opens;
        if (openResult >= 0) opened = true;
        return openResult;
    }
    int reserved() override { return 0; }
    int close() override {
        ++closes;
        opened = false;
        return 0;
    }
    bool isOpened() override { return opened; }
    int read(std::vector<uint8_t>& out) override {
        InFlight busy(inRead);
        if (clock_) clock_->setRxThread(std::this_thread::get_id());
        ReadStep step{opened ? 0 : -1, {}, 0};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!script_.empty()) {
                step = script_.front();
                script_.pop_front();
            }
        }
        if (clock_ && step.takesMs) clock_->advanceMs(step.takesMs);
        if (step.result == -2) opened = false;
        if (step.result == -3) mLastOsError = 31;
        if (step.result > 0) out.insert(out.end(), step.chunk.begin(), step.chunk.end());
        log_.add("R" + std::to_string(step.result));
        return step.result;
    }
    int write(const std::vector<uint8_t>& data) override {
        InFlight busy(inWrite);
        if (!opened) return -1;
        std::lock_guard<std::mutex> lock(mutex_);
        if (failWrites != 0) {
            mLastOsError = 22;
            written.push_back({});
            cv_.notify_all();
            return failWrites;
        }
        written.push_back(data);
        cv_.notify_all();
        return 0;
    }
    void reopen() override {
        // A real link frees its device here: nothing may be reading or writing meanwhile.
        if (inRead || inWrite) ++overlaps;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (inRead || inWrite) ++overlaps;
        ++reopens;
        std::lock_guard<std::mutex> lock(mutex_);
        failWrites = 0;
        opened = true;
    }

    void script(std::vector<ReadStep> steps) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& s : steps) script_.push_back(std::move(s));
    }
    void setFailWrites(int result) {
        std::lock_guard<std::mutex> lock(mutex_);
        failWrites = result;
    }
    std::vector<std::vector<uint8_t>> writtenPackets() {
        std::lock_guard<std::mutex> lock(mutex_);
        return written;
    }
    bool waitWritten(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return written.size() >= n; });
    }

    std::atomic<bool> opened{false};
    std::atomic<int> openResult{0};
    std::atomic<int> opens{0}, closes{0}, reopens{0};
    std::atomic<int> overlaps{0};  // reopens that met a read or write in flight

    struct InFlight {
        explicit InFlight(std::atomic<bool>& f) : flag(f) {
            flag = true;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        ~InFlight() { flag = false; }
        std::atomic<bool>& flag;
    };
    std::atomic<bool> inRead{false}, inWrite{false};

private:
    EventLog& log_;
    DrivenClock* clock_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<ReadStep> script_;
    std::vector<std::vector<uint8_t>> written;  // an empty entry marks a failed write
    int failWrites = 0;
};

// Chunk layout for this transport: [frames completed][tag byte]; each completed frame is
// {0x05, tag, index}. Items are cut into packets of mtu bytes.
class FakeTransport : public AbstractTransport {
public:
    explicit FakeTransport(uint16_t handle) : AbstractTransport(handle, "FakeTransport") {}
    bool parseTxDataToPacket(const std::vector<uint8_t>& item, int mtu) override {
        if (refuse) return false;
        for (size_t i = 0; i < item.size(); i += static_cast<size_t>(mtu)) {
            const size_t end = std::min(item.size(), i + static_cast<size_t>(mtu));
            pushTxPacket(std::vector<uint8_t>(item.begin() + static_cast<long>(i), item.begin() + static_cast<long>(end)));
        }
        return true;
    }
    bool parseRxData(const std::vector<uint8_t>& chunk) override {
        if (chunk.size() < 2) return false;
        for (uint8_t i = 0; i < chunk[0]; ++i) pushRxPacket({0x05, chunk[1], i});
        return chunk[0] > 0;
    }
    std::atomic<bool> refuse{false};
};

// A GeneralHost whose links are the fakes above (link type 3), or none for other types.
class TestHost : public GeneralHost {
public:
    TestHost(uint16_t handle, std::shared_ptr<LinkParam> param, EventLog& log, DrivenClock* clock)
        : GeneralHost(handle, std::move(param)), log_(log), clock_(clock) {}
    ~TestHost() override = default;
    FakePhysical* physical = nullptr;
    FakeTransport* transport = nullptr;
    std::atomic<int> linksMade{0};
    int nextOpenResult = 0;

protected:
    bool createLink(int linkType, std::unique_ptr<AbstractPhysical>& p,
                    std::unique_ptr<AbstractTransport>& t) override {
        if (linkType != LinkParam::kLinkTypeUsbHid) return GeneralHost::createLink(linkType, p, t);
        auto phy = std::make_unique<FakePhysical>(getHandle(), log_, clock_);
        phy->openResult = nextOpenResult;
        physical = phy.get();
        auto tr = std::make_unique<FakeTransport>(getHandle());
        transport = tr.get();
        p = std::move(phy);
        t = std::move(tr);
        ++linksMade;
        return true;
    }

private:
    EventLog& log_;
    DrivenClock* clock_;
};

}  // namespace host_test
