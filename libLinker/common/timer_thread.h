#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// Runs a task periodically on a thread of its own: the first run one interval after the
// start, each later run one interval after the previous run returned, until stopped.
//
// Stopping never waits for a run of the task that is under way: the stopper may hold a
// lock that the task is waiting for (a control's mutex, a scheduler's mutex), so a join
// there would deadlock. A stop that finds the thread waiting wakes it and joins it; a stop
// that finds the task running (on another thread, or from inside the task itself) only
// clears the running flag, and the loop ends as soon as the task returns. The loop keeps
// its own state (flag, mutex, condition variable, a copy of the task), so the timer may be
// stopped or deleted from inside its own task. No new run starts after a stop returns.
class TimerThread {
public:
    explicit TimerThread(uint16_t ownerHandle);
    ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    void setTask(std::function<void()> task);
    void startTimer(std::chrono::milliseconds interval);
    void stopTimer();

private:
    struct Loop;
    static void runLoop(std::shared_ptr<Loop> loop, int64_t intervalMs, uint16_t ownerHandle);
    bool calledFromLoop() const;

    std::function<void()> task_;
    std::atomic<bool> running_{false};
    std::shared_ptr<Loop> loop_;  // the mutex, condition variable and flag the current loop uses
    std::thread thread_;
    uint16_t ownerHandle_;
};

// Blocks the calling thread for the given library milliseconds; 0 and negative return at once.
void sleepMs(int milliseconds);
