#include "engine/common_control.h"
#include "engine/common_control_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <type_traits>

#include "engine/codes.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "engine/host_listener_action.h"
#include "engine/name_tables.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/common/timer_thread.h"
#include "libLinker/host/abstract_host.h"
#include "libLinker/transport/sensitive_frames.h"
#include "platform/time.h"

namespace {

constexpr int kTypeStart = FotaResultType::TaskStart;
constexpr int kTypeTimeoutResend = FotaResultType::TimeoutResend;
constexpr int kTypeOtherIndication = 20004;

// The API records whose handlers run on this thread, innermost last. Kept trivially
// destructible: some runtimes free a thread-local's storage before they run its destructor.
struct HandledRecord {
    const DazaruCommonControl* control;
    ApiRecordId recordId;
};
constexpr size_t kMaxHandledDepth = 32;
struct HandledRecords {
    HandledRecord records[kMaxHandledDepth];
    size_t depth;  // may pass the capacity: the records beyond it are not kept
};
static_assert(std::is_trivially_destructible<HandledRecords>::value, "a thread-local must not need a destructor");
thread_local HandledRecords tHandledRecords{};

BaseMessage makeRecord(int type, int status, double value1, double value2, const std::string& message) {
    BaseMessage r;
    r.type = type;
    r.status = status;
    r.value1 = value1;
    r.value2 = value2;
    std::snprintf(r.message, sizeof r.message, "%s", message.c_str());
    return r;
}

uint16_t le16(const std::vector<uint8_t>& f, size_t i) { return static_cast<uint16_t>(f[i] | f[i + 1] << 8); }

}  // namespace

DazaruCommonControl::ApiRecordScope::ApiRecordScope(const DazaruCommonControl& control, ApiRecordId recordId) {
    HandledRecords& handled = tHandledRecords;
    if (handled.depth < kMaxHandledDepth) handled.records[handled.depth] = {&control, recordId};
    ++handled.depth;
}

DazaruCommonControl::ApiRecordScope::~ApiRecordScope() { --tHandledRecords.depth; }

DazaruCommonControl::DazaruCommonControl(uint16_t handle, IApiScheduleListener* listener,
                                         std::shared_ptr<AbstractHost> host)
    : mHandle(handle),
      mTag("DazaruCommonControl(" + uint16ToHex(handle, false) + ")"),
      mHost(std::move(host)),
      mApiScheduleListener(listener) {}

DazaruCommonControl::~DazaruCommonControl() {
    // No virtual calls here: the derived parts are gone already.
    stopRspTimerInternal();
    if (mHost) mHost->removeScheduledData(this);
    unregisterListeners();
    mSkipTaskMap.clear();
    size_t marks = 0;
    {
        std::lock_guard<std::mutex> lock(mWindowMutex);
        marks = sensitiveMarks(mRespHandler);
        mRespHandler.clear();
        mCurrentTask.reset();
    }
    releaseSensitiveMarks(marks);
    mTaskCmdQueue.clear();
    mTaskQueue.clear();
    mTaskRecords.clear();
}

void DazaruCommonControl::log(const std::string& text, int level) const {
    LogSinkRegistry::log(mHandle, level, "tag = " + mTag + text);
}

std::string DazaruCommonControl::taskTypeName(const std::shared_ptr<DazaruBaseTask>& task) const {
    return task ? commandName(task->mTaskType) : std::string();
}

// ---- construction and attachment ----

void DazaruCommonControl::registerListeners() {
    std::lock_guard<std::mutex> lock(mListenerMutex);
    log(", step = addHostDataListener-begin");
    if (mHost) {
        mDataAction = std::make_shared<HostDataListenerAction>(mHandle, this);
        if (mHost->getDataListenerMgr().addListener(mTag, mDataAction)) mDataActionName = mTag;
    }
    log(", step = addHostDataListener-end");
    log(", step = addHostStateListener-begin");
    if (mHost) {
        mStateAction = std::make_shared<HostStateListenerAction>(mHandle, this);
        if (mHost->getStateListenerMgr().addListener(mTag, mStateAction)) mStateActionName = mTag;
    } else {
        log(", step = addHostStateListener fail, warning = mHost is null", 0);
    }
    log(", step = addHostStateListener-end");
}

