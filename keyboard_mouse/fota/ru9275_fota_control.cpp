#include "keyboard_mouse/fota/ru9275_fota_control.h"

#include <cstdio>
#include <fstream>
#include <mutex>

#include "engine/codes.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "engine/name_tables.h"
#include "keyboard_mouse/fota/chip_commit.h"
#include "keyboard_mouse/fota/chip_status.h"
#include "keyboard_mouse/fota/chip_write.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"
#include "keyboard_mouse/rgb/rgb_save.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/host/abstract_host.h"
#include "platform/thread_id.h"

namespace {

constexpr int32_t kTypeProgress = 10000;
constexpr int32_t kTypeStep = 10010;
constexpr int32_t kTypeReadyToCommit = 10011;
constexpr int32_t kTypeUpdateFailure = 10013;
constexpr int32_t kTypeRgbSaveStart = 10001;
constexpr int32_t kTypeRgbSaved = 30043;
constexpr int32_t kTypeRgbSaveFail = 30044;

constexpr int kProgramTaskType = 132;
constexpr int kChecksumTaskType = 133;
constexpr int kRgbSaveTaskType = 168;

// The link change's notices share the engine's task-start type.
constexpr int32_t kTypeLinkChange = FotaResultType::TaskStart;

constexpr int kReconnectPauseMs = 1000;
constexpr uint32_t kReconnectPeriodMs = 2000;
constexpr uint32_t kMaxReconnectCount = 10;
// Longer than a period: the next tick's probe always takes the place of an unanswered one.
constexpr uint32_t kProbeWaitMs = 2 * kReconnectPeriodMs;
constexpr uint32_t kCisBlePeriodMs = 2000;
constexpr int kCisBlePauseMs = 100;
constexpr uint32_t kMaxCisBleCount = 10;

// The percentage of a task's answers so far: the programming counts to 99 (100 comes with the
// checksum), the RGB save to 100; none for other tasks or a task without commands.
bool progressOf(int taskType, int completed, int total, uint32_t& percent) {
    const float done = static_cast<float>(static_cast<uint32_t>(completed));
    const float all = static_cast<float>(static_cast<uint32_t>(total));
    switch (taskType) {
    case kChecksumTaskType: percent = 100; return true;
    case kProgramTaskType:
    case kRgbSaveTaskType: {
        if (total == 0) return false;
        const uint32_t limit = taskType == kProgramTaskType ? 99 : 100;
        const float scaled = done * static_cast<float>(limit) / all;
        // A recovery can resend more than the list holds.
        percent = scaled >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(scaled);
        return true;
    }
    default: return false;
    }
}

}  // namespace

DazaruRU9275FotaControl::DazaruRU9275FotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::RU9275Fota);
    mTag = "DazaruRU9275FotaControl(" + uint16ToHex(handle, false) + ")";
    // The update serves no API record: its time-outs leave the device's waiting requests alone.
    mTimeoutClearsApiRecords = false;
}

// Without the control mutex: a tick never outlives the control (it holds it while it runs), and
// the last owner may be a tick's own thread.
DazaruRU9275FotaControl::~DazaruRU9275FotaControl() {
    if (mCisBleTimer) mCisBleTimer->stopTimer();
    if (mReconnectTimer) mReconnectTimer->stopTimer();
}

void DazaruRU9275FotaControl::logStep(const std::string& message) const {
    LogSinkRegistry::logStep(mHandle, mTag, message);
}

void DazaruRU9275FotaControl::deliver(int32_t type, int32_t status, const std::string& message) {
    BaseMessage record;
    record.type = type;
    record.status = status;
    std::snprintf(record.message, sizeof record.message, "%s", message.c_str());
    updateResult(record, kNoApiRecord);
}

void DazaruRU9275FotaControl::lockLine(const char* name, const char* suffix) const {
    LogSinkRegistry::log(mHandle, 0,
                         "tag = " + mTag + "." + std::to_string(platform::currentThreadId()) + ", " + name + "." + suffix);
}

