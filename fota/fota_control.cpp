#include "fota/fota_control.h"


#include "engine/codes.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "engine/name_tables.h"
#include "engine/update_progress.h"
#include "engine/check_mmi_state_task.h"
#include "fota/flash_write_tasks.h"
#include "fota/fota_codes.h"
#include "fota/partition_compare.h"
#include "fota/start_info_tasks.h"
#include "fota/update_tasks.h"
#include "libLinker/host/abstract_host.h"
#include "platform/time.h"

namespace {

constexpr int kStateNoticePauseMs = 1000;
constexpr int kStateQueryDelayMs = 5000;

// One device: the ping asks it, the cancel names it alone, the re-opens start after 5 s.
constexpr FotaControlBase::Variant kSingleDevice{0, false, 1000, 5000, false, false, false};

std::shared_ptr<FotaData> recordOf(uint16_t handle) { return FotaDataMap::getInstance().getFotaData(handle); }

}  // namespace

DazaruFotaControl::DazaruFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruFotaControl(handle, listener, std::move(host), "DazaruFotaControl", controlKey(ControlKind::Fota)) {}

DazaruFotaControl::DazaruFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                                     const char* className, const char* key)
    : FotaControlBase(handle, listener, std::move(host), className, key, kSingleDevice) {}

DazaruFotaControl::~DazaruFotaControl() = default;

// ---- start ----

void DazaruFotaControl::startResumableEraseProgramFotaV2StorageExt() {
    logStep("startResumableEraseProgramFotaV2StorageExt-begin");
    std::lock_guard<std::recursive_mutex> lock(taskMutex());
    const uint16_t h = mHandle;
    const std::weak_ptr<DazaruCommonControl> weak = weak_from_this();

    auto startInfo = std::make_shared<QueryFotaStartInfoTask>(h);
    auto erasedStatus = std::make_shared<GetPartitionErasedStatusTask>(h);
    erasedStatus->mOnImageMissing = [weak] {
        if (auto self = weak.lock()) static_cast<DazaruFotaControl&>(*self).onImageMissing();
    };
    auto compare = std::make_shared<ComparePartitionStorageTask>(h);
    auto eraseStart = std::make_shared<WriteStateTask>(h);
    eraseStart->mState = FotaDeviceState::AppEraseStart;
    auto transaction = std::make_shared<StartTransactionTask>(h);
    auto erase = std::make_shared<DiffFlashPartitionEraseStorageTask>(h);
    auto eraseComplete = std::make_shared<WriteStateTask>(h);
    eraseComplete->mState = FotaDeviceState::AppEraseComplete;
    auto writeStart = std::make_shared<WriteStateTask>(h);
    writeStart->mState = FotaDeviceState::AppWriteStart;
    auto program = std::make_shared<ProgramDiffFotaStorageTask>(h);
    auto integrity = std::make_shared<CheckIntegrityTask>(h);
    integrity->mRole = 0;
    auto integrityOk = std::make_shared<WriteStateTask>(h);
    integrityOk->mState = FotaDeviceState::AppIntegrityCheckSuccess;
    auto query = std::make_shared<QueryStateTask>(h);
    query->mOnStateQueried = [weak] {
        if (auto self = weak.lock()) static_cast<DazaruFotaControl&>(*self).handleQueriedStates();
    };

    const std::vector<std::shared_ptr<DazaruBaseTask>> chain = {
        startInfo, erasedStatus, compare, eraseStart, transaction, erase, eraseComplete, writeStart, program,
        integrity, integrityOk, query};
    const uint64_t id = markChain(chain);

    addSkipTask(1, compare);
    for (const auto& task : {std::shared_ptr<DazaruBaseTask>(compare), std::shared_ptr<DazaruBaseTask>(eraseStart),
                             std::shared_ptr<DazaruBaseTask>(erase)})
        addSkipTask(5, task);
    addSkipTask(2, eraseStart);
    addSkipTask(2, erase);
    for (const auto& task : {std::shared_ptr<DazaruBaseTask>(eraseStart), std::shared_ptr<DazaruBaseTask>(erase),
                             std::shared_ptr<DazaruBaseTask>(eraseComplete), std::shared_ptr<DazaruBaseTask>(writeStart),
                             std::shared_ptr<DazaruBaseTask>(program)})
        addSkipTask(0, task);

    queueChain(chain, id);
    logStep("startResumableEraseProgramFotaV2StorageExt-end");
}

void DazaruFotaControl::queryFwVersion() {
    mIsDeviceCancelled = false;
    mIsUserCancelled = false;
    const std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    if (routeType() == 1) {
        auto check = std::make_shared<CheckMmiStateTask>(mHandle);
        check->mOnMmiState = [weak](uint8_t state) {
            if (auto self = weak.lock()) static_cast<DazaruFotaControl&>(*self).onQueryMmiState(state);
        };
        addTask(check);
    }
    auto version = std::make_shared<QueryFwVersionTask>(mHandle);
    version->mIsReportResult = true;
    addTask(version);
}