void DazaruCommonControl::unregisterListeners() {
    std::lock_guard<std::mutex> lock(mListenerMutex);
    // Only names this control registered itself: another control may hold a name it failed to get.
    if (mHost) {
        if (!mStateActionName.empty()) mHost->getStateListenerMgr().removeListener(mStateActionName);
        if (!mDataActionName.empty()) mHost->getDataListenerMgr().removeListener(mDataActionName);
    }
    mStateActionName.clear();
    mDataActionName.clear();
    mDataAction.reset();
    mStateAction.reset();
}

void DazaruCommonControl::init() {
    registerListeners();
    log(", step = initTaskQueue-begin");
    clearResource();
    log(", step = initTaskQueue-end");
}

void DazaruCommonControl::setHandle(uint16_t handle, const std::string& name) {
    bool registered;
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        registered = !mDataActionName.empty() || !mStateActionName.empty();
    }
    if (registered) unregisterListeners();
    mHandle = handle;
    mTag = name + "(" + uint16ToHex(handle, false) + ")";
    if (registered) registerListeners();
}

void DazaruCommonControl::setTargetDevice(int target) {
    std::shared_ptr<FotaData> data = FotaDataMap::getInstance().getFotaData(mHandle);
    if (!data) return;
    data->mTargetDevice = static_cast<uint32_t>(target);
    uint32_t recipient;
    switch (target) {
    case 4: recipient = 0; break;
    case 5:
    case 6: recipient = 1; break;
    default: recipient = static_cast<uint32_t>(target); break;
    }
    data->mCmdRecipient = recipient;
}

std::shared_ptr<DazaruBaseTask> DazaruCommonControl::getCurrentTask() const {
    std::lock_guard<std::mutex> lock(mWindowMutex);
    return mCurrentTask;
}

void DazaruCommonControl::setCurrentTask(std::shared_ptr<DazaruBaseTask> task) {
    std::shared_ptr<DazaruBaseTask> previous;
    {
        std::lock_guard<std::mutex> lock(mWindowMutex);
        previous = std::move(mCurrentTask);
        mCurrentTask = std::move(task);
    }
    if (previous && previous != mCurrentTask) mTaskRecords.erase(previous.get());
}

// ---- API records ----

bool DazaruCommonControl::execApi(ApiInfo info) {
    return runApiHandlers(*this, mApiHandlers ? *mApiHandlers : commonApiHandlers(), info);
}

bool DazaruCommonControl::runApiRecord(ApiInfo info) {
    // Held while the handler queues its tasks: an answer to the first task's command must not
    // finish that task before the handler has queued (and filed under their skip stages) the
    // tasks that go with it.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ApiRecordScope scope(*this, info.recordId);
    return execApi(std::move(info));
}

ApiRecordId DazaruCommonControl::handledRecordId() const {
    const HandledRecords& handled = tHandledRecords;
    for (size_t i = std::min(handled.depth, kMaxHandledDepth); i > 0; --i)
        if (handled.records[i - 1].control == this) return handled.records[i - 1].recordId;
    return kNoApiRecord;
}

ApiRecordId DazaruCommonControl::recordIdOf(const std::shared_ptr<DazaruBaseTask>& task) {
    if (!task) return kNoApiRecord;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto it = mTaskRecords.find(task.get());
    return it == mTaskRecords.end() ? kNoApiRecord : it->second;
}

void DazaruCommonControl::clearApiRecords() {
    if (mApiScheduleListener) mApiScheduleListener->onScheduleClear(std::string(mControlKey));
}

// ---- task engine ----

void DazaruCommonControl::addTask(std::shared_ptr<DazaruBaseTask> task) { addTasks({std::move(task)}); }

void DazaruCommonControl::addTasks(std::vector<std::shared_ptr<DazaruBaseTask>> tasks) {
    log(", step = addTask-begin");
    tasks.erase(std::remove(tasks.begin(), tasks.end(), nullptr), tasks.end());
    if (tasks.empty()) {
        log(", warning = taskObj is null", 0);
        return;
    }
    try {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        for (const std::shared_ptr<DazaruBaseTask>& task : tasks) {
            log(", step = addTask: " + taskTypeName(task));
            mTaskRecords[task.get()] = handledRecordId();
            task->mApiRecordId = mTaskRecords[task.get()];
            mTaskQueue.push(task);
        }
        std::shared_ptr<DazaruBaseTask> current = getCurrentTask();
        if (!current)
            runNextTask();
        else
            log(", step = mCurrentTask: " + taskTypeName(current));
    } catch (const std::exception& e) {
        log(", exception = " + std::string(e.what()), 0);
    }
    log(", step = addTask-end");
}

