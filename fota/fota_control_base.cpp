#include "fota/fota_control_base.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "engine/codes.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "engine/name_tables.h"
#include "engine/check_mmi_state_task.h"
#include "fota/fota_cmds.h"
#include "fota/fota_codes.h"
#include "fota/update_tasks.h"
#include "lea/lea_link_type.h"
#include "lea/lea_remote_cmd.h"
#include "engine/lea_status_result.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/common/timer_thread.h"
#include "libLinker/host/abstract_host.h"
#include "platform/time.h"

namespace {

constexpr uint16_t kStopRequestId = 0x1C03;
constexpr int32_t kDongleDevice = 2;
constexpr uint16_t kRhoNoticeId = 0x0900;
constexpr uint16_t kMmiNoticeId = 0x2C80;
constexpr uint16_t kRhoModule = 20;
constexpr uint8_t kConnectedMmiState = 3;
constexpr uint8_t kIndication = 0x5D;
constexpr uint16_t kLeConnectionNotice = 0x2C92;
constexpr uint16_t kLeStatusNotice = 0x2CB1;
// Routing byte, then the frame: the later notice's address ends at byte 16.
constexpr size_t kLeNoticeMinLength = 18;
constexpr size_t kLeAddressLength = 7;
constexpr int kBackgroundFramePauseMs = 200;
constexpr int kReconnectTimerPeriodMs = 5000;
constexpr int kReopenPauseMs = 500;
constexpr uint32_t kEraseQuerySpan = 0x80000;
constexpr uint32_t kPagesPerProgram = 2;

uint16_t le16(const std::vector<uint8_t>& f, size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); }

// The device's reason byte of a stop request, as the engine's result-code names say it.
int32_t stopReasonCode(uint8_t reason) {
    switch (reason) {
    case 0: return ResultCode::DeviceCancelled;
    case 1: return ResultCode::DeviceCancelledFotaFail;
    case 2: return ResultCode::DeviceCancelledFotaTimeout;
    case 3: return ResultCode::DeviceCancelledPartnerLoss;
    case 4: return ResultCode::DeviceCancelledFotaNotAllowed;
    default: return ResultCode::FotaCanceledByDeviceUnknownReason;
    }
}

// What the host reads from an LE connection notice, as the MMI states say it: 1 (connected)
// as "3", 0 (gone) as "1".
std::string leNoticeText(uint8_t status) {
    switch (status) {
    case 1: return "3";
    case 0: return "1";
    default: return "";
    }
}

BaseMessage record(int type, int status, const std::string& message) {
    BaseMessage r;
    r.type = type;
    r.status = status;
    std::snprintf(r.message, sizeof r.message, "%s", message.c_str());
    return r;
}

}  // namespace

FotaControlBase::FotaControlBase(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                                 const std::string& className, const char* key, const Variant& variant)
    : DazaruCommonControl(handle, listener, std::move(host)), mVariant(variant) {
    mControlKey = key;
    mTag = className + "(" + uint16ToHex(handle, false) + ")";
    // Update commands answer slowly; the window is checked less often.
    mRspTimerInterval = 4000;
}

FotaControlBase::~FotaControlBase() {
    // No virtual calls here: the derived parts are gone already.
    endWaits();
    std::unique_ptr<TimerThread> ping;
    std::unique_ptr<TimerThread> reconnect;
    {
        std::lock_guard<std::mutex> lock(mTimerMutex);
        ping = std::move(mFotaPingTimer);
        reconnect = std::move(mReconnectTimer);
    }
    if (ping) ping->stopTimer();
    if (reconnect) reconnect->stopTimer();
}

void FotaControlBase::logStep(const std::string& message) const { LogSinkRegistry::logStep(mHandle, mTag, message); }

void FotaControlBase::report(int type, int status, const std::string& message) {
    BaseMessage r = record(type, status, message);
    updateResult(r, kNoApiRecord);
}

uint32_t FotaControlBase::routeType() const {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    return fota ? fota->mCmdRecipient.load() : 0;
}

// ---- waits that stop and destroy end ----

void FotaControlBase::endWaits() {
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        ++mStops;
    }
    mWaitCondition.notify_all();
}

bool FotaControlBase::waitUnlessStopped(int ms) {
    const uint64_t since = mStops.load();
    std::unique_lock<std::mutex> lock(mWaitMutex);
    mWaitCondition.wait_for(lock, platform::realDuration(ms), [&] { return mStops.load() != since; });
    return mStops.load() == since;
}