void DazaruRU9275FotaControl::locked(const char* name, const std::function<void()>& body) {
    lockLine(name, "enter_lock");
    {
        std::lock_guard<std::recursive_mutex> lock(taskMutex());
        lockLine(name, "locking");
        try {
            body();
        } catch (const std::exception& e) {
            logStep(std::string("exception = ") + e.what());
        }
    }
    lockLine(name, "exit_lock");
}

std::function<void()> DazaruRU9275FotaControl::callback(void (DazaruRU9275FotaControl::*step)()) {
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    return [weak, step] {
        std::shared_ptr<DazaruCommonControl> self = weak.lock();
        if (self) (static_cast<DazaruRU9275FotaControl&>(*self).*step)();
    };
}

std::function<void(const std::string&)> DazaruRU9275FotaControl::writeFailureHandler() {
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    return [weak](const std::string& text) {
        std::shared_ptr<DazaruCommonControl> self = weak.lock();
        if (!self) return;
        auto& control = static_cast<DazaruRU9275FotaControl&>(*self);
        control.clearResource();
        control.deliver(kTypeUpdateFailure, EngineStatus::Fail, text);
    };
}

// ---- the update ----

void DazaruRU9275FotaControl::startDataTransfer(FotaSettings settings) {
    // The ticks of an earlier run would count on and report its end in the middle of this one.
    StopReconnectTimerTask();
    stopCisBleTimerTask();
    logStep("clearCounter()");
    if (std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle)) fota->mCounterOfReconnect = 0;
    logStep("startDataTransfer-begin");
    logStep("BatteryLevelThrd= " + std::to_string(settings.mBatteryLevelThrd));
    logStep("RU9275_BIN_FILE_PATH= " + settings.mDeviceFilepath);
    deliver(kTypeStep, EngineStatus::Notify, "9275_startDataTransfer");
    locked("startDataTransfer", [&] {
        if (std::shared_ptr<RU9275FotaData> data = RU9275FotaDataMap::getInstance().getRU9275FotaData(mHandle))
            data->setBinFilePath(settings.mDeviceFilepath);
        SLINDING_WINDOW_COUNT = 1;
        mIsUserCancel = 0;
        mIsDoingCommit = 0;
        mIsReconnected = 0;
        mImageVerified = false;
        auto query = std::make_shared<RU9275QueryFotaInfoTask>(mHandle);
        query->mSendFotaStart = settings.mDeviceFlag;
        logStep("SLINDING_WINDOW_COUNT= " + std::to_string(SLINDING_WINDOW_COUNT.load()));
        logStep("fotaSettings.IS_CHANGE_CIS2BLE= " + std::to_string(settings.mDeviceFlag));
        query->mCompletion = settings.mDeviceFlag != 0 ? callback(&DazaruRU9275FotaControl::startCisBleTimerTask)
                                                       : callback(&DazaruRU9275FotaControl::handleQueriedStates);
        query->mIsReportResult = true;
        addTask(query);
    });
    logStep("startDataTransfer-end");
}

void DazaruRU9275FotaControl::handleQueriedStates() {
    logStep("handleQueriedStates()");
    deliver(kTypeStep, EngineStatus::Notify, "Status: after RU9275QueryFotaInfoTask()");
    std::shared_ptr<RU9275FotaData> data = RU9275FotaDataMap::getInstance().getRU9275FotaData(mHandle);
    const std::string path = data ? data->binFilePath() : std::string();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        LogSinkRegistry::log(mHandle, 0, mTag + " " + path + " open fail.");
        deliver(kTypeUpdateFailure, EngineStatus::Fail, path + " open fail.");
        return;
    }
    startSingleFota9275();
}

void DazaruRU9275FotaControl::startSingleFota9275() {
    logStep("startSingleFota9275-begin");
    locked("startSingleFota", [&] {
        auto erase = std::make_shared<RU9275EraseTask>(mHandle);
        auto program = std::make_shared<RU9275ProgramTask>(mHandle);
        auto checksum = std::make_shared<RU9275WriteBinCheckSumTask>(mHandle);
        erase->mOnFailure = program->mOnFailure = writeFailureHandler();
        checksum->mCompletion = callback(&DazaruRU9275FotaControl::handleQueriedStatesChecksumPass);
        std::string message;
        if (!erase->checkBinFile(message)) {
            LogSinkRegistry::log(mHandle, 0, message);
            deliver(kTypeUpdateFailure, EngineStatus::Fail, message);
            return;
        }
        addTask(erase);
        addTask(program);
        addTask(checksum);
    });
    logStep("startSingleFota9275-end");
}