void DazaruCommonControl::addSkipTask(int skipStage, std::shared_ptr<DazaruBaseTask> task) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mSkipTaskMap[skipStage].push_back(std::move(task));
}

void DazaruCommonControl::runNextTask() {
    log(", step = runNextTask-begin");
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    try {
        if (mTaskQueue.size() == 0) {
            setCurrentTask(nullptr);
            log(", step = mTaskQueue-isEmpty");
            return;
        }
        checkSkipTask();
        if (mTaskQueue.size() == 0) {
            setCurrentTask(nullptr);
            log(", step = mTaskQueue-isEmpty");
            return;
        }
        std::shared_ptr<DazaruBaseTask> task;
        mTaskQueue.waitAndPop(task);
        setCurrentTask(task);
        // Running: no later decision can leave it out.
        unfileSkipTask(task);
        if (!task) {
            log(", step = mCurrentTask is null");
            return;
        }
        task->genTaskCmdList();
        startTask(task);
    } catch (const std::exception& e) {
        log(", exception = " + std::string(e.what()), 0);
        // The failing task stays current while its failure is reported, so work queued by the
        // next API record waits for the runNextTask below.
        std::shared_ptr<DazaruBaseTask> failed = getCurrentTask();
        if (failed && failed->mIsReportResult) reportNoResult(failed);
        setCurrentTask(nullptr);
        runNextTask();
    }
    log(", step = runNextTask-end");
}

void DazaruCommonControl::runNextTaskAfter(const std::shared_ptr<DazaruBaseTask>& ended) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (getCurrentTask() != ended) {
        log(", step = runNextTask: the task that ended is no longer the current one");
        return;
    }
    runNextTask();
}

void DazaruCommonControl::checkSkipTask() {
    std::shared_ptr<DazaruBaseTask> current = getCurrentTask();
    if (!current) return;
    const int stage = current->mSkipStage;
    log(", step = checkSkipTask() skip type:" + skipTypeName(stage));
    if (stage == 12 || mSkipTaskMap.empty()) return;
    std::vector<std::shared_ptr<DazaruBaseTask>> skipped;
    for (const auto& task : mSkipTaskMap[stage])
        if (task && task->mSkipChain == current->mSkipChain) skipped.push_back(task);
    if (skipped.empty()) {
        log(", step = No skip task");
        return;
    }
    std::vector<std::shared_ptr<DazaruBaseTask>> kept;
    while (mTaskQueue.size() != 0) {
        std::shared_ptr<DazaruBaseTask> task;
        mTaskQueue.waitAndPop(task);
        if (task && std::find(skipped.begin(), skipped.end(), task) != skipped.end()) {
            unfileSkipTask(task);
            mTaskRecords.erase(task.get());
            log(", step = mTaskQueue-skip task: " + task->mName);
            continue;
        }
        kept.push_back(std::move(task));
    }
    for (auto& task : kept) mTaskQueue.push(std::move(task));
}

void DazaruCommonControl::unfileSkipTask(const std::shared_ptr<DazaruBaseTask>& task) {
    for (auto it = mSkipTaskMap.begin(); it != mSkipTaskMap.end();) {
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), task), list.end());
        it = list.empty() ? mSkipTaskMap.erase(it) : std::next(it);
    }
}

void DazaruCommonControl::startTask(std::shared_ptr<DazaruBaseTask> task) {
    log(", step = startTask-begin");
    if (!task) return;
    BaseMessage start = makeRecord(kTypeStart, EngineStatus::Notify, 0, 0, "start task " + task->mName);
    updateResult(start, kNoApiRecord);
    const std::vector<std::shared_ptr<BaseVovePacket>> packets = task->getTaskCmdList();
    if (packets.empty()) {
        log(", step = task " + task->mName + " has no command. Run next task.");
        if (task->mIsReportResult) reportNoResult(task);
        runNextTask();
        return;
    }
    for (const auto& packet : packets) mTaskCmdQueue.push(packet);
    slindingToSendCmd();
    log(", step = startTask-end");
}

