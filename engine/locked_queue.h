#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/time.h"

// A queue that guards itself; a reader may wait for the next element.
template <typename T>
class LockedQueue {
public:
    LockedQueue() = default;
    ~LockedQueue() { clear(); }
    LockedQueue(const LockedQueue&) = delete;
    LockedQueue& operator=(const LockedQueue&) = delete;

    void push(T value) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQueue.push_back(std::move(value));
        }
        mCondition.notify_one();
    }

    // Blocks until an element is there, then moves the front one into out.
    bool waitAndPop(T& out) {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [this] { return !mQueue.empty(); });
        out = std::move(mQueue.front());
        mQueue.pop_front();
        return true;
    }

    // Waits up to ms of library time for an element, or until stop says so (tested when the wait
    // begins and at each wake()); true when an element was moved into out. A stop leaves the
    // elements where they are.
    bool waitAndPopFor(T& out, int64_t ms, const std::function<bool()>& stop = {}) {
        std::unique_lock<std::mutex> lock(mMutex);
        const auto stopped = [&] { return stop && stop(); };
        mCondition.wait_for(lock, platform::realDuration(ms), [&] { return !mQueue.empty() || stopped(); });
        if (mQueue.empty() || stopped()) return false;
        out = std::move(mQueue.front());
        mQueue.pop_front();
        return true;
    }

    // Wakes every waiter to test its stop condition again.
    void wake() {
        { std::lock_guard<std::mutex> lock(mMutex); }
        mCondition.notify_all();
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        while (!mQueue.empty()) mQueue.pop_front();
    }

    size_t size() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mQueue.size();
    }

private:
    std::deque<T> mQueue;
    mutable std::mutex mMutex;
    std::condition_variable mCondition;
};
