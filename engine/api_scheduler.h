// Runs a device's API records one at a time, in priority order, each until the control
// that serves it ends it.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "engine/api_record.h"
#include "engine/api_schedule_listener.h"

class DazaruApiScheduler {
public:
    DazaruApiScheduler(uint16_t handle, IApiScheduleListener* listener);

    // Queues the record and runs the next one when the scheduler is idle (then on this
    // thread, before returning). Assigns the record its identity.
    void scheduleApi(std::shared_ptr<BaseApiScheduleData> record);
    // Makes the next record current when none is.
    void process();
    // Ends the current record when its locker key is `lockerKey`.
    void unlockScheduler(const std::string& lockerKey);
    // Ends the current record only when it is the record `recordId` and carries
    // `lockerKey`; kNoApiRecord ends nothing.
    void unlockScheduler(const std::string& lockerKey, ApiRecordId recordId);
    // Forgets the current record and drops every queued one.
    void clear();

    // Set by the device's stop; nothing is queued or run any more afterwards.
    std::atomic<bool> mStopFlag{false};

private:
    using Record = std::shared_ptr<BaseApiScheduleData>;

    void log(const std::string& text, int level = 2) const;
    void unlock(const std::string& lockerKey, bool checkId, ApiRecordId recordId);
    // Under mMutex: moves the chosen queue's front record into mCurrentApiData.
    void selectNextLocked();
    bool queuesEmptyLocked();
    static size_t sizeOf(std::deque<Record>& queue, std::mutex& queueMutex);

    std::string mTag;
    int mHandle;
    int32_t mCreditHigh = 10;
    int32_t mCreditMiddle = 5;
    int32_t mCreditLow = 1;
    std::deque<Record> mApiQueueHigh;
    std::deque<Record> mApiQueueMiddle;
    std::deque<Record> mApiQueueLow;
    std::mutex mHighMutex;
    std::mutex mMiddleMutex;
    std::mutex mLowMutex;
    // Never held while the listener runs: the listener takes control locks, and controls
    // reach the scheduler while holding theirs.
    std::mutex mMutex;
    Record mCurrentApiData;
    // A thread is inside process's loop. Only that thread starts records; a record ended
    // meanwhile (on any thread) is followed by the loop, not by a nested run.
    bool mDispatching = false;
    IApiScheduleListener* mListener;
};
