/*
 * Decides which offer is sent next and lets one High or Middle offer at a time hold the line until
 * it is unlocked, removed, offered again or timed out. scheduleData queues an offer and runs
 * process, which picks one through selectNext, asks it for its bytes and hands them to the
 * listener; freeing the line runs process again. The holder, the credits and the lock timer are
 * guarded by mMutex, which is recursive because these methods call each other; a queue's own mutex
 * is taken inside it. Offers are not owned, so one must be removed before it is destroyed.
 */
#include "libLinker/host/dazaru_tx_scheduler.h"

#include <algorithm>
#include <exception>

#include "libLinker/common/log_sink_registry.h"
#include "libLinker/common/timer_thread.h"
#include "platform/time.h"


namespace {
// The queue must not be empty. Callers test that in a separate step, which holds because queues
// are changed only under mMutex.
void popFront(std::deque<ITxScheduledData*>& queue, std::mutex& mutex, ITxScheduledData*& out) {
    std::lock_guard<std::mutex> lock(mutex);
    out = queue.front();
    queue.pop_front();
}
bool isEmpty(std::deque<ITxScheduledData*>& queue, std::mutex& mutex) {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.empty();
}
}  // namespace

DazaruTxScheduler::DazaruTxScheduler(uint16_t handle, ITxScheduleListener* listener)
    : mTag(makeLogTag("DazaruTxScheduler", handle)), mHandle(handle), mListener(listener) {}

DazaruTxScheduler::~DazaruTxScheduler() {
    {
        // Given back before the wait below, since an expiry under way may need mMutex to finish.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        stopLockTimer();
        mCurrentTxData = nullptr;
    }
    // An expiry still running (its timer let it finish on its own) uses this object.
    std::unique_lock<std::mutex> gate(mExpiryGate->mutex);
    // An expiry that comes later finds the gate closed and leaves without touching this object.
    // The scheduler must not be destroyed from inside onScheduleTimeout: that expiry is counted in
    // running, so the wait would never end.
    mExpiryGate->open = false;
    mExpiryGate->cv.wait(gate, [this] { return mExpiryGate->running == 0; });
}

void DazaruTxScheduler::log(const std::string& step) { logTagged(mHandle, 2, mTag, "step", step); }

void DazaruTxScheduler::scheduleData(ITxScheduledData* data) {
    log("scheduleData()");
    if (!data) return;
    const int priority = data->getPriority();
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        switch (priority) {
            case static_cast<int>(TxSchedulePriority::High): {
                std::lock_guard<std::mutex> q(mHighMutex);
                mTxQueueHigh.push_back(data);
                break;
            }
            case static_cast<int>(TxSchedulePriority::Middle): {
                std::lock_guard<std::mutex> q(mMiddleMutex);
                mTxQueueMiddle.push_back(data);
                break;
            }
            case static_cast<int>(TxSchedulePriority::Low): {
                std::lock_guard<std::mutex> q(mLowMutex);
                mTxQueueLow.push_back(data);
                break;
            }
            // An unknown priority is not queued, but process still runs below.
            default:
                break;
        }
        // A holder offering itself again at High gives up its own lock, and so does a Middle
        // holder at Middle: that offer is the resend of the command it holds the lock for, which
        // behind its own lock would never go out.
        const bool givesUpOwnLock = priority == static_cast<int>(TxSchedulePriority::High) ||
                               (priority == static_cast<int>(TxSchedulePriority::Middle) && mLockedPriority == priority);
        // Keys are compared, not pointers, so a different offer with the holder's key frees the
        // line too.
        if (givesUpOwnLock && mCurrentTxData && data->getLockerKey() == mCurrentTxData->getLockerKey()) {
            stopLockTimer();
            mCurrentTxData = nullptr;
        }
        process();
    }
}

void DazaruTxScheduler::unlockScheduler(const std::string lockerKey) {
    log("unlockScheduler()");
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mCurrentTxData) {
        log("mCurrentTxData is null");
        return;
    }
    // An unlock that comes late, after another key has taken the line, must not free the new
    // holder.
    if (mCurrentTxData->getLockerKey() != lockerKey) return;
    switch (mCurrentTxData->getPriority()) {
        case 0: log("mCurrentTxData.priority: High"); break;
        case 1: log("mCurrentTxData.priority: Middle"); break;
        case 2: log("mCurrentTxData.priority: Low"); break;
        default: log("mCurrentTxData.priority: None..."); break;
    }
    log("next");
    stopLockTimer();
    mCurrentTxData = nullptr;
    process();
}

