#include "custom/custom_program_control.h"

#include <chrono>
#include <cstdio>

#include "custom/custom_partition_tasks.h"
#include "custom/mcu_update_tasks.h"
#include "engine/codes.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/common/timer_thread.h"

namespace {

std::shared_ptr<FotaData> recordOf(uint16_t handle) { return FotaDataMap::getInstance().getFotaData(handle); }

}  // namespace

DazaruCustomProgramControl::DazaruCustomProgramControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)), mCommitConfirmation(kDefaultMcuCommitConfirmation) {
    mControlKey = controlKey(ControlKind::CustomProgram);
    mTag = "DazaruCustomProgramControl(" + uint16ToHex(handle, false) + ")";
}

DazaruCustomProgramControl::~DazaruCustomProgramControl() {
    std::unique_ptr<TimerThread> timer;
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        timer = std::move(mWaitTimer);
    }
    if (timer) timer->stopTimer();
}

bool DazaruCustomProgramControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

void DazaruCustomProgramControl::logStep(const std::string& text) const { LogSinkRegistry::logStep(mHandle, mTag, text); }

void DazaruCustomProgramControl::deliver(int32_t type, int32_t status, const std::string& message) {
    BaseMessage record;
    record.type = type;
    record.status = status;
    std::snprintf(record.message, sizeof record.message, "%s", message.c_str());
    updateResult(record, kNoApiRecord);
}

void DazaruCustomProgramControl::destroy() {
    stopWait();
    DazaruCommonControl::destroy();
}

void DazaruCustomProgramControl::stopOnFail() {
    // A failed stage ends the update: no wait of it may go on.
    stopWait();
    DazaruCommonControl::stopOnFail();
}

void DazaruCustomProgramControl::notifyAppListenerProgress(int, std::shared_ptr<DazaruBaseTask> task, int completed,
                                                           int total) {
    if (!task || total <= 0 || task->mName != nameWithHandle(kCustomProgramTaskRow.name, mHandle)) return;
    // Every frame offered while the task runs comes here, taken or not: only a new count is news.
    if (mProgressTask.lock() == task && mProgressCount == completed) return;
    mProgressTask = task;
    mProgressCount = completed;
    const float percent = static_cast<float>(completed) * 99.0f / static_cast<float>(total);
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(percent));
    deliver(FotaResultType::Progress, EngineStatus::Notify, text);
}

bool DazaruCustomProgramControl::updateRunning() const {
    std::lock_guard<std::recursive_mutex> tasks(taskMutex());
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        if (mWaitPending) return true;
    }
    return getCurrentTask() != nullptr || queuedTaskCount() != 0;
}

void DazaruCustomProgramControl::programCustomPartition(const std::string& imagePath, uint32_t partitionAddress,
                                                        uint8_t storageType, uint8_t routeType) {
    CustomPartitionRequest request;
    request.imagePath = imagePath;
    request.partitionAddress = partitionAddress;
    request.storageType = storageType;
    request.routeType = routeType;
    std::lock_guard<std::recursive_mutex> tasks(taskMutex());
    // Two updates at once would share the counter, the done flag and the partition.
    if (updateRunning()) {
        deliver(McuUpdateResultType::IntegrityFail, EngineStatus::Cancel,
                "programCustomPartition: an update is already running.");
        return;
    }
    const CustomImageSize size = measureCustomImage(mHandle, request);
    if (!size.opened) {
        deliver(McuUpdateResultType::IntegrityFail, EngineStatus::Cancel,
                "programCustomPartition: image file cannot be opened.");
        return;
    }
    // Its digest would be that of an empty range, which matches whatever the device holds.
    if (size.fileSize == 0) {
        deliver(McuUpdateResultType::IntegrityFail, EngineStatus::Cancel, "programCustomPartition: image file is empty.");
        return;
    }
    if (!size.fits) {
        deliver(McuUpdateResultType::IntegrityFail, EngineStatus::Cancel,
                "programCustomPartition: image does not fit the address range.");
        return;
    }
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) fota->mCounterOfReconnect = 0;
    // Cleared here too: a flag left from the last update would report done unasked.
    mIsMcuUpdateDone = false;
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mCommitOkPending = false;
    }
    auto program = std::make_shared<CustomProgramTask>(mHandle);
    program->mRequest = request;
    auto check = std::make_shared<CheckMcuIntegrityTask>(mHandle);
    check->mRequest = request;
    check->mIsReportResult = true;
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    check->mOnDigestEqual = [weak] {
        if (auto self = std::static_pointer_cast<DazaruCustomProgramControl>(weak.lock())) self->commitMcuFw();
    };
    // Together: a program failing before the check was queued would leave the check to run.
    addTasks({program, check});
}

