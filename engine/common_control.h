#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/api_record.h"
#include "engine/api_schedule_listener.h"
#include "engine/base_task.h"
#include "engine/locked_queue.h"
#include "engine/result.h"
#include "engine/vove_packet.h"
#include "libLinker/host/tx_scheduled_data.h"

class AbstractHost;
class TimerThread;
class HostDataListenerAction;
class HostStateListenerAction;

// One outstanding command of a control's send window.
struct RespHandlerEntry {
    std::shared_ptr<BaseVovePacket> packet;
    int64_t startTime = 0;  // monotonic 100-ns ticks; reset at each time-out resend
    bool isSend = false;
    bool isNeedToRetry = false;
};

// Runs a control's tasks one at a time, sends their packets through a sliding window via the
// Tx scheduler, resends on time-out and failed status, and reports every outcome.
//
// Locks: mMutex (recursive) guards the task engine and is taken before the Tx scheduler's and
// the API scheduler's locks. The Tx scheduler calls getData/getPriority without mMutex, so the
// window, the current task pointer and the response timer each sit behind a leaf mutex
// (mWindowMutex, mTimerMutex) that is never held while calling out.
//
// Controls must be owned by shared pointers (make_shared): the response timer and the
// listener actions reach the control through weak pointers, so nothing runs on a control
// that is gone.
class DazaruCommonControl : public ITxScheduledData, public std::enable_shared_from_this<DazaruCommonControl> {
public:
    DazaruCommonControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);

    // Slots 0-2.
    std::vector<uint8_t> getData() override;
    int getPriority() override;
    std::string getLockerKey() override;
    // Slot 3.
    virtual void clearResource();
    // Slot 4.
    ~DazaruCommonControl() override;
    // Slot 5.
    virtual void destroy();
    virtual bool isNotifyFromDevice(const std::vector<uint8_t>& frame);
    virtual bool isDeviceRhoDone(const std::vector<uint8_t>& frame);
    virtual void stop();
    virtual void stopOnFail();
    virtual void notifyAppListenerProgress(int kind, std::shared_ptr<DazaruBaseTask> task, int completed, int total);
    virtual bool isDeviceCancelRequest(const std::vector<uint8_t>& frame);
    virtual void setCancelFlag(bool flag);
    virtual void setCommitFlag(bool flag);
    virtual bool isDoingCommit();
    virtual bool isDeviceCancelled();
    virtual bool isUserCancelled();
    virtual void cancelFota();
    virtual bool isScanNotify(const std::vector<uint8_t>& frame);
    // Slot 19: the API dispatch. The base serves no API id.
    virtual bool execApi(ApiInfo info);

    // Runs execApi with the record marked as the one being handled on this thread, so the
    // tasks its handler queues and the parameters it rejects belong to that record. The
    // device calls this instead of execApi.
    bool runApiRecord(ApiInfo info);

    // Marks, for its lifetime and on this thread, the API record that this control handles.
    class ApiRecordScope {
    public:
        ApiRecordScope(const DazaruCommonControl& control, ApiRecordId recordId);
        ~ApiRecordScope();
        ApiRecordScope(const ApiRecordScope&) = delete;
        ApiRecordScope& operator=(const ApiRecordScope&) = delete;
    };

    void init();
    void setHandle(uint16_t handle, const std::string& name);
    void setTargetDevice(int target);
    std::shared_ptr<DazaruBaseTask> getCurrentTask();

    void addTask(std::shared_ptr<DazaruBaseTask> task);
    void addSkipTask(int skipStage, std::shared_ptr<DazaruBaseTask> task);
    void runNextTask();
    void checkSkipTask();
    void startTask(std::shared_ptr<DazaruBaseTask> task);
    void slindingToSendCmd();
    void execNextCmd();

    void startRspTimer();
    void stopRspTimer();
    void RspTimeoutTask();
    bool doTimeoutRetry();
    bool doFailRetry(RespHandlerEntry& entry);
    // Delivers the record; an ending status ends the API record being handled on this thread
    // (none outside a handler).
    void updateResult(BaseMessage& record);
    // The same for a record that belongs to the API record `recordId`.
    void updateResult(BaseMessage& record, ApiRecordId recordId);
    void doCallbackByThread(const BaseMessage& record);
    void ClearBufferCallBack();

    // The API record a queued or running task belongs to (kNoApiRecord when none).
    ApiRecordId recordIdOf(const std::shared_ptr<DazaruBaseTask>& task);
    // A delivered result of a task with mIsReportResult: its record, or a failure when the
    // task produced none.
    void reportTaskResult(const std::shared_ptr<DazaruBaseTask>& task);
    // Drops every waiting API record of the device, as a time-out does.
    void clearApiRecords();

    std::atomic<UpdateResultCallback> mUpdateResultCallback{nullptr};
    std::atomic<ApiResultCallback> mApiResultCallback{nullptr};
    std::string mControlKey = "CommonControlKey";
    std::atomic<uint32_t> SLINDING_WINDOW_COUNT{1};
    uint32_t mRspTimerInterval = 2000;
    uint16_t mHandle;
    std::string mTag;
    std::recursive_mutex mMutex;
    std::shared_ptr<AbstractHost> mHost;
    IApiScheduleListener* mApiScheduleListener;
    LockedQueue<std::shared_ptr<BaseVovePacket>> mTaskCmdQueue;
    LockedQueue<std::shared_ptr<DazaruBaseTask>> mTaskQueue;
    // Changed only with both mMutex and mWindowMutex held; read with either.
    std::vector<RespHandlerEntry> mRespHandler;
    std::shared_ptr<DazaruBaseTask> mCurrentTask;
    std::map<int, std::vector<std::shared_ptr<DazaruBaseTask>>> mSkipTaskMap;
    // Leaf lock of mRespHandler and mCurrentTask (see the class comment).
    std::mutex mWindowMutex;

protected:
    // Replaces the current task; under mMutex.
    void setCurrentTask(std::shared_ptr<DazaruBaseTask> task);
    void log(const std::string& text, int level = 2) const;

private:
    void registerListeners();
    void unregisterListeners();
    void stopRspTimerInternal();
    void onRspTick(uint64_t generation);
    std::string taskTypeName(const std::shared_ptr<DazaruBaseTask>& task) const;
    void reportNoResult(const std::shared_ptr<DazaruBaseTask>& task);
    ApiRecordId handledRecordId() const;

    std::unique_ptr<TimerThread> mRspTimer;
    std::mutex mTimerMutex;  // leaf lock of mRspTimer, mRspTimerRunning and mTimerGeneration
    bool mRspTimerRunning = false;
    uint64_t mTimerGeneration = 0;

    // Under mMutex: the API record of each queued or running task.
    std::map<const DazaruBaseTask*, ApiRecordId> mTaskRecords;

    // The listener actions and the names they are registered under (empty when not registered).
    std::shared_ptr<HostDataListenerAction> mDataAction;
    std::shared_ptr<HostStateListenerAction> mStateAction;
    std::string mDataActionName;
    std::string mStateActionName;
    std::mutex mListenerMutex;
};