void DazaruCommonControl::slindingToSendCmd() {
    log(", step = slindingToSendCmd()");
    const uint32_t window = SLINDING_WINDOW_COUNT;
    const std::vector<std::string> names = windowCommandNames();
    const size_t n = names.size();
    const size_t remain = n < window ? window - n : 0;
    log(", variable = SLINDING_WINDOW_COUNT: " + std::to_string(window));
    log(", variable = mRespHandler.size(): " + std::to_string(n));
    log(", variable = remainToSendCount: " + std::to_string(remain));
    for (const auto& name : names) log(", variable = mRespHandler cmd tag: " + name);
    for (size_t i = 0; i < remain; ++i) execNextCmd();
}

void DazaruCommonControl::execNextCmd() {
    log(", step = execNextCmd-begin");
    if (mTaskCmdQueue.size() == 0) {
        log(", step = mTaskCmdQueue is empty");
        return;
    }
    std::shared_ptr<BaseVovePacket> packet;
    mTaskCmdQueue.waitAndPop(packet);
    if (!packet) {
        log(", step = mCurrentCmd is null");
        return;
    }
    BaseMessage start = makeRecord(kTypeStart, EngineStatus::Notify, 0, 0, "start command " + packet->mName);
    updateResult(start, kNoApiRecord);
    {
        std::lock_guard<std::mutex> lock(mWindowMutex);
        mRespHandler.push_back(RespHandlerEntry{packet, platform::monotonicTicks(), false, false});
    }
    log(", step = sendToScheduler");
    log(", variable = cmd:" + packet->mName);
    if (mHost) mHost->scheduleData(this);
    log(", step = execNextCmd-end");
}

// ---- the answer path's window ----

std::vector<RespHandlerEntry>::iterator DazaruCommonControl::windowEntryOf(const std::shared_ptr<BaseVovePacket>& packet) {
    return std::find_if(mRespHandler.begin(), mRespHandler.end(),
                        [&](const RespHandlerEntry& e) { return e.packet == packet; });
}

std::vector<std::shared_ptr<BaseVovePacket>> DazaruCommonControl::windowPackets() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::lock_guard<std::mutex> windowLock(mWindowMutex);
    std::vector<std::shared_ptr<BaseVovePacket>> packets;
    for (const auto& entry : mRespHandler) packets.push_back(entry.packet);
    return packets;
}

bool DazaruCommonControl::retryFailedPacket(const std::shared_ptr<BaseVovePacket>& packet) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::vector<RespHandlerEntry>::iterator it;
    {
        std::lock_guard<std::mutex> windowLock(mWindowMutex);
        it = windowEntryOf(packet);
        // A callback may have emptied the window meanwhile: nothing is left to resend or fail.
        if (it == mRespHandler.end()) return true;
    }
    // The entry itself, so that its resend mark takes effect; it stays while mMutex is held.
    return doFailRetry(*it);
}

void DazaruCommonControl::removeFromWindow(const std::shared_ptr<BaseVovePacket>& packet) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    size_t marks = 0;
    {
        std::lock_guard<std::mutex> windowLock(mWindowMutex);
        auto it = windowEntryOf(packet);
        if (it == mRespHandler.end()) return;
        marks = it->sensitiveMarked ? 1 : 0;
        mRespHandler.erase(it);
    }
    releaseSensitiveMarks(marks);
}

size_t DazaruCommonControl::sensitiveMarks(const std::vector<RespHandlerEntry>& entries) {
    size_t n = 0;
    for (const auto& entry : entries) n += entry.sensitiveMarked ? 1 : 0;
    return n;
}

void DazaruCommonControl::releaseSensitiveMarks(size_t count) {
    for (size_t i = 0; i < count && mHost; ++i) mHost->setSensitiveInFlight(false);
}

bool DazaruCommonControl::isWindowEmpty() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::lock_guard<std::mutex> windowLock(mWindowMutex);
    return mRespHandler.empty();
}

std::recursive_mutex& DazaruCommonControl::taskMutex() const { return mMutex; }

size_t DazaruCommonControl::waitingCommandCount() const { return mTaskCmdQueue.size(); }