// ---- the engine's slots ----

std::vector<uint8_t> FotaControlBase::getData() {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    const std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle);
    const bool active = !fota || fota->mIsActiveMode.load() != 0;
    const bool leAudioLink = device && device->mDongleLinkMode.load() == 1;
    if (active || leAudioLink) {
        SLINDING_WINDOW_COUNT = 4;
    } else {
        // A busy device in the background: one frame at a time, paced.
        SLINDING_WINDOW_COUNT = 1;
        platform::sleepMs(kBackgroundFramePauseMs);
    }
    return DazaruCommonControl::getData();
}

void FotaControlBase::logWindowPick(size_t windowSize, WindowPick pick) const {
    logStep("getData() mRespHandler size = " + std::to_string(windowSize));
    if (pick == WindowPick::Resend) logStep("getData() isNeedToRetry = true");
    if (pick == WindowPick::FirstSend) logStep("getData() isSend = false");
}

void FotaControlBase::clearResource() {
    std::lock_guard<std::recursive_mutex> lock(taskMutex());
    logStep("clearResource()");
    // The host's clean-up of a commit the device has not taken: its tasks go, and the host
    // is told (the engine's own clean-ups drop it in stopOnFail and report their failure).
    const bool droppedCommit = dropPendingCommit();
    DazaruCommonControl::clearResource();
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    const uint32_t reconnects = fota ? fota->mCounterOfReconnect.load() : 0;
    FotaDataMap::getInstance().clearDataLists(mHandle);
    // A check that times out while the device reboots must not start the attempts over: the
    // device would be waited for without end.
    if (fota && mReconnecting) fota->mCounterOfReconnect = reconnects;
    if (droppedCommit) report(FotaResultType::CommitFail, EngineStatus::Fail, "Commit fail");
}

bool FotaControlBase::dropPendingCommit() {
    if (!mCommitPending.exchange(false)) return false;
    mIsDoingCommit = false;
    if (const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle))
        fota->mActingSingleAciton = FotaAction::StartFota;
    return true;
}

void FotaControlBase::destroy() {
    endWaits();
    DazaruCommonControl::destroy();
}

void FotaControlBase::stop() {
    endWaits();
    stopRspTimer();
    stopPingTimerTask();
    StopReconnectTimerTask();
    mReconnecting = false;
    // Taken down: nobody is told.
    dropPendingCommit();
    clearResource();
    mIsFotaRunning = false;
}

void FotaControlBase::stopOnFail() {
    stopRspTimer();
    stopPingTimerTask();
    // A commit that failed before the device took it (a low battery, no answer): its failure
    // is the caller's to report.
    dropPendingCommit();
    clearResource();
    mIsFotaRunning = false;
}

void FotaControlBase::setCancelFlag(bool flag) {
    logStep(std::string("setCancelFlag=") + (flag ? "true" : "false"));
    mIsDeviceCancelled = flag;
}

void FotaControlBase::setCommitFlag(bool flag) {
    logStep(std::string("setCommitFlag=") + (flag ? "true" : "false"));
    mIsDoingCommit = flag;
}

bool FotaControlBase::isDoingCommit() { return mIsDoingCommit; }
bool FotaControlBase::isDeviceCancelled() { return mIsDeviceCancelled; }
bool FotaControlBase::isUserCancelled() { return mIsUserCancelled; }

void FotaControlBase::userCancel() {
    mIsUserCancelled = true;
    mIsFotaRunning = false;
    logStep("User Cancelled");
    cancelFota();
}

void FotaControlBase::cancelFota() {
    logStep("cancelFota()");
    if (mIsDoingCommit) {
        // Refused: the commit's tasks and timers go on to its outcome.
        logStep("cancelFota: mIsDoingCommit = true");
        return;
    }
    stopRspTimer();
    stopPingTimerTask();
    clearResource();
    mIsDeviceCancelled = false;
    auto cancel = std::make_shared<CancelTask>(mHandle);
    cancel->mIsBothRoles = mVariant.cancelBothRoles;
    cancel->mIsReportResult = true;
    addTask(cancel);
}

