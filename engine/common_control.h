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
#include "engine/control_keys.h"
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
    // A sensitive packet marked in flight on the link; the mark goes when the entry leaves.
    bool sensitiveMarked = false;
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
struct ApiHandlerRow;

class DazaruCommonControl : public ITxScheduledData, public std::enable_shared_from_this<DazaruCommonControl> {
public:
    DazaruCommonControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);

    // For the Tx scheduler: the bytes of the first window packet marked for a resend or not
    // sent yet (a command starts the response timer), empty when there is none; the current
    // task's priority (None when idle); the control key, under which the schedulers lock.
    std::vector<uint8_t> getData() override;
    int getPriority() override;
    std::string getLockerKey() override;
    // Drops the waiting tasks and commands, the window and the current task, and unlocks the
    // Tx scheduler.
    virtual void clearResource();
    // Stops the response timer and leaves the host; calls nothing virtual.
    ~DazaruCommonControl() override;
    // Stops, clears, leaves the host and its listener managers and drops the callbacks.
    virtual void destroy();
    // A frame that no window packet took: delivered as an indication record when it is one
    // that this control reports (true).
    virtual bool isNotifyFromDevice(const std::vector<uint8_t>& frame);
    // Stop the response timer.
    virtual void stop();
    virtual void stopOnFail();
    // Told of every frame that reaches the current task: how many of its commands have gone
    // out, of how many. The base tells nobody.
    virtual void notifyAppListenerProgress(int kind, std::shared_ptr<DazaruBaseTask> task, int completed, int total);
    // The firmware-update state the answer path asks about; the base runs no update, so it
    // never sees a role handover or a cancel request, is never cancelled or committing, and
    // its flags and cancelFota do nothing.
    virtual bool isDeviceRhoDone(const std::vector<uint8_t>& frame);
    virtual bool isDeviceCancelRequest(const std::vector<uint8_t>& frame);
    virtual void setCancelFlag(bool flag);
    virtual void setCommitFlag(bool flag);
    virtual bool isDoingCommit();
    virtual bool isDeviceCancelled();
    virtual bool isUserCancelled();
    virtual void cancelFota();
    // A scan report, taken before any window packet sees the frame; the base takes none.
    virtual bool isScanNotify(const std::vector<uint8_t>& frame);
    // The API dispatch: runs the handler of info's API id, false when the id has none. The
    // base serves the common queries, or the rows it was given.
    virtual bool execApi(ApiInfo info);
    // The rows the base's execApi runs instead of the common queries alone: the device adds
    // those of features above the engine (the host's raw channels, the UC features). The rows
    // must outlive the control.
    void setApiHandlers(const std::vector<ApiHandlerRow>& rows) { mApiHandlers = &rows; }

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
    std::shared_ptr<DazaruBaseTask> getCurrentTask() const;

    void addTask(std::shared_ptr<DazaruBaseTask> task);
    // Queued together: none of them starts before all are queued, so the failure of one that
    // runs first drops the others with it.
    void addTasks(std::vector<std::shared_ptr<DazaruBaseTask>> tasks);
    // Files the task under the stage: a finished task of the same skip chain that reports the
    // stage leaves it out. A task leaves every stage when it starts or is left out.
    void addSkipTask(int skipStage, std::shared_ptr<DazaruBaseTask> task);
    void runNextTask();
    // After a task has ended: the next one, unless the task that ended is no longer the
    // current one (a clean-up while it ended, and a task started since, which goes on).
    void runNextTaskAfter(const std::shared_ptr<DazaruBaseTask>& ended);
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

    // The answer path's window work. Each takes the task lock, then the window lock.
    // The packets in the window, in send order.
    std::vector<std::shared_ptr<BaseVovePacket>> windowPackets();
    // A window packet whose answer failed its status: marked for a resend while it has retries
    // left (true), else its failure is reported (false). True, with nothing done, when the
    // packet has left the window meanwhile.
    bool retryFailedPacket(const std::shared_ptr<BaseVovePacket>& packet);
    // Takes an answered packet out of the window.
    void removeFromWindow(const std::shared_ptr<BaseVovePacket>& packet);
    bool isWindowEmpty();

    // The recursive lock of the task engine. Held by the answer path while it handles a frame;
    // whoever holds it keeps tasks from starting or ending.
    std::recursive_mutex& taskMutex() const;
    // Commands of the current task not yet in the window.
    size_t waitingCommandCount() const;
    // Drops those commands and queues these in their place, in order.
    void replaceWaitingCommands(const std::vector<std::shared_ptr<BaseVovePacket>>& packets);
    // Tasks waiting behind the current one.
    size_t queuedTaskCount() const;
    // The names of the packets in the window, in send order.
    std::vector<std::string> windowCommandNames() const;
    // Tasks still filed under that skip stage.
    size_t skipTaskCount(int skipStage) const;

    std::atomic<UpdateResultCallback> mUpdateResultCallback{nullptr};
    // Set each time a custom command is queued, cleared when the host stops receiving them.
    std::atomic<uint8_t> mCustomCmdReceiving{0};
    std::atomic<ApiResultCallback> mApiResultCallback{nullptr};
    std::string mControlKey = controlKey(ControlKind::Common);
    std::atomic<uint32_t> SLINDING_WINDOW_COUNT{1};
    // Read by the timer start on the Tx side while a handler may change it.
    std::atomic<uint32_t> mRspTimerInterval{2000};
    // A time-out record drops the device's waiting API records; off for a control that serves
    // none, so requests queued meanwhile keep their results.
    std::atomic<bool> mTimeoutClearsApiRecords{true};
    uint16_t mHandle;
    std::string mTag;
    std::shared_ptr<AbstractHost> mHost;
    IApiScheduleListener* mApiScheduleListener;

protected:
    // What getData handed out of the window: nothing, a packet marked for a resend, or one not
    // sent yet; logged by logWindowPick (called without any lock held).
    enum class WindowPick { None, Resend, FirstSend };
    virtual void logWindowPick(size_t windowSize, WindowPick pick) const;
    // Replaces the current task; under mMutex.
    void setCurrentTask(std::shared_ptr<DazaruBaseTask> task);
    void log(const std::string& text, int level = 2) const;

private:
    mutable std::recursive_mutex mMutex;
    LockedQueue<std::shared_ptr<BaseVovePacket>> mTaskCmdQueue;
    LockedQueue<std::shared_ptr<DazaruBaseTask>> mTaskQueue;
    // Changed only with both mMutex and mWindowMutex held; read with either.
    std::vector<RespHandlerEntry> mRespHandler;
    std::shared_ptr<DazaruBaseTask> mCurrentTask;
    std::map<int, std::vector<std::shared_ptr<DazaruBaseTask>>> mSkipTaskMap;
    // Leaf lock of mRespHandler and mCurrentTask (see the class comment).
    mutable std::mutex mWindowMutex;
    const std::vector<ApiHandlerRow>* mApiHandlers = nullptr;

    void registerListeners();
    void unregisterListeners();
    // Takes the task out of every skip stage; under mMutex.
    void unfileSkipTask(const std::shared_ptr<DazaruBaseTask>& task);
    void stopRspTimerInternal();
    // Lifts the link's in-flight marks of entries that left the window (a count of them).
    void releaseSensitiveMarks(size_t count);
    static size_t sensitiveMarks(const std::vector<RespHandlerEntry>& entries);
    void onRspTick(uint64_t generation);
    // The window entry of the packet, or the end; under mWindowMutex.
    std::vector<RespHandlerEntry>::iterator windowEntryOf(const std::shared_ptr<BaseVovePacket>& packet);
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