void DazaruCustomProgramControl::commitMcuFw() {
    auto commit = std::make_shared<McuFwCommitTask>(mHandle);
    commit->mConfirmation = mCommitConfirmation;
    // "Commit Ok" is held back until the first state check is queued.
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    commit->mOnCommitted = [weak] {
        if (auto self = std::static_pointer_cast<DazaruCustomProgramControl>(weak.lock())) {
            {
                std::lock_guard<std::mutex> lock(self->mWaitMutex);
                self->mCommitOkPending = true;
            }
            self->scheduleCheckMcuState();
        }
    };
    addTask(commit);
}

void DazaruCustomProgramControl::scheduleCheckMcuState() { afterWait(kCommitWaitMs, &DazaruCustomProgramControl::stateCheckStep); }

void DazaruCustomProgramControl::stateCheckStep() {
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    const uint32_t counter = fota ? ++fota->mCounterOfReconnect : 1;
    logStep("CounterOfReconnect=" + std::to_string(counter));
    if (static_cast<int64_t>(counter) > mStateCheckLimit.load()) {
        logStep("Error, check state count = " + std::to_string(counter - 1) + " is out of expectation");
        deliver(McuUpdateResultType::RebootFail, EngineStatus::Fail, "REBOOT_FAIL");
    } else if (mIsMcuUpdateDone) {
        deliver(McuUpdateResultType::UpdateOk, EngineStatus::Success, "MCU Update OK");
    } else {
        runCheckMcuState();
    }
    bool commitOk = false;
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        std::swap(commitOk, mCommitOkPending);
    }
    if (commitOk) deliver(McuUpdateResultType::CommitOk, EngineStatus::Success, "Commit Ok");
}

void DazaruCustomProgramControl::runCheckMcuState() {
    logStep("runCheckMcuState()");
    auto check = std::make_shared<CheckMcuUpdateState>(mHandle);
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    check->mOnState = [weak](uint8_t state) {
        if (auto self = std::static_pointer_cast<DazaruCustomProgramControl>(weak.lock())) self->checkMcuState(state);
    };
    addTask(check);
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    deliver(FotaResultType::Reconnect, EngineStatus::Notify,
            "Check MCU state " + std::to_string(fota ? fota->mCounterOfReconnect.load() : 0) + "...");
}

void DazaruCustomProgramControl::checkMcuState(uint8_t state) {
    logStep("checkMcuState()");
    if (state == 0) logStep("MCU update OK");
    mIsMcuUpdateDone = state == 0;
    afterWait(kStateWaitMs, &DazaruCustomProgramControl::scheduleCheckMcuState);
}

void DazaruCustomProgramControl::afterWait(int ms, void (DazaruCustomProgramControl::*step)()) {
    // A timer of its own for each wait: this may run inside the task of the previous one.
    std::unique_ptr<TimerThread> previous;
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        previous = std::move(mWaitTimer);
        mWaitTimer = std::make_unique<TimerThread>(mHandle);
        const uint64_t generation = ++mWaitGeneration;
        mWaitPending = true;
        std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
        mWaitTimer->setTask([weak, generation, step] {
            auto self = std::static_pointer_cast<DazaruCustomProgramControl>(weak.lock());
            if (!self) return;
            // The step runs as the answer path would: holding the task engine's lock.
            std::lock_guard<std::recursive_mutex> tasks(self->taskMutex());
            {
                std::lock_guard<std::mutex> wait(self->mWaitMutex);
                if (!self->mWaitPending || self->mWaitGeneration != generation) return;
                self->mWaitPending = false;
                self->mWaitTimer->stopTimer();  // once only
            }
            (self.get()->*step)();
        });
        mWaitTimer->startTimer(std::chrono::milliseconds(ms));
    }
    if (previous) previous->stopTimer();
}

void DazaruCustomProgramControl::stopWait() {
    std::lock_guard<std::mutex> lock(mWaitMutex);
    if (mWaitPending) logStep("the wait for the MCU is stopped");
    mWaitPending = false;
    mCommitOkPending = false;
    ++mWaitGeneration;
    if (mWaitTimer) mWaitTimer->stopTimer();
}