void FotaControlBase::startDataTransfer(FotaSettings settings) {
    clearCounter();
    mIsFotaRunning = true;
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    if (!fota) return;
    const std::string mode = getFotaModeName(fota->mFotaMode);
    logStep("startDataTransfer-begin");
    logStep("FotaMode= " + mode);
    logStep("BatteryLevelThrd= " + std::to_string(settings.mBatteryLevelThrd));
    report(FotaResultType::Notice, EngineStatus::Notify, "Run FOTA mode= " + mode);
    {
        std::lock_guard<std::recursive_mutex> lock(taskMutex());
        try {
            fota->mBatteryLevelThrd = static_cast<uint32_t>(settings.mBatteryLevelThrd);
            fota->mFilePath = settings.mAgentFilepath;
            if (mVariant.twoImages) fota->mPartnerFilePath = settings.mPartnerFilepath;
            fota->mIsActiveMode = 1;
            fota->mEraseQuerySpan = kEraseQuerySpan;
            fota->mPagesPerProgram = kPagesPerProgram;
            fota->mActingSingleAciton = FotaAction::StartFota;
            SLINDING_WINDOW_COUNT = 4;
            mIsReconnected = false;
            mIsDoingCommit = false;
            mCommitPending = false;
            mIsDeviceCancelled = false;
            mIsUserCancelled = false;
            if (fota->mFilePath.empty() || (mVariant.twoImages && fota->mPartnerFilePath.empty())) {
                logStep("mFilePath is null");
                if (mVariant.twoImages) report(FotaResultType::Notice, EngineStatus::Notify, "FilePath is null");
                // Nothing runs: a later notice must not find an update to stop.
                mIsFotaRunning = false;
            } else {
                startResumableEraseProgramFotaV2StorageExt();
            }
        } catch (const std::exception& e) {
            fota->mFotaStatus = FotaStatus::Exception;
            logStep(e.what());
        }
    }
    logStep("startDataTransfer-end");
}

void FotaControlBase::clearCounter() {
    logStep("clearCounter()");
    if (const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle)) {
        fota->mPingNoRespCount = 0;
        fota->mCounterOfReconnect = 0;
    }
}

// ---- what the device sends by itself ----

bool FotaControlBase::isDeviceRhoDone(const std::vector<uint8_t>& frame) {
    // Read from the frame's first byte: the notice carries no routing byte.
    if (frame.size() < 10 || frame[1] != 0x5A || le16(frame, 4) != kRhoNoticeId) return false;
    logStep("isDeviceRhoDone()");
    if (le16(frame, 6) != kRhoModule) {
        logStep("module != 20");
        return false;
    }
    logStep("result = " + std::to_string(frame[8]) + ", agentChannel = " + std::to_string(frame[9]));
    return frame[8] == 0;
}

bool FotaControlBase::isDeviceCancelRequest(const std::vector<uint8_t>& frame) {
    if (frame.empty()) return false;
    size_t at = 0;
    if (frame[0] != 0x05 && frame[0] != 0x15) {
        // A routing byte first. Another device behind the same link may send one: only the byte
        // this control's own answers carry names this update (behind an LE Audio dongle, the
        // device's remote id).
        VoveStop probe(mHandle);
        probe.mCmdRecipient = routeType();
        uint8_t expected = 0;
        if (!probe.answerRoutingByte(expected) || frame[0] != expected) return false;
        at = 1;
    }
    // Header and the three payload bytes; a shorter frame is no stop request.
    if (frame.size() < at + 9 || frame[at + 1] != 0x5A || le16(frame, at + 4) != kStopRequestId) return false;
    const uint8_t b0 = frame[at + 6], b1 = frame[at + 7], b2 = frame[at + 8];
    logStep("isDeviceCancelRequest()");
    logStep("isDeviceCancelRequest: " + std::to_string(b0) + ", " + std::to_string(b1) + ", " + std::to_string(b2));

    // Back where the request came from: behind a dongle or an agent, not to the link's device.
    const uint32_t route = routeType();
    std::vector<uint8_t> out;
    VoveStop stopCmd(mHandle);
    stopCmd.mName = "FOTA_STOP";
    stopCmd.mFlags = 0x10;
    stopCmd.mCmdRecipient = route;
    stopCmd.genPacket(out);
    if (mHost) mHost->send(stopCmd.mRawPacket);
    VoveStopInd indication(mHandle);
    indication.mName = "FOTA_STOP_IND";
    indication.mFlags = 0x10;
    indication.mCmdRecipient = route;
    indication.mStopPayload = {b0, b1, b2};
    indication.genPacket(out);
    if (mHost) mHost->send(indication.mRawPacket);

    report(FotaResultType::DeviceStop, EngineStatus::Fail, resultCodeName(stopReasonCode(b2)));
    mIsFotaRunning = false;
    if (const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle))
        fota->mIsDfuModeSet = false;
    return true;
}