void DazaruRU9275FotaControl::handleQueriedStatesChecksumPass() {
    logStep("handleQueriedStatesChecksumPass()");
    mImageVerified = true;
    deliver(kTypeReadyToCommit, EngineStatus::Reboot, "APP_INTEGRITY_CHECK_SUCCESS");
}

void DazaruRU9275FotaControl::startCommitProcess(int32_t batteryThrd) {
    logStep("startCommitProcess: batteryThrd=" + std::to_string(batteryThrd));
    // Switching to an area that was never verified could leave the chip booting a broken image.
    if (!mImageVerified) {
        logStep("startCommitProcess, warning = no verified image to commit.");
        deliver(kTypeUpdateFailure, EngineStatus::Fail, "startCommitProcess: no verified image to commit.");
        return;
    }
    stopRspTimer();
    if (mHost) mHost->unlockScheduler(getLockerKey());
    mIsUserCancel = 0;
    mIsDoingCommit = 1;
    auto change = std::make_shared<RU9275ChangeActiveCodeArea>(mHandle);
    change->mCompletion = callback(&DazaruRU9275FotaControl::startReconnect);
    addTask(change);
}

// ---- timers ----

std::unique_ptr<TimerThread> DazaruRU9275FotaControl::startedTimer(void (DazaruRU9275FotaControl::*tick)(uint64_t),
                                                                   uint64_t timer, uint32_t periodMs) {
    auto thread = std::make_unique<TimerThread>(mHandle);
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    thread->setTask([weak, tick, timer] {
        std::shared_ptr<DazaruCommonControl> self = weak.lock();
        if (self) (static_cast<DazaruRU9275FotaControl&>(*self).*tick)(timer);
    });
    thread->startTimer(std::chrono::milliseconds(periodMs));
    return thread;
}

// ---- reconnection ----

void DazaruRU9275FotaControl::startReconnect() {
    deliver(FotaResultType::Reconnect, EngineStatus::Reconnect, "Start to reconnect");
    sleepMs(kReconnectPauseMs);
    StartReconnectTimerTask();
}

void DazaruRU9275FotaControl::StartReconnectTimerTask() {
    logStep("StartReconnectTimerTask()");
    locked("StartReconnectTimerTask", [&] {
        StopReconnectTimerTask();
        logStep("StartReconnectTimerTask().1");
        mReconnectTimerId = ++mLastTimerId;
        logStep("StartReconnectTimerTask().2");
        logStep("StartReconnectTimerTask().3");
        mReconnectTimer = startedTimer(&DazaruRU9275FotaControl::onReconnectTick, mReconnectTimerId, kReconnectPeriodMs);
    });
}

void DazaruRU9275FotaControl::StopReconnectTimerTask() {
    logStep("StopReconnectTimerTask()");
    locked("StopReconnectTimerTask", [&] {
        mReconnectTimerId = 0;
        // Left out, it would hold up the tasks queued behind it until its time-out drops them.
        dropProbe();
        if (!mReconnectTimer) return;
        mReconnectTimer->stopTimer();
        mReconnectTimer.reset();
    });
}

void DazaruRU9275FotaControl::dropProbe() {
    std::lock_guard<std::recursive_mutex> lock(taskMutex());
    const std::shared_ptr<DazaruBaseTask> probe = mProbe.lock();
    mProbe.reset();
    if (!probe || getCurrentTask() != probe) return;
    logStep("dropProbe(): the unanswered probe is dropped");
    stopRspTimer();
    clearResource();
}