void DazaruCommonControl::replaceWaitingCommands(const std::vector<std::shared_ptr<BaseVovePacket>>& packets) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    log(", step = replaceWaitingCommands, variable = count: " + std::to_string(packets.size()));
    mTaskCmdQueue.clear();
    for (const auto& packet : packets) mTaskCmdQueue.push(packet);
}

size_t DazaruCommonControl::queuedTaskCount() const { return mTaskQueue.size(); }

std::vector<std::string> DazaruCommonControl::windowCommandNames() const {
    std::lock_guard<std::mutex> lock(mWindowMutex);
    std::vector<std::string> names;
    for (const auto& entry : mRespHandler) names.push_back(entry.packet ? entry.packet->mName : std::string());
    return names;
}

size_t DazaruCommonControl::skipTaskCount(int skipStage) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto it = mSkipTaskMap.find(skipStage);
    return it == mSkipTaskMap.end() ? 0 : it->second.size();
}

// ---- Tx scheduler side ----

std::vector<uint8_t> DazaruCommonControl::getData() {
    std::shared_ptr<BaseVovePacket> packet;
    size_t n;
    WindowPick pick = WindowPick::None;
    bool markSensitive = false;
    {
        std::lock_guard<std::mutex> lock(mWindowMutex);
        n = mRespHandler.size();
        for (auto& entry : mRespHandler) {
            if (entry.isNeedToRetry) {
                entry.isNeedToRetry = false;
                pick = WindowPick::Resend;
            } else if (!entry.isSend) {
                entry.isSend = true;
                pick = WindowPick::FirstSend;
            } else {
                continue;
            }
            packet = entry.packet;
            if (packet && packet->isSensitive() && !entry.sensitiveMarked) markSensitive = entry.sensitiveMarked = true;
            break;
        }
    }
    if (markSensitive) {
        // Before the first send: from now on no dump shows this command's frames past their
        // headers, and while it is in flight none shows what goes out.
        sensitive_frames::addCommandId(packet->mVoveCmdId);
        if (mHost) mHost->setSensitiveInFlight(true);
    }
    logWindowPick(n, pick);
    if (!packet) return {};
    if (packet->mCmdType == 0x5A) startRspTimer();
    return packet->mRawPacket;
}

void DazaruCommonControl::logWindowPick(size_t windowSize, WindowPick pick) const {
    log(", step = getData(), variable = mRespHandler size: " + std::to_string(windowSize));
    if (pick == WindowPick::Resend) log(", step = getData(), variable = isNeedToRetry: true");
    if (pick == WindowPick::FirstSend) log(", step = getData(), variable = isSend: false");
}

int DazaruCommonControl::getPriority() {
    std::shared_ptr<DazaruBaseTask> current = getCurrentTask();
    return current ? current->mPriority : static_cast<int>(TxSchedulePriority::None);
}

std::string DazaruCommonControl::getLockerKey() { return mControlKey; }

// ---- teardown ----

void DazaruCommonControl::clearResource() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    log(", step = clearResource()");
    mTaskCmdQueue.clear();
    mTaskQueue.clear();
    size_t marks = 0;
    {
        std::lock_guard<std::mutex> windowLock(mWindowMutex);
        marks = sensitiveMarks(mRespHandler);
        mRespHandler.clear();
    }
    releaseSensitiveMarks(marks);
    if (mHost) mHost->unlockScheduler(getLockerKey());
    setCurrentTask(nullptr);
    mTaskRecords.clear();
    mSkipTaskMap.clear();
}

void DazaruCommonControl::stop() { stopRspTimer(); }

void DazaruCommonControl::stopOnFail() { stopRspTimer(); }

void DazaruCommonControl::destroy() {
    log(", step = destroy()");
    stop();
    clearResource();
    if (mHost) {
        mHost->unlockScheduler(mControlKey);
        mHost->removeScheduledData(this);
    }
    unregisterListeners();
    mUpdateResultCallback = nullptr;
    mApiResultCallback = nullptr;
}

// ---- slots that only firmware-update and feature controls fill in ----