bool FotaControlBase::isNotifyFromDevice(const std::vector<uint8_t>& frame) {
    if (frame.size() < 8 || frame[2] != 0x5C || le16(frame, 5) != kMmiNoticeId) return false;
    logStep("Get notify for status update from device.");
    logStep("notify packet = " + toPrefixedHex(frame));
    BaseMessage notice = record(0, EngineStatus::Notify, std::to_string(frame[7]));
    if (mIsFotaRunning && !mIsDoingCommit && routeType() == 1 && frame[7] == 1) {
        if (mVariant.logsStopDfu) logStep("Stop DFU.");
        stopOnFail();
        notice.status = EngineStatus::Cancel;
    }
    updateResult(notice, kNoApiRecord);
    return true;
}

bool FotaControlBase::takeLeConnectionNotice(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& address) {
    if (frame.size() < kLeNoticeMinLength || frame[2] != kIndication) return false;
    size_t statusAt;
    switch (le16(frame, 5)) {
    case kLeConnectionNotice: statusAt = 8; break;
    case kLeStatusNotice: statusAt = 9; break;
    default: return false;
    }
    logStep("Get notify for status update from device.");
    logStep("notify packet = " + toPrefixedHex(frame));
    const auto from = frame.begin() + static_cast<std::ptrdiff_t>(statusAt + 1);
    if (!std::equal(from, from + static_cast<std::ptrdiff_t>(kLeAddressLength), address.begin(), address.end()))
        return false;
    const uint8_t status = frame[statusAt];
    int engineStatus = EngineStatus::Notify;
    if (mIsFotaRunning && !mIsDoingCommit && routeType() == 1 && status == 0) {
        logStep("Stop DFU.");
        stopOnFail();
        engineStatus = EngineStatus::Cancel;
    }
    report(0, engineStatus, leNoticeText(status));
    return true;
}

void FotaControlBase::queueLeDeviceStatus(const std::vector<uint8_t>& address, void (*onStatus)(FotaControlBase&)) {
    auto status = std::make_shared<LEAGetDeviceStatusTask>(mHandle);
    status->mAddress = address;
    const std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    status->mOnDeviceStatus = [weak, onStatus] {
        if (auto self = weak.lock()) onStatus(static_cast<FotaControlBase&>(*self));
    };
    addTask(status);
}

bool FotaControlBase::isRemoteDeviceConnected() const {
    for (const LEAStatusResult& entry : deviceDirectory().remoteDeviceStatusList(mHandle))
        if (entry.remote_handle_id == mHandle) return entry.state == 1;
    return false;
}

// ---- ping ----

void FotaControlBase::startPingTimerTask() {
    if (!mPingTimerFlag) return;
    logStep("startPingTimerTask()");
    stopPingTimerTask();
    auto timer = startedTimer(&FotaControlBase::sendPingReqTask, mPingInterval);
    std::lock_guard<std::mutex> lock(mTimerMutex);
    mFotaPingTimer = std::move(timer);
}

std::unique_ptr<TimerThread> FotaControlBase::startedTimer(void (FotaControlBase::*tick)(), uint32_t periodMs) {
    auto timer = std::make_unique<TimerThread>(mHandle);
    // A tick after the control is gone does nothing.
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    timer->setTask([weak, tick] {
        if (auto self = weak.lock()) (static_cast<FotaControlBase&>(*self).*tick)();
    });
    timer->startTimer(std::chrono::milliseconds(periodMs));
    return timer;
}

void FotaControlBase::stopPingTimerTask() {
    logStep("stopPingTimerTask()");
    std::unique_ptr<TimerThread> timer;
    {
        std::lock_guard<std::mutex> lock(mTimerMutex);
        timer = std::move(mFotaPingTimer);
    }
    if (!timer) {
        logStep("mFotaPingTimer is nullptr");
        return;
    }
    // Also from the timer's own tick: the timer neither joins itself nor runs again.
    timer->stopTimer();
    if (mHost) mHost->unlockScheduler(getLockerKey());
    timer.reset();
    logStep("mFotaPingTimer set stop #1");
}