void DazaruRU9275FotaControl::onReconnectTick(uint64_t timer) {
    std::lock_guard<std::recursive_mutex> lock(taskMutex());
    if (timer != mReconnectTimerId) return;
    std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    if (!fota) return;
    const uint32_t count = ++fota->mCounterOfReconnect;
    logStep("CounterOfReconnect=" + std::to_string(count));
    // An answer to the last probe counts before the limit does.
    if (mIsReconnected) {
        StopReconnectTimerTask();
        deliver(FotaResultType::Connected, EngineStatus::Connect, "Connect OK");
        deliver(FotaResultType::Connected, EngineStatus::DfuSuccess, "DFU SUCCESS");
        return;
    }
    if (count > kMaxReconnectCount) {
        logStep("Error, reconnect count = " + std::to_string(count - 1) + " is out of expectation");
        // Stopped first: what the host starts on the record must not go with the last probe.
        StopReconnectTimerTask();
        deliver(FotaResultType::Reconnect, EngineStatus::Fail, "REBOOT_FAIL");
        return;
    }
    reOpenRemoteDevice();
}

void DazaruRU9275FotaControl::reOpenRemoteDevice() {
    logStep("reOpenRemoteDevice()");
    std::lock_guard<std::recursive_mutex> lock(taskMutex());
    // Each probe goes out in its own tick: one still unanswered makes way for it.
    dropProbe();
    auto probe = std::make_shared<RU9275GetVersionTask>(mHandle);
    probe->mProbeWaitMs = kProbeWaitMs;
    probe->mCompletion = callback(&DazaruRU9275FotaControl::checkReconnection);
    mProbe = probe;
    addTask(probe);
    std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    deliver(FotaResultType::Reconnect, EngineStatus::Notify,
            "Reconnect " + std::to_string(fota ? fota->mCounterOfReconnect.load() : 0) + "...");
}

void DazaruRU9275FotaControl::checkReconnection() {
    mIsReconnected = 1;
    logStep("checkReconnection()");
}

// ---- the wait for the link change ----

void DazaruRU9275FotaControl::startCisBleTimerTask() {
    logStep("startCisBleTimerTask()1");
    locked("startCisBleTimerTask", [&] {
        stopCisBleTimerTask();
        if (std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle)) {
            fota->IsCIS2BLEReady = 0;
            fota->mCounterOfCIS2LE = 0;
        }
        mCisBleTimerId = ++mLastTimerId;
        mCisBleTimer = startedTimer(&DazaruRU9275FotaControl::checkCis2BleOK, mCisBleTimerId, kCisBlePeriodMs);
    });
}

void DazaruRU9275FotaControl::stopCisBleTimerTask() {
    logStep("stopCisBleTimerTask()1");
    locked("stopCisBleTimerTask", [&] {
        mCisBleTimerId = 0;
        if (!mCisBleTimer) {
            logStep("mCisBleTimer is nullptr");
            return;
        }
        mCisBleTimer->stopTimer();
        if (mHost) mHost->unlockScheduler(getLockerKey());
        mCisBleTimer.reset();
        logStep("mCisBleTimer set stop #1");
    });
}

void DazaruRU9275FotaControl::checkCis2BleOK(uint64_t timer) {
    logStep("checkCis2BleOK()");
    sleepMs(kCisBlePauseMs);
    std::lock_guard<std::recursive_mutex> lock(taskMutex());
    if (timer != mCisBleTimerId) return;
    if (!mHost || !mHost->isOpened()) {
        logStep("Device is disconnected, so stop the cis2ble task");
        stopCisBleTimerTask();
        return;
    }
    if (mIsUserCancel) {
        logStep("User cancel, so stop the cis2ble task");
        stopCisBleTimerTask();
        return;
    }
    std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    if (!fota) return;
    const uint32_t count = ++fota->mCounterOfCIS2LE;
    if (count > kMaxCisBleCount) {
        logStep("Error, the No Resp Count of cis2ble = " + std::to_string(count - 1) + " is out of expectation");
        stopCisBleTimerTask();
        deliver(kTypeLinkChange, EngineStatus::Fail, "Change_CIS2LE_FAIL");
        return;
    }
    // Whatever is still out, the last tick's unanswered query in particular, goes.
    stopRspTimer();
    clearResource();
    if (fota->IsCIS2BLEReady) {
        stopCisBleTimerTask();
        logStep("IsCIS2BLEReady=" + std::to_string(fota->IsCIS2BLEReady.load()));
        deliver(kTypeLinkChange, EngineStatus::Notify, "LE connection OK");
        startSingleFota9275();
        return;
    }
    addTask(std::make_shared<RU9275FotaQueryReadyTask>(mHandle));
    deliver(kTypeLinkChange, EngineStatus::Notify, "CounterOfCIS2LE=" + std::to_string(count));
}

