#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "libLinker/host/tx_scheduled_data.h"

class TimerThread;


// Picks which control may send next on a connection: weighted credits among three priority
// queues, and a lock that keeps the connection for a High or Middle sender until it unlocks
// with its key, offers itself again (at High, or at Middle when it holds a Middle lock) or the
// lock timer expires.
class DazaruTxScheduler {
public:
    static constexpr int64_t kLockTimeoutMs = 20000;

    DazaruTxScheduler(uint16_t handle, ITxScheduleListener* listener);
    ~DazaruTxScheduler();
    DazaruTxScheduler(const DazaruTxScheduler&) = delete;
    DazaruTxScheduler& operator=(const DazaruTxScheduler&) = delete;

    void scheduleData(ITxScheduledData* data);
    void unlockScheduler(const std::string lockerKey);
    void clear();
    // Forgets every queued occurrence of an offer, and the lock if it holds it, so the scheduler
    // never calls into it again. Controls call it before they go away.
    void removeScheduledData(ITxScheduledData* data);

    bool isLocked();
    ITxScheduledData* currentTxData();

private:
    void process();
    ITxScheduledData* selectNext();
    bool anyQueued();
    void startLockTimer();
    void stopLockTimer();
    void TimeoutTask(uint64_t generation);
    void log(const std::string& step);

    // Lets the destructor wait for expiries still running: a stopped timer lets a running task
    // finish on its own, and that task uses this scheduler.
    struct ExpiryGate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = true;
        int running = 0;
    };

    std::string mTag;
    uint16_t mHandle;
    int32_t mHighCredit = 10;
    int32_t mMiddleCredit = 5;
    int32_t mLowCredit = 1;
    std::deque<ITxScheduledData*> mTxQueueHigh;
    std::deque<ITxScheduledData*> mTxQueueMiddle;
    std::deque<ITxScheduledData*> mTxQueueLow;
    std::mutex mHighMutex;
    std::mutex mMiddleMutex;
    std::mutex mLowMutex;
    std::recursive_mutex mMutex;
    ITxScheduledData* mCurrentTxData = nullptr;
    int mLockedPriority = -1;  // the holder's priority when it took the lock
    ITxScheduleListener* mListener;
    std::unique_ptr<TimerThread> mLockTimer;
    // Bumped whenever the lock timer is armed or stopped; an expiry of an older timer does nothing.
    uint64_t mLockGeneration = 0;
    std::shared_ptr<ExpiryGate> mExpiryGate = std::make_shared<ExpiryGate>();
};