void FotaControlBase::sendPingReqTask() {
    logStep("SendPingReqTask()");
    if (!mHost || !mHost->isOpened()) {
        logStep("Device is disconnected, so stop the ping task");
        stopPingTimerTask();
        return;
    }
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    if (!fota) return;
    const uint32_t before = fota->mPingNoRespCount.load();
    const uint32_t count = ++fota->mPingNoRespCount;
    if (count > mMaxPingNoRespCount) {
        logStep("Error, the No Resp Count of Ping = " + std::to_string(mVariant.countsFromZero ? count - 1 : count) +
                " is out of expectation");
        stopPingTimerTask();
        report(FotaResultType::PingFail, EngineStatus::Fail, "PING_FAIL");
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(taskMutex());
    // A tick under way when the commit stopped the timer: no ping follows the commit.
    if (mIsDoingCommit) return;
    // Only after a ping went unanswered: an answered one leaves a task in flight alone.
    if (before != 0) {
        if (std::shared_ptr<DazaruBaseTask> current = getCurrentTask()) {
            current->mIsStopped = true;
            logStep(commandName(current->mTaskType) + " set stop #2");
        }
    }
    auto ping = std::make_shared<FotaPingTask>(mHandle);
    ping->mRole = mVariant.pingRole;
    addTask(ping);
}

// ---- integrity success and commit ----

void FotaControlBase::reportIntegrityChecked() {
    if (!mIsDoingCommit) startPingTimerTask();
    report(FotaResultType::IntegrityChecked, EngineStatus::Reboot, "APP_INTEGRITY_CHECK_SUCCESS");
}

void FotaControlBase::beginCommit(int32_t batteryThrd) {
    logStep("startCommitProcess: batteryThrd=" + std::to_string(batteryThrd));
    stopPingTimerTask();
    stopRspTimer();
    if (mHost) mHost->unlockScheduler(mControlKey);
    if (const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle)) {
        fota->mActingSingleAciton = FotaAction::Commit;
        fota->mBatteryLevelThrd = static_cast<uint32_t>(batteryThrd);
    }
    mIsUserCancelled = false;
    mIsDoingCommit = true;
    mCommitPending = true;
}

void FotaControlBase::onCommitAccepted() {
    mCommitPending = false;
    startReconnect();
}

void FotaControlBase::endCommit() {
    mCommitPending = false;
    mIsDoingCommit = false;
    mIsFotaRunning = false;
    stopPingTimerTask();
    if (const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle)) {
        fota->mFilePath.clear();
        if (mVariant.twoImages) fota->mPartnerFilePath.clear();
        fota->mActingSingleAciton = FotaAction::None;
    }
}

// ---- reconnection ----

void FotaControlBase::startReconnect() {
    const uint64_t since = stopCount();
    mReconnecting = true;
    report(FotaResultType::Reconnect, EngineStatus::Reconnect, "Start to reconnect");
    if (routeType() == 1) {
        if (!waitUnlessStopped(mVariant.reconnectTimerDelayMs) || stopCount() != since) return;
        StartReconnectTimerTask();
    } else {
        checkReconnectTask();
    }
}

void FotaControlBase::StartReconnectTimerTask() {
    logStep("StartReconnectTimerTask()");
    StopReconnectTimerTask();
    auto timer = startedTimer(&FotaControlBase::checkReconnectCount, kReconnectTimerPeriodMs);
    std::lock_guard<std::mutex> lock(mTimerMutex);
    mReconnectTimer = std::move(timer);
}

void FotaControlBase::StopReconnectTimerTask() {
    logStep("StopReconnectTimerTask()");
    std::unique_ptr<TimerThread> timer;
    {
        std::lock_guard<std::mutex> lock(mTimerMutex);
        timer = std::move(mReconnectTimer);
    }
    if (timer) timer->stopTimer();
}

void FotaControlBase::checkReconnectCount() {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    if (!fota) return;
    const uint32_t count = ++fota->mCounterOfReconnect;
    logStep("CounterOfReconnect=" + std::to_string(count));
    if (endsReconnection(count, mVariant.countsFromZero ? count - 1 : count)) return;
    reOpenRemoteDevice();
}

void FotaControlBase::onImageMissing() {
    report(-1, EngineStatus::Fail, "FOTA_BIN_FILE_NOT_FOUND");
    stopOnFail();
}