// Forgets the holder and all queued offers without sending anything; process is not run because
// nothing is left to pick.
void DazaruTxScheduler::clear() {
    log("clear()");
    try {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        stopLockTimer();
        mCurrentTxData = nullptr;
        {
            std::lock_guard<std::mutex> q(mHighMutex);
            mTxQueueHigh.clear();
        }
        {
            std::lock_guard<std::mutex> q(mMiddleMutex);
            mTxQueueMiddle.clear();
        }
        {
            std::lock_guard<std::mutex> q(mLowMutex);
            mTxQueueLow.clear();
        }
        // A credit left above High's for a now empty queue would keep a lone High offer waiting.
        mHighCredit = 10;
        mMiddleCredit = 5;
        mLowCredit = 1;
    } catch (const std::exception& e) {
        logTagged(mHandle, 0, mTag, "exception", e.what());
    }
}

void DazaruTxScheduler::removeScheduledData(ITxScheduledData* data) {
    if (!data) return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto drop = [data](std::deque<ITxScheduledData*>& queue, std::mutex& mutex, int32_t& credit, int32_t initial) {
        std::lock_guard<std::mutex> q(mutex);
        const auto before = queue.size();
        // Removes every entry of the offer, as it may have been queued more than once.
        queue.erase(std::remove(queue.begin(), queue.end(), data), queue.end());
        // An emptied queue must not keep a raised credit (it would block the others' turn).
        if (queue.empty() && before != 0) credit = initial;
    };
    drop(mTxQueueHigh, mHighMutex, mHighCredit, 10);
    drop(mTxQueueMiddle, mMiddleMutex, mMiddleCredit, 5);
    drop(mTxQueueLow, mLowMutex, mLowCredit, 1);
    // Only the holder's removal frees the line, so only then can a waiting offer move up.
    if (mCurrentTxData == data) {
        stopLockTimer();
        mCurrentTxData = nullptr;
        process();
    }
}

bool DazaruTxScheduler::isLocked() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mCurrentTxData != nullptr;
}

ITxScheduledData* DazaruTxScheduler::currentTxData() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mCurrentTxData;
}

bool DazaruTxScheduler::anyQueued() {
    return !isEmpty(mTxQueueHigh, mHighMutex) || !isEmpty(mTxQueueMiddle, mMiddleMutex) ||
           !isEmpty(mTxQueueLow, mLowMutex);
}

// Weighted turns: the taken queue's credit returns to its start value, and queues still waiting
// gain credit. From 10/5/1 with all three kept filled, six High offers raise Middle to 11, above
// High's 10, so Middle goes next; High then stands at 15, Middle at 5 and Low at 8. Credit is
// raised only for a queue that has entries, so an empty one cannot hold the others back. Returns
// null when nothing is queued.
ITxScheduledData* DazaruTxScheduler::selectNext() {
    const bool high = !isEmpty(mTxQueueHigh, mHighMutex);
    const bool middle = !isEmpty(mTxQueueMiddle, mMiddleMutex);
    const bool low = !isEmpty(mTxQueueLow, mLowMutex);
    ITxScheduledData* taken = nullptr;
    if (high && mHighCredit >= mMiddleCredit && mHighCredit >= mLowCredit) {
        log("mTxQueueHigh");
        popFront(mTxQueueHigh, mHighMutex, taken);
        mHighCredit = 10;
        if (!isEmpty(mTxQueueMiddle, mMiddleMutex)) mMiddleCredit += 1;
        if (!isEmpty(mTxQueueLow, mLowMutex)) mLowCredit += 1;
    } else if (middle && (!low || (mMiddleCredit >= mHighCredit && mMiddleCredit >= mLowCredit))) {
        log("mTxQueueMiddle");
        popFront(mTxQueueMiddle, mMiddleMutex, taken);
        if (!isEmpty(mTxQueueHigh, mHighMutex)) mHighCredit += 5;
        mMiddleCredit = 5;
        if (!isEmpty(mTxQueueLow, mLowMutex)) mLowCredit += 1;
    } else if (low) {
        log("mTxQueueLow");
        popFront(mTxQueueLow, mLowMutex, taken);
        if (!isEmpty(mTxQueueHigh, mHighMutex)) mHighCredit += 5;
        if (!isEmpty(mTxQueueMiddle, mMiddleMutex)) mMiddleCredit += 1;
        mLowCredit = 1;
    }
    return taken;
}

