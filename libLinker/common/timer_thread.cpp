#include "libLinker/common/timer_thread.h"

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sstream>
#include <string>

#include "libLinker/common/let_go_threads.h"
#include "libLinker/common/log_sink_registry.h"
#include "platform/time.h"

// Everything the timer thread touches lives here, shared with the thread, so it stays
// valid when the TimerThread object is deleted while its loop is still finishing.
struct TimerThread::Loop {
    std::atomic<bool> running{true};
    std::mutex mutex;
    std::condition_variable cv;
    std::function<void()> task_;
    const std::shared_ptr<let_go_threads::Token> endToken = let_go_threads::makeToken();
    // Guarded by mutex.
    std::thread::id threadId;
    bool inTask = false;
    bool ended = false;
};

namespace {

const char kTag[] = "TimerThread";

std::string idText(std::thread::id id) {
    if (id == std::thread::id()) return "0";
    std::ostringstream out;
    out << id;
    return out.str();
}

void logStepLine(uint16_t handle, const std::string& step) {
    LogSinkRegistry::log(handle, 2, tagLine(kTag, "step", step));
}

}  // namespace

TimerThread::TimerThread(uint16_t ownerHandle) : ownerHandle_(ownerHandle) {}

TimerThread::~TimerThread() {
    stopTimer();
    // Deleted from inside its own task: the loop ends by itself once the task returns.
    if (thread_.joinable()) let_go_threads::adopt(std::move(thread_), loop_->endToken);
}

bool TimerThread::calledFromLoop() const {
    if (!loop_) return false;
    std::lock_guard<std::mutex> lock(loop_->mutex);
    return !loop_->ended && loop_->threadId == std::this_thread::get_id();
}

void TimerThread::setTask(std::function<void()> task) {
    assert(thread_.get_id() != std::this_thread::get_id());
    assert(!running_);
    // Without assertions (release builds) a misuse is refused rather than corrupting a running loop.
    if (calledFromLoop() || running_) return;
    task_ = std::move(task);
}

void TimerThread::startTimer(std::chrono::milliseconds interval) {
    assert(thread_.get_id() != std::this_thread::get_id());
    assert(task_);
    assert(!running_);
    if (calledFromLoop() || !task_ || running_) return;
    // A previous loop of this object (stopped, not restarted by any user) is let go first.
    if (thread_.joinable()) {
        bool inTask;
        {
            std::lock_guard<std::mutex> lock(loop_->mutex);
            inTask = loop_->inTask && !loop_->ended;
        }
        if (inTask)
            let_go_threads::adopt(std::move(thread_), loop_->endToken);
        else
            thread_.join();
    }

    auto loop = std::make_shared<Loop>();
    loop->task_ = task_;
    loop_ = loop;
    running_ = true;
    // The loop takes this mutex before its first run, so thread_ is assigned before the task
    // can touch this object (stop or delete it).
    std::lock_guard<std::mutex> lock(loop->mutex);
    thread_ = std::thread(&TimerThread::runLoop, loop, static_cast<int64_t>(interval.count()), ownerHandle_);
}

void TimerThread::runLoop(std::shared_ptr<Loop> started, int64_t intervalMs, uint16_t ownerHandle) {
    // Destroyed last: the loop, with the task's copy, is released before the end is marked.
    const let_go_threads::ThreadEnd end(started->endToken);
    const std::shared_ptr<Loop> loop = std::move(started);
    {
        std::lock_guard<std::mutex> lock(loop->mutex);
        loop->threadId = std::this_thread::get_id();
    }
    logStepLine(ownerHandle, "startTimer, variable = thread_id: " + idText(std::this_thread::get_id()));

    std::unique_lock<std::mutex> lock(loop->mutex);
    while (loop->running) {
        if (intervalMs > 0)
            loop->cv.wait_for(lock, platform::realDuration(intervalMs), [&] { return !loop->running; });
        if (!loop->running) break;
        loop->inTask = true;
        lock.unlock();
        try {
            loop->task_();
        } catch (const std::exception& e) {
            LogSinkRegistry::log(ownerHandle, 0, tagLine(kTag, "exception", e.what()));
        } catch (...) {
            LogSinkRegistry::log(ownerHandle, 0, tagLine(kTag, "exception", "unknown exception"));
        }
        lock.lock();
        loop->inTask = false;
    }
    loop->ended = true;
}

void TimerThread::stopTimer() {
    running_ = false;
    std::shared_ptr<Loop> loop = loop_;
    std::thread::id loopId;
    bool fromLoop = false;
    bool inTask = false;
    if (loop) {
        std::lock_guard<std::mutex> lock(loop->mutex);
        loopId = loop->threadId;
        fromLoop = !loop->ended && loopId == std::this_thread::get_id();
        inTask = loop->inTask && !loop->ended;
        // Cleared under the mutex so a loop about to wait cannot miss the wake-up.
        loop->running = false;
    }
    logStepLine(ownerHandle_, "stopTimer, variable = thread_id: " + idText(loopId));
    if (loop) loop->cv.notify_one();
    logStepLine(ownerHandle_, "notify_one");
    if (!fromLoop && thread_.joinable()) {
        logStepLine(ownerHandle_, "joinable");
        // A running task may be blocked on a lock this caller holds: let it finish on its own.
        if (inTask)
            let_go_threads::adopt(std::move(thread_), loop->endToken);
        else
            thread_.join();
    }
    logStepLine(ownerHandle_, "stopTimer running");
}

void sleepMs(int milliseconds) { platform::sleepMs(milliseconds); }