uint64_t FotaControlBase::markChain(const std::vector<std::shared_ptr<DazaruBaseTask>>& chain) {
    const uint64_t id = ++mChains;
    for (const auto& task : chain) task->mSkipChain = id;
    return id;
}

void FotaControlBase::queueChain(const std::vector<std::shared_ptr<DazaruBaseTask>>& chain, uint64_t id) {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    const std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle);
    std::vector<std::shared_ptr<DazaruBaseTask>> tasks;
    if (fota && !fota->mIsDfuModeSet && device && device->mConnectedDeviceType.load() == kDongleDevice) {
        auto linkType = std::make_shared<LEAGetLinkTypeTask>(mHandle);
        linkType->mIsReportResult = true;
        linkType->mSkipChain = id;
        tasks.push_back(linkType);
    }
    tasks.insert(tasks.end(), chain.begin(), chain.end());
    // Together: a first task failing before the rest were queued would leave them to run.
    addTasks(std::move(tasks));
}

bool FotaControlBase::endsReconnection(uint32_t count, uint32_t shownCount) {
    if (count > mMaxReconnectCount) {
        logStep("Error, reconnect count = " + std::to_string(shownCount) + " is out of expectation");
        mReconnecting = false;
        report(FotaResultType::Reconnect, EngineStatus::Fail, "REBOOT_FAIL");
        // The attempts end here: nothing the host can call would stop the timer otherwise.
        StopReconnectTimerTask();
        return true;
    }
    if (!mIsReconnected) return false;
    mReconnecting = false;
    report(FotaResultType::Connected, EngineStatus::Connect, "Connect OK");
    StopReconnectTimerTask();
    notifyConnected();
    return true;
}

void FotaControlBase::reOpenRemoteDevice() {
    logStep("reOpenRemoteDevice()");
    auto check = std::make_shared<CheckMmiStateTask>(mHandle);
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    check->mOnMmiState = [weak](uint8_t state) {
        if (auto self = weak.lock()) static_cast<FotaControlBase&>(*self).onReconnectMmiState(state);
    };
    addTask(check);
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    report(FotaResultType::Reconnect, EngineStatus::Notify,
           "Reconnect " + std::to_string(fota ? fota->mCounterOfReconnect.load() : 0) + "...");
}

void FotaControlBase::checkReconnectTask() {
    logStep("checkReconnectTask()");
    const uint64_t since = stopCount();
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    if (!fota || !waitUnlessStopped(mVariant.firstReopenDelayMs)) return;
    for (;;) {
        if (stopCount() != since) return;
        const uint32_t count = ++fota->mCounterOfReconnect;
        logStep("CounterOfReconnect=" + std::to_string(count));
        if (count > mMaxReconnectCount) {
            logStep("Error, reconnect count = " + std::to_string(mVariant.countsFromZero ? count - 1 : count) +
                    " is out of expectation");
            mReconnecting = false;
            report(FotaResultType::Reconnect, EngineStatus::Fail, "REBOOT_FAIL");
            return;
        }
        if (reOpenDevice()) {
            if (stopCount() != since) return;
            logStep("Device reconnect");
            mReconnecting = false;
            report(FotaResultType::Connected, EngineStatus::Connect, "Connect OK");
            notifyConnected();
            return;
        }
        if (!waitUnlessStopped(static_cast<int>(mReopenInterval))) return;
    }
}

bool FotaControlBase::reOpenDevice() {
    logStep("reOpenDevice()");
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    report(FotaResultType::Reconnect, EngineStatus::Notify,
           "Reconnect(" + uint16ToHex(mHandle, false) + ") " +
               std::to_string(fota ? fota->mCounterOfReconnect.load() : 0) + "...");
    if (!waitUnlessStopped(kReopenPauseMs) || !mHost) return false;
    mHost->reopen();
    return mHost->isOpened();
}

void FotaControlBase::onQueryMmiState(uint8_t state) {
    if (state == kConnectedMmiState) {
        logStep("SPP is connected");
        report(FotaResultType::MmiState, EngineStatus::Success, "Remote connected");
    } else {
        logStep("SPP is disconnected");
        report(FotaResultType::MmiState, EngineStatus::Fail, "Remote disconnected");
    }
}

void FotaControlBase::onReconnectMmiState(uint8_t state) {
    mIsReconnected = state == kConnectedMmiState;
    if (mIsReconnected) logStep("Device reconnect");
}