bool DazaruCommonControl::isDeviceRhoDone(const std::vector<uint8_t>&) { return false; }
void DazaruCommonControl::notifyAppListenerProgress(int, std::shared_ptr<DazaruBaseTask>, int, int) {}
bool DazaruCommonControl::isDeviceCancelRequest(const std::vector<uint8_t>&) { return false; }
void DazaruCommonControl::setCancelFlag(bool) {}
void DazaruCommonControl::setCommitFlag(bool) {}
bool DazaruCommonControl::isDoingCommit() { return false; }
bool DazaruCommonControl::isDeviceCancelled() { return false; }
bool DazaruCommonControl::isUserCancelled() { return false; }
void DazaruCommonControl::cancelFota() {}
bool DazaruCommonControl::isScanNotify(const std::vector<uint8_t>&) { return false; }

// ---- response timer ----

void DazaruCommonControl::startRspTimer() {
    std::unique_ptr<TimerThread> old;
    {
        std::lock_guard<std::mutex> lock(mTimerMutex);
        if (mRspTimer && mRspTimerRunning) return;
        std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
        if (weak.expired()) {
            log(", step = startRspTimer(), warning = control is not shared-owned, no response timer", 0);
            return;
        }
        old = std::move(mRspTimer);
        ++mTimerGeneration;
        log(", step = startRspTimer()");
        const uint64_t generation = mTimerGeneration;
        auto timer = std::make_unique<TimerThread>(mHandle);
        timer->setTask([weak, generation] {
            // A control that is gone, or a timer that was replaced or stopped, is left alone.
            if (std::shared_ptr<DazaruCommonControl> self = weak.lock()) self->onRspTick(generation);
        });
        const uint32_t interval = mRspTimerInterval;
        timer->startTimer(std::chrono::milliseconds(interval));
        mRspTimer = std::move(timer);
        mRspTimerRunning = true;
        log(", step = Rsp Timer started with timeout(ms): " + std::to_string(interval));
    }
    // A stopped timer is freed outside the lock (its thread may be ending).
    if (old) old->stopTimer();
}

void DazaruCommonControl::stopRspTimer() {
    try {
        stopRspTimerInternal();
    } catch (const std::exception& e) {
        log(", exception = " + std::string(e.what()), 0);
    }
}

void DazaruCommonControl::stopRspTimerInternal() {
    std::unique_ptr<TimerThread> timer;
    {
        std::lock_guard<std::mutex> lock(mTimerMutex);
        if (!mRspTimer) return;
        mRspTimerRunning = false;
        ++mTimerGeneration;
        timer = std::move(mRspTimer);
    }
    log(", step = stopRspTimer()");
    // Never waits for a tick that is running (it may wait for a lock the caller holds, or be
    // this very thread); that tick sees the generation moved on and does nothing.
    timer->stopTimer();
    timer.reset();
}

void DazaruCommonControl::onRspTick(uint64_t generation) {
    log(", step = RspTimeoutTask()");
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    {
        std::lock_guard<std::mutex> timerLock(mTimerMutex);
        if (!mRspTimer || !mRspTimerRunning || generation != mTimerGeneration) return;
    }
    RspTimeoutTask();
}

void DazaruCommonControl::RspTimeoutTask() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::shared_ptr<DazaruBaseTask> current = getCurrentTask();
    if (!current) {
        if (mHost) mHost->unlockScheduler(getLockerKey());
        setCurrentTask(nullptr);
        return;
    }
    log(", step = RspTimeoutTask: " + taskTypeName(current));
    if (!doTimeoutRetry()) {
        if (mHost) mHost->unlockScheduler(getLockerKey());
        log(", step = DazaruCommonControl.onResponseTimeout()");
    }
}