// ---- progress ----

DazaruFotaControl::ProgressSpan DazaruFotaControl::getProgressSpan(const std::shared_ptr<DazaruBaseTask>& task) {
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (!task || !fota) return {};
    const bool isErase = task->mName == nameWithHandle(kDiffFlashPartitionEraseStorageTaskRow.name, mHandle);
    if (isErase) fota->mEraseCmdCount = static_cast<uint32_t>(task->mTaskCmdList.size());
    const uint64_t e = fota->mEraseCmdCount;
    const uint64_t p = fota->mProgramCmdCount;
    int32_t w = 0;
    if (e > 20) w = static_cast<int32_t>(static_cast<float>(e) / static_cast<float>(p + e) * 100.0f);
    if (isErase) return e > 20 ? ProgressSpan{0, w} : ProgressSpan{};
    if (task->mName == nameWithHandle(kProgramDiffFotaStorageTaskRow.name, mHandle)) return {w, 99 - w};
    if (task->mName == nameWithHandle(kCheckIntegrityTaskRow.task.name, mHandle)) return {99, 1};
    return {};
}

void DazaruFotaControl::notifyAppListenerProgress(int, std::shared_ptr<DazaruBaseTask> task, int completed,
                                                  int total) {
    const ProgressSpan span = getProgressSpan(task);
    if (span.base < 0) return;
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    const bool isErase = task->mName == nameWithHandle(kDiffFlashPartitionEraseStorageTaskRow.name, mHandle);
    const bool isProgram = task->mName == nameWithHandle(kProgramDiffFotaStorageTaskRow.name, mHandle);
    int64_t whole = total;
    int64_t part = completed;
    if (isErase || isProgram) {
        // Counted against the whole image: commands the step does not hold (blocks the device
        // has already) count as done.
        whole = isErase ? fota->mEraseCmdCount.load() : fota->mProgramCmdCount.load();
        part = int64_t{completed} + whole - total;
    }
    const std::optional<uint32_t> percent = progressPercent(span.base, span.span, part, whole);
    if (!percent) return;
    logStep("over-all progress: " + std::to_string(*percent) + ", " + commandName(task->mTaskType));
    BaseMessage r = progressRecord(std::to_string(*percent));
    updateResult(r, kNoApiRecord);
}

// ---- the states queried ----

void DazaruFotaControl::handleQueriedStates() {
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (!fota) return;
    const uint32_t state = fota->historyState;
    logStep("handleQueriedStates()");
    logStep("historyState = " + getFotaDeviceStateName(static_cast<int32_t>(state)));
    report(FotaResultType::Notice, EngineStatus::Notify, "Status: " + getFotaStatusName(fota->mFotaStatus));
    platform::sleepMs(kStateNoticePauseMs);
    if (state == FotaDeviceState::AppIntegrityCheckSuccess) {
        reportIntegrityChecked();
        return;
    }
    logStep("mActingSingleAciton= " + getFotaActionName(fota->mActingSingleAciton));
    logStep(std::string("mIsDoingCommit= ") + (mIsDoingCommit ? "true" : "false"));
    if (fota->mActingSingleAciton == FotaAction::StartFota || !mIsDoingCommit) return;
    endCommit();
    if (state == FotaDeviceState::MoveWorkingAreaComplete) {
        report(FotaResultType::CommitOk, EngineStatus::DfuSuccess, "Commit ok");
        // A host's clean-up clears the same lists meanwhile, under the task lock.
        std::lock_guard<std::recursive_mutex> lock(taskMutex());
        FotaDataMap::getInstance().clearDataLists(mHandle);
    } else {
        report(FotaResultType::CommitFail, EngineStatus::Fail, "Commit fail");
    }
    logStep("mActingSingleAciton= " + getFotaActionName(fota->mActingSingleAciton));
}

// ---- commit ----

void DazaruFotaControl::startCommitProcess(int32_t batteryThrd) {
    beginCommit(batteryThrd);
    auto commit = std::make_shared<CommitTask>(mHandle);
    const std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    commit->mOnCommitDone = [weak] {
        if (auto self = weak.lock()) static_cast<FotaControlBase&>(*self).onCommitAccepted();
    };
    addTask(commit);
}

void DazaruFotaControl::notifyConnected() {
    logStep("notifyConnected");
    if (!waitUnlessStopped(kStateQueryDelayMs)) return;
    auto version = std::make_shared<QueryFwVersionTask>(mHandle);
    version->mIsReportResult = true;
    const std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    version->mOnVersionRead = [weak] {
        if (auto self = weak.lock()) static_cast<DazaruFotaControl&>(*self).handleQueriedStates();
    };
    addTask(version);
}
