#include "engine/api_scheduler.h"

#include <exception>

#include "libLinker/common/log_sink_registry.h"
#include "platform/time.h"

namespace {

std::atomic<ApiRecordId> gNextRecordId{1};

const char* priorityText(uint32_t priority) {
    switch (priority) {
        case 0: return "mCurrentApiData.priority: High";
        case 1: return "mCurrentApiData.priority: Middle";
        case 2: return "mCurrentApiData.priority: Low";
        default: return "mCurrentApiData.priority: None...";
    }
}

}  // namespace

DazaruApiScheduler::DazaruApiScheduler(uint16_t handle, IApiScheduleListener* listener)
    : mTag(makeLogTag("DazaruApiScheduler", handle)), mHandle(handle), mListener(listener) {}

void DazaruApiScheduler::log(const std::string& text, int level) const {
    LogSinkRegistry::log(mHandle, level, "tag = " + mTag + text);
}

size_t DazaruApiScheduler::sizeOf(std::deque<Record>& queue, std::mutex& queueMutex) {
    std::lock_guard<std::mutex> lock(queueMutex);
    return queue.size();
}

bool DazaruApiScheduler::queuesEmptyLocked() {
    return sizeOf(mApiQueueHigh, mHighMutex) == 0 && sizeOf(mApiQueueMiddle, mMiddleMutex) == 0 &&
           sizeOf(mApiQueueLow, mLowMutex) == 0;
}

void DazaruApiScheduler::scheduleApi(std::shared_ptr<BaseApiScheduleData> record) {
    if (mStopFlag.load()) {
        log(", step = scheduleApi() stop");
        return;
    }
    log(", step = scheduleApi()");
    if (record) {
        std::deque<Record>* queue = nullptr;
        std::mutex* queueMutex = nullptr;
        switch (record->priority) {
            case 0: queue = &mApiQueueHigh; queueMutex = &mHighMutex; break;
            case 1: queue = &mApiQueueMiddle; queueMutex = &mMiddleMutex; break;
            case 2: queue = &mApiQueueLow; queueMutex = &mLowMutex; break;
            default: break;
        }
        if (queue != nullptr) {
            std::lock_guard<std::mutex> lock(mMutex);
            std::lock_guard<std::mutex> qlock(*queueMutex);
            record->apiInfo.recordId = gNextRecordId.fetch_add(1);
            queue->push_back(std::move(record));
        }
    }
    process();
}

void DazaruApiScheduler::selectNextLocked() {
    const bool highWaiting = sizeOf(mApiQueueHigh, mHighMutex) != 0;
    const bool middleWaiting = sizeOf(mApiQueueMiddle, mMiddleMutex) != 0;
    const bool lowWaiting = sizeOf(mApiQueueLow, mLowMutex) != 0;
    auto takeFront = [this](std::deque<Record>& queue, std::mutex& queueMutex) {
        std::lock_guard<std::mutex> lock(queueMutex);
        mCurrentApiData = std::move(queue.front());
        queue.pop_front();
    };
    // A credit left high by a queue that was cleared does not compete: otherwise a pass
    // with only High records waiting could choose nothing for ever.
    if (highWaiting && (!middleWaiting || mCreditHigh >= mCreditMiddle) &&
        (!lowWaiting || mCreditHigh >= mCreditLow)) {
        log(", step = mApiQueueHigh");
        takeFront(mApiQueueHigh, mHighMutex);
        mCreditHigh = 10;
        if (sizeOf(mApiQueueMiddle, mMiddleMutex) != 0) ++mCreditMiddle;
        if (sizeOf(mApiQueueLow, mLowMutex) != 0) ++mCreditLow;
    } else if (middleWaiting &&
               (!lowWaiting || (mCreditMiddle >= mCreditHigh && mCreditMiddle >= mCreditLow))) {
        log(", step = mApiQueueMiddle");
        takeFront(mApiQueueMiddle, mMiddleMutex);
        if (sizeOf(mApiQueueHigh, mHighMutex) != 0) mCreditHigh += 5;
        mCreditMiddle = 5;
        if (sizeOf(mApiQueueLow, mLowMutex) != 0) ++mCreditLow;
    } else if (lowWaiting) {
        log(", step = mApiQueueLow");
        takeFront(mApiQueueLow, mLowMutex);
        if (sizeOf(mApiQueueHigh, mHighMutex) != 0) mCreditHigh += 5;
        if (sizeOf(mApiQueueMiddle, mMiddleMutex) != 0) ++mCreditMiddle;
        mCreditLow = 1;
    }
}