void DazaruTxScheduler::process() {
    log("process()");
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // One offer per round, 1 ms apart, until one holds the lock or nothing is queued.
    for (;;) {
        if (mCurrentTxData) {
            log("process()");
            log("mCurrentTxData is not null");
            break;
        }
        ITxScheduledData* taken = selectNext();
        if (taken) {
            // Set before getData and the listener run, so that a removal or unlock they cause on
            // this thread can be noticed: the pointer then no longer equals taken, and taken must
            // not be used again.
            mCurrentTxData = taken;
            log("mCurrentTxData lockerKey is " + taken->getLockerKey());
            const std::vector<uint8_t> txData = taken->getData();
            if (mCurrentTxData != taken) {
                // Removed while it produced its bytes: nothing more is asked of it.
            } else if (!txData.empty()) {
                if (mListener) mListener->onScheduleUpdated(txData);
                if (mCurrentTxData != taken) {
                    // Removed meanwhile; see above.
                } else if (const int priority = taken->getPriority();
                           priority == static_cast<int>(TxSchedulePriority::Low)) {
                    log("TxSchedulePriority is low, mCurrentTxData = null");
                    // A Low offer expects no unlock, so the line is free at once and the next
                    // round can pick another.
                    mCurrentTxData = nullptr;
                } else {
                    // Kept for scheduleData, which lets a Middle offer free the line only if the
                    // lock was taken at Middle.
                    mLockedPriority = priority;
                    startLockTimer();
                }
            } else {
                log("txData is null");
                mCurrentTxData = nullptr;
            }
        } else {
            log("TxQueue is empty");
        }
        // Three Low offers are sent in one call with two pauses between them. mMutex stays held
        // during a pause, so other threads' offers wait until this call ends.
        if (mCurrentTxData || !anyQueued()) break;
        platform::sleepMs(1);
        log("process()");
    }
    log("process done");
}

void DazaruTxScheduler::startLockTimer() {
    log("startLockTimer()");
    stopLockTimer();
    // Marks this lock period. If the count was 4, stopLockTimer made it 5 and this one gets 6, so
    // a late expiry carrying 4 no longer matches.
    const uint64_t generation = ++mLockGeneration;
    auto timer = std::make_unique<TimerThread>(mHandle);
    std::shared_ptr<ExpiryGate> gate = mExpiryGate;
    timer->setTask([this, gate, generation] {
        {
            std::lock_guard<std::mutex> lock(gate->mutex);
            // Tested before the first use of this, which may be gone by now; the gate itself lives
            // on through the captured shared pointer.
            if (!gate->open) return;
            ++gate->running;
        }
        // Counts the expiry out on every way out of the task, an exception included, or the
        // destructor would wait for ever.
        struct Leave {
            ExpiryGate& gate;
            ~Leave() {
                std::lock_guard<std::mutex> lock(gate.mutex);
                --gate.running;
                gate.cv.notify_all();
            }
        } leave{*gate};
        TimeoutTask(generation);
    });
    timer->startTimer(std::chrono::milliseconds(kLockTimeoutMs));
    // Stored after the start without a race: the caller holds mMutex, and TimeoutTask needs it
    // before it acts.
    mLockTimer = std::move(timer);
}

void DazaruTxScheduler::stopLockTimer() {
    log("stopLockTimer()");
    // Moved on even without a timer, before the timer is stopped.
    ++mLockGeneration;
    if (mLockTimer) {
        // Never waits for an expiry under way (it may be blocked on our mutex, or on a lock
        // the caller holds); that expiry sees the generation moved on and does nothing.
        mLockTimer->stopTimer();
        mLockTimer.reset();
    }
}

void DazaruTxScheduler::TimeoutTask(uint64_t generation) {
    ITxScheduledData* expired = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (generation != mLockGeneration) return;  // replaced or stopped meanwhile
        expired = mCurrentTxData;
    }
    log("TimeoutTask()");
    // Called without mMutex, so the listener may take a lock whose owner is waiting to enter the
    // scheduler.
    if (mListener) mListener->onScheduleTimeout(expired);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The listener, or another thread, may have freed or retaken the line meanwhile, for example
    // by offering the command again at High. The current holder then belongs to a newer period and
    // must be left alone.
    if (generation != mLockGeneration) return;
    mCurrentTxData = nullptr;
    process();
}