void DazaruRU9275FotaControl::cancelFota() {
    logStep("cancelFota()");
    stopRspTimer();
    clearResource();
    if (mIsDoingCommit) logStep("cancelFota: mIsDoingCommit = true");
}

void DazaruRU9275FotaControl::queryFwVersion() {
    logStep("queryFwVersion-begin");
    mIsUserCancel = 0;
    auto task = std::make_shared<RU9275GetVersionTask>(mHandle);
    task->mIsReportResult = true;
    addTask(task);
    logStep("queryFwVersion-end");
}

// ---- the lighting data save ----

bool DazaruRU9275FotaControl::saveRGB(uint32_t rgbParam, const char* path) {
    logStep("saveRGB-begin");
    deliver(kTypeRgbSaveStart, EngineStatus::Notify, "SaveRGB Start");
    auto job = std::make_shared<RgbSaveJob>();
    job->path = path ? path : "";
    job->param = rgbParam;
    if (std::shared_ptr<RU9275FotaData> data = RU9275FotaDataMap::getInstance().getRU9275FotaData(mHandle)) {
        data->rgb_param = rgbParam;
        data->rgb_store_id = -1;
        data->setRgbFilePath(job->path);
    }
    auto profile = std::make_shared<RU9275GetRGBProfileTask>(mHandle, job);
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    profile->mCompletion = [weak, job] {
        if (std::shared_ptr<DazaruCommonControl> self = weak.lock())
            static_cast<DazaruRU9275FotaControl&>(*self).saveRGBData(job);
    };
    profile->mIsReportResult = true;
    addTask(profile);
    logStep("saveRGB-end");
    return true;
}

void DazaruRU9275FotaControl::saveRGBData(const std::shared_ptr<RgbSaveJob>& job) {
    if (!job || job->storeId < 0) {
        deliver(kTypeRgbSaveFail, EngineStatus::Fail, "SaveRGB Get Status Info Fail");
        return;
    }
    const RgbFileCheck check = readRgbFile(mHandle, job->path, nullptr);
    if (check != RgbFileCheck::Fits) {
        deliver(kTypeRgbSaveFail, EngineStatus::Fail, rgbFileFailure(check, job->path));
        return;
    }
    auto save = std::make_shared<RU9275KBMouseRGBSaveTask>(mHandle, job);
    save->mCompletion = callback(&DazaruRU9275FotaControl::saveRGBFinished);
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    save->mOnFailure = [weak](const std::string& text) {
        if (std::shared_ptr<DazaruCommonControl> self = weak.lock())
            static_cast<DazaruRU9275FotaControl&>(*self).deliver(kTypeRgbSaveFail, EngineStatus::Fail, text);
    };
    addTask(save);
}

void DazaruRU9275FotaControl::saveRGBFinished() {
    deliver(kTypeRgbSaved, EngineStatus::Success, "SaveRGB Data Successfully.");
}

void DazaruRU9275FotaControl::notifyAppListenerProgress(int, std::shared_ptr<DazaruBaseTask> task, int completed,
                                                        int total) {
    if (!task) return;
    const std::string name = commandName(task->mTaskType);
    logStep("notifyAppListenerProgress=" + std::to_string(completed) + ", totalTaskCount=" + std::to_string(total) +
            " " + name);
    uint32_t percent = 0;
    if (!progressOf(task->mTaskType, completed, total, percent)) return;
    logStep("completedTaskCount=" + std::to_string(completed) + ", totalTaskCount=" + std::to_string(total) +
            ", convertedProgress=" + std::to_string(percent) + " " + name);
    deliver(kTypeProgress, EngineStatus::Notify, std::to_string(percent));
}