bool DazaruCommonControl::doTimeoutRetry() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    log(", step = doTimeoutRetry()");
    const std::vector<std::shared_ptr<BaseVovePacket>> packets = windowPackets();
    for (const auto& packet : packets) {
        if (!packet) continue;
        int64_t startTime;
        {
            std::lock_guard<std::mutex> windowLock(mWindowMutex);
            auto it = windowEntryOf(packet);
            if (it == mRespHandler.end()) continue;  // answered or cleared by a callback meanwhile
            startTime = it->startTime;
        }
        const int64_t now = platform::monotonicTicks();
        const int64_t duration = (now - startTime) / platform::kTicksPerMs;
        log(", variable = check command: " + packet->mName);
        // Ages run on the monotonic clock; the lines show wall-clock times.
        const int64_t wallNow = platform::wallClockTicks();
        log(", variable = StartTime: " + ticksToLocalTimeText(wallNow - (now - startTime)));
        log(", variable = DateTime.Now: " + ticksToLocalTimeText(wallNow));
        log(", variable = duration: " + std::to_string(duration) + "ms");
        // Every send, the last resend included, gets its full response time-out.
        if (duration < 0 || duration < static_cast<int64_t>(packet->mTimeout)) continue;

        if (packet->mRetryCount >= packet->mMaxRetry) {
            log(", step = doTimeoutRetry() retry maximum", 0);
            log(", variable = command: " + packet->mName, 0);
            std::shared_ptr<DazaruBaseTask> current = getCurrentTask();
            BaseMessage record = makeRecord(packet->mResultType, EngineStatus::Timeout, 0, 0,
                                            taskTypeName(current) + "->" + packet->mName + ":" +
                                                resultCodeName(packet->mResultCode) + " timeout");
            const ApiRecordId recordId = recordIdOf(current);
            // Stopped before the record goes out: whatever the record's delivery starts must not
            // be dropped by this control's clean-up.
            stopOnFail();
            clearResource();
            updateResult(record, recordId);
            return false;
        }

        log(", step = doTimeoutRetry() find a timeout cmd: " + packet->mName);
        BaseMessage resend = makeRecord(kTypeTimeoutResend, EngineStatus::Notify, 0, 0,
                                        "doTimeoutRetry() find a timeout cmd: " + packet->mName);
        updateResult(resend, kNoApiRecord);
        bool stillOut = false;
        {
            std::lock_guard<std::mutex> windowLock(mWindowMutex);
            auto it = windowEntryOf(packet);
            if (it != mRespHandler.end()) {
                it->startTime = platform::monotonicTicks();
                it->isNeedToRetry = true;
                stillOut = true;
            }
        }
        if (!stillOut) continue;
        ++packet->mRetryCount;
        if (mHost) mHost->scheduleData(this);
    }
    return true;
}

bool DazaruCommonControl::doFailRetry(RespHandlerEntry& entry) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::shared_ptr<BaseVovePacket> packet = entry.packet;
    log(", step = doFailRetry()");
    if (!packet) return false;
    log(", variable = retry count: " + std::to_string(packet->mRetryCount));
    if (packet->mRetryCount < packet->mMaxRetry) {
        ++packet->mRetryCount;
        {
            std::lock_guard<std::mutex> windowLock(mWindowMutex);
            entry.isNeedToRetry = true;
        }
        if (mHost) mHost->scheduleData(this);
        return true;
    }
    log(", step = retry maximum");
    std::shared_ptr<DazaruBaseTask> current = getCurrentTask();
    BaseMessage record = makeRecord(packet->mResultType, EngineStatus::Fail, 0, 0,
                                    taskTypeName(current) + "->" + packet->mName + ":" +
                                        resultCodeName(packet->mResultCode) + " fail");
    const ApiRecordId recordId = recordIdOf(current);
    stopOnFail();
    clearResource();
    updateResult(record, recordId);
    return false;
}

// ---- results ----

void DazaruCommonControl::updateResult(BaseMessage& record) { updateResult(record, handledRecordId()); }

void DazaruCommonControl::updateResult(BaseMessage& record, ApiRecordId recordId) {
    log(", step = updateResult");
    try {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        std::shared_ptr<DazaruBaseTask> current = getCurrentTask();
        if (current)
            log(", step = updateResult: " + taskTypeName(current) + ". Status: " + statusName(record.status));
        else
            log(", step = updateResult. Status: " + statusName(record.status));
        // A time-out drops the device's waiting records before the host hears of it, so that a
        // request the host makes in answer to the time-out is not dropped with them.
        if (record.status == EngineStatus::Timeout && mTimeoutClearsApiRecords && mApiScheduleListener)
            mApiScheduleListener->onScheduleClear(std::string(mControlKey));
        doCallbackByThread(record);
        if (mApiScheduleListener) {
            switch (record.status) {
            case EngineStatus::Success:
            case EngineStatus::Cancel:
            case EngineStatus::Fail:
                mApiScheduleListener->onScheduleComplete(std::string(mControlKey), recordId);
                break;
            default:
                break;
            }
        }
    } catch (const std::exception& e) {
        log(", exception = " + std::string(e.what()), 0);
    }
}