void DazaruApiScheduler::process() {
    if (mStopFlag.load()) {
        log(", step = process() stop");
        return;
    }
    log(", step = process()");
    std::unique_lock<std::mutex> lock(mMutex);
    if (mCurrentApiData) {
        log(", step = mCurrentApiData is not null");
        return;
    }
    if (mDispatching) {
        // The thread in the loop below runs the next record once its call returns.
        log(", step = process() dispatching");
        return;
    }
    mDispatching = true;
    while (!mStopFlag.load()) {
        selectNextLocked();
        bool run = false;
        ApiInfo info;
        if (mCurrentApiData) {
            log(", step = mCurrentApiData lockerKey is " + mCurrentApiData->lockerKey);
            if (mCurrentApiData->apiInfo.apiId == kApiIdNone) {
                log(", step = apiData is null");
                mCurrentApiData.reset();
            } else {
                info = mCurrentApiData->apiInfo;
                run = true;
            }
        }
        if (!mCurrentApiData) log(", step = ApiQueue is empty");
        if (run) {
            // The record is current before the lock goes, so no other thread starts one.
            lock.unlock();
            if (mListener != nullptr) mListener->onScheduleUpdated(std::move(info));
            lock.lock();
            if (mCurrentApiData) break;  // the record runs on; its end starts the next
            continue;                    // it ended during the call: the next one's turn
        }
        if (queuesEmptyLocked()) break;
        lock.unlock();
        platform::sleepMs(1);
        lock.lock();
    }
    mDispatching = false;
    log(", step = process done");
}

void DazaruApiScheduler::unlockScheduler(const std::string& lockerKey) {
    unlock(lockerKey, false, kNoApiRecord);
}

void DazaruApiScheduler::unlockScheduler(const std::string& lockerKey, ApiRecordId recordId) {
    unlock(lockerKey, true, recordId);
}

void DazaruApiScheduler::unlock(const std::string& lockerKey, bool checkId, ApiRecordId recordId) {
    log(", step = unlockScheduler()");
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mCurrentApiData) {
            log(", step = mCurrentApiData is null");
            return;
        }
        if (lockerKey != mCurrentApiData->lockerKey) {
            log(", notifyScheduleComplete step not WORK " + mCurrentApiData->lockerKey + ", " + lockerKey);
            return;
        }
        if (checkId && recordId != mCurrentApiData->apiInfo.recordId) {
            log(", notifyScheduleComplete step not WORK record " +
                std::to_string(mCurrentApiData->apiInfo.recordId) + ", " + std::to_string(recordId));
            return;
        }
        log(std::string(", step = ") + priorityText(mCurrentApiData->priority));
        log(", step = next");
        mCurrentApiData.reset();
    }
    process();
}

void DazaruApiScheduler::clear() {
    log(", step = clear()");
    std::lock_guard<std::mutex> lock(mMutex);
    mCurrentApiData.reset();
    try {
        {
            std::lock_guard<std::mutex> q(mHighMutex);
            mApiQueueHigh.clear();
        }
        {
            std::lock_guard<std::mutex> q(mMiddleMutex);
            mApiQueueMiddle.clear();
        }
        {
            std::lock_guard<std::mutex> q(mLowMutex);
            mApiQueueLow.clear();
        }
    } catch (const std::exception& e) {
        log(std::string(", exception = ") + e.what(), 0);
    }
}
