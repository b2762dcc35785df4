#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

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