void DazaruCommonControl::doCallbackByThread(const BaseMessage& record) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    log(", step = doCallbackByThread. Status: " + statusName(record.status));
    // The update-result callback reads the message as a terminated text; the API-result
    // callback gets all of it, since a binary message may fill it to its last byte.
    if (UpdateResultCallback update = mUpdateResultCallback) {
        char text[sizeof record.message];
        std::memcpy(text, record.message, sizeof text);
        text[sizeof text - 1] = '\0';
        update(record.status, record.type, text);
    }
    if (ApiResultCallback api = mApiResultCallback) {
        Result result;
        result.type = record.type;
        result.status = record.status;
        result.value1 = record.value1;
        result.value2 = record.value2;
        std::memcpy(result.message, record.message, sizeof result.message);
        api(result);
    }
}

void DazaruCommonControl::reportNoResult(const std::shared_ptr<DazaruBaseTask>& task) {
    BaseMessage record = makeRecord(-1, EngineStatus::Fail, 0, 0, task->mName + ": no result");
    updateResult(record, recordIdOf(task));
}

void DazaruCommonControl::reportTaskResult(const std::shared_ptr<DazaruBaseTask>& task) {
    if (!task) return;
    // getResult runs for every finished task (it may write device state), and a task may hand
    // its report on to a later task by clearing the flag there: the flag is read afterwards.
    std::shared_ptr<BaseMessage> result = task->getResult();
    if (!task->mIsReportResult) return;
    if (!result) {
        reportNoResult(task);
        return;
    }
    BaseMessage record = *result;
    updateResult(record, recordIdOf(task));
}

void DazaruCommonControl::ClearBufferCallBack() {
    log(", step = ClearBufferCallBack");
    if (mHost) mHost->ClearBufferQueue();
}

// ---- device indications ----

bool DazaruCommonControl::isNotifyFromDevice(const std::vector<uint8_t>& frame) {
    if (frame.size() < 7) return false;
    const uint8_t type = frame[2];
    const uint16_t id = le16(frame, 5);
    BaseMessage record = makeRecord(0, EngineStatus::Notify, 0, 0, "");
    auto stepLines = [&](const char* step) {
        log(std::string(", step = ") + step);
        log(", notify_recv = " + toPrefixedHex(frame));
    };

    if (frame.size() >= 11 && type == 0x5A && id == 0x0900 && frame[9] == 0) {
        stepLines("Get notify for RHO done.");
        const uint16_t module = le16(frame, 7);
        if (module != 20) {
            log(", step = isNotifyFromDevice, warning = module != 20", 0);
            return false;
        }
        if (std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle))
            device->mAgentChannelFlag = frame[10] == 1 ? 1 : 0;
        record.value1 = 401;
        record.value2 = frame[10];
    } else if (frame.size() >= 8 && type == 0x5C && id == 0x2C80) {
        stepLines("Get notify for status update from device.");
        record.value1 = 301;
        record.value2 = frame[7];
        std::snprintf(record.message, sizeof record.message, "%u", static_cast<unsigned>(frame[7]));
    } else if (frame.size() >= 10 && type == 0x5C && id == 0x2C82) {
        const uint16_t n = le16(frame, 7);
        // Sub-id 6 carries a 16-bit value; without its second byte the frame means nothing.
        if (n == 6 && frame.size() < 11) return false;
        stepLines("Get notify for status update from device.");
        record.value1 = n + 200;
        record.value2 = n == 6 ? static_cast<double>(static_cast<int16_t>(le16(frame, 9))) : frame[9];
    } else if (frame.size() >= 11 && (type == 0x5C || type == 0x5D) && id == 0x0901 && frame[9] == 0) {
        stepLines("Get notify for status update from device.");
        record.value1 = le16(frame, 7);
        record.value2 = frame[10];
    } else if (type == 0x5D && !isFrameReported(frame)) {
        record.type = kTypeOtherIndication;
        const size_t n = std::min<size_t>(frame.size() - 1, sizeof record.message - 1);
        std::memcpy(record.message, frame.data() + 1, n);
        record.message[n] = '\0';
    } else {
        return false;
    }
    updateResult(record, kNoApiRecord);
    return true;
}
