#include "relay_fota/relay_fota_control.h"

#include <algorithm>

#include "engine/codes.h"
#include "engine/common_queries.h"
#include "engine/connection_state.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "engine/name_tables.h"
#include "engine/update_progress.h"
#include "fota/fota_codes.h"
#include "fota/update_tasks.h"
#include "libLinker/host/abstract_host.h"
#include "platform/time.h"
#include "relay_fota/dual_planning_tasks.h"
#include "relay_fota/dual_tasks.h"

namespace {

constexpr int kStateNoticePauseMs = 1000;
constexpr int kStateQueryDelayMs = 5000;
// The agent's program step ends at 50, the partner's spans 50 to 99.
constexpr int32_t kAgentEnd = 50;
constexpr int32_t kPartnerBase = 50;
constexpr int32_t kPartnerSpan = 49;

// A pair: the ping asks the partner, the cancel names both earbuds, the reconnect timer starts
// after 5 s and the first re-open after 15 s.
constexpr FotaControlBase::Variant kEarbudPair{1, true, 5000, 15000, true, true, true};

std::shared_ptr<FotaData> recordOf(uint16_t handle) { return FotaDataMap::getInstance().getFotaData(handle); }

}  // namespace

DazaruRelayFotaControl::DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener,
                                               std::shared_ptr<AbstractHost> host)
    : DazaruRelayFotaControl(handle, listener, std::move(host), "DazaruRelayFotaControl",
                             controlKey(ControlKind::RelayFota)) {}

DazaruRelayFotaControl::DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener,
                                               std::shared_ptr<AbstractHost> host, const char* className,
                                               const char* key)
    : FotaControlBase(handle, listener, std::move(host), className, key, kEarbudPair) {}

DazaruRelayFotaControl::~DazaruRelayFotaControl() = default;

// ---- start ----

void DazaruRelayFotaControl::startResumableEraseProgramFotaV2StorageExt() {
    logStep("startResumableEraseProgramFotaV2StorageExt-begin");
    std::lock_guard<std::recursive_mutex> lock(taskMutex());
    const uint16_t h = mHandle;
    const std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    auto writeBoth = [h](uint32_t state) {
        auto task = std::make_shared<DualWriteStateTask>(h);
        task->mState = state;
        return task;
    };

    auto partner = std::make_shared<CheckPartnerExistenceTask>(h);
    auto startInfo = std::make_shared<DualQueryFotaStartInfoTask>(h);
    auto erasedStatus = std::make_shared<DualGetPartitionErasedStatusTask>(h);
    erasedStatus->mOnImageMissing = [weak] {
        if (auto self = weak.lock()) static_cast<DazaruRelayFotaControl&>(*self).onImageMissing();
    };
    const std::shared_ptr<DazaruBaseTask> c = std::make_shared<DualComparePartitionStorageTask>(h);
    const std::shared_ptr<DazaruBaseTask> t = std::make_shared<DualStartTransactionTask>(h);
    const std::shared_ptr<DazaruBaseTask> w200 = writeBoth(FotaDeviceState::AppEraseStart);
    const std::shared_ptr<DazaruBaseTask> w201 = writeBoth(FotaDeviceState::AppEraseComplete);
    const std::shared_ptr<DazaruBaseTask> w210 = writeBoth(FotaDeviceState::AppWriteStart);
    const std::shared_ptr<DazaruBaseTask> w211 = writeBoth(FotaDeviceState::AppIntegrityCheckSuccess);
    const std::shared_ptr<DazaruBaseTask> e = std::make_shared<DualDiffFlashPartitionEraseStorageTask>(h);
    const std::shared_ptr<DazaruBaseTask> pa = std::make_shared<AgentProgramDiffFotaStorageTask>(h);
    const std::shared_ptr<DazaruBaseTask> pp = std::make_shared<PartnerProgramDiffFotaStorageTask>(h);
    auto integrityAgent = std::make_shared<CheckIntegrityTask>(h);
    integrityAgent->mRole = 0;
    auto integrityPartner = std::make_shared<CheckIntegrityTask>(h);
    integrityPartner->mRole = 1;
    const std::shared_ptr<DazaruBaseTask> ip = integrityPartner;
    auto agentOk = std::make_shared<WriteStateTask>(h);
    agentOk->mState = FotaDeviceState::AppIntegrityCheckSuccess;
    auto query = std::make_shared<DualQueryStateTask>(h);
    query->mCallback = [weak] {
        if (auto self = weak.lock()) static_cast<DazaruRelayFotaControl&>(*self).handleQueriedStates();
    };

    const std::vector<std::shared_ptr<DazaruBaseTask>> chain = {
        partner, startInfo, erasedStatus, c, t, w200, e, w201, w210, pa, pp, integrityAgent, agentOk, ip, w211, query};
    const uint64_t id = markChain(chain);

    const std::vector<std::pair<int32_t, std::vector<std::shared_ptr<DazaruBaseTask>>>> stages = {
        {8, {ip, w211}},
        {1, {c, t, w200, w201}},
        {5, {c, t, w200, e, w201}},
        {2, {t, w200, e, w201}},
        {6, {t, w200, w201, pa}},
        {0, {t, w200, e, w201, w210, pa, pp}},
        {7, {t, w200, w201}},
        {4, {pa}},
    };
    for (const auto& [stage, tasks] : stages)
        for (const auto& task : tasks) addSkipTask(stage, task);

    queueChain(chain, id);
    logStep("startResumableEraseProgramFotaV2StorageExt-end");
}

void DazaruRelayFotaControl::queueRoleAndConnection(bool reportConnection) {
    // The role answer re-derives the device's target byte.
    auto role = std::make_shared<GetPmxRoleTask>(mHandle);
    role->mUpdateRole = true;
    addTask(role);
    auto connection = std::make_shared<GetTwsConnectionStatusTask>(mHandle);
    connection->mIsReportResult = reportConnection;
    const std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    connection->mConnStateCallback = [weak](uint8_t state) {
        if (auto self = weak.lock()) static_cast<FotaControlBase&>(*self).onQueryMmiState(state);
    };
    addTask(connection);
}

void DazaruRelayFotaControl::queryFwVersion() {
    mIsDeviceCancelled = false;
    mIsUserCancelled = false;
    if (routeType() == 1) queueRoleAndConnection(true);
    auto version = std::make_shared<DualQueryFwVersionTask>(mHandle);
    version->mIsReportResult = true;
    addTask(version);
}

// ---- progress ----

DazaruRelayFotaControl::ProgressSpan DazaruRelayFotaControl::getProgressSpan(
    const std::shared_ptr<DazaruBaseTask>& task) {
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (!task || !fota) return {};
    const bool isErase = task->mName == nameWithHandle(kDualDiffFlashPartitionEraseStorageTaskRow.name, mHandle);
    if (isErase) fota->mEraseCmdCount = static_cast<uint32_t>(task->mTaskCmdList.size());
    const uint32_t e = fota->mEraseCmdCount;
    const uint32_t pa = fota->mProgramCmdCount;
    const uint32_t pp = fota->mPartnerProgramCmdCount;
    int32_t w = 0;
    if (e > 20) {
        const float weight = static_cast<float>(e) / (static_cast<float>(pa) + static_cast<float>(pp) +
                                                       static_cast<float>(e)) * 100.0f;
        // Within the agent's share: more erase than programming must not run the bar back.
        w = std::min(static_cast<int32_t>(weight), kAgentEnd);
    }
    if (isErase) return e > 20 ? ProgressSpan{0, w} : ProgressSpan{};
    if (task->mName == nameWithHandle(kAgentProgramDiffFotaStorageTaskRow.name, mHandle)) return {w, kAgentEnd - w};
    if (task->mName == nameWithHandle(kPartnerProgramDiffFotaStorageTaskRow.name, mHandle))
        return {kPartnerBase, kPartnerSpan};
    if (task->mName == nameWithHandle(kCheckIntegrityTaskRow.task.name, mHandle)) return {99, 1};
    return {};
}

void DazaruRelayFotaControl::notifyAppListenerProgress(int, std::shared_ptr<DazaruBaseTask> task, int completed,
                                                       int total) {
    const ProgressSpan span = getProgressSpan(task);
    if (span.base < 0 || total <= 0) return;
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    int64_t whole = total;
    int64_t part = completed;
    if (task->mName == nameWithHandle(kDualDiffFlashPartitionEraseStorageTaskRow.name, mHandle))
        whole = fota->mEraseCmdCount.load();
    else if (task->mName == nameWithHandle(kAgentProgramDiffFotaStorageTaskRow.name, mHandle))
        whole = fota->mProgramCmdCount.load();
    else if (task->mName == nameWithHandle(kPartnerProgramDiffFotaStorageTaskRow.name, mHandle))
        whole = fota->mPartnerProgramCmdCount.load();
    // Counted against the whole image: commands the step does not hold (blocks the earbud has
    // already) count as done.
    if (whole != total) part = int64_t{completed} + whole - total;
    const std::optional<uint32_t> percent = progressPercent(span.base, span.span, part, whole, true);
    if (!percent) return;
    logStep("over-all progress: " + std::to_string(*percent) + ", " + commandName(task->mTaskType));
    BaseMessage r = progressRecord(std::to_string(*percent));
    updateResult(r, kNoApiRecord);
}

// ---- the states queried ----

void DazaruRelayFotaControl::handleQueriedStates() {
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (!fota) return;
    const uint32_t agent = fota->agentHistoryState;
    const uint32_t partner = fota->partnerHistoryState;
    // Read before 0x271B goes out: a host that commits on that report must not have its commit
    // evaluated (and failed) by the transfer's end.
    const uint32_t action = fota->mActingSingleAciton;
    const bool committing = mIsDoingCommit;
    logStep("handleQueriedStates()");
    logStep("agent historyState = " + std::to_string(agent));
    logStep("partner historyState = " + std::to_string(partner));
    report(FotaResultType::Notice, EngineStatus::Notify, "Status: " + getFotaStatusName(fota->mFotaStatus));
    platform::sleepMs(kStateNoticePauseMs);
    if (agent == FotaDeviceState::AppIntegrityCheckSuccess && partner == FotaDeviceState::AppIntegrityCheckSuccess)
        reportIntegrityChecked();
    logStep("mActingSingleAciton= " + getFotaActionName(action));
    logStep(std::string("mIsDoingCommit= ") + (committing ? "true" : "false"));
    if (action == FotaAction::StartFota || !committing) return;
    endCommit();
    if (agent == FotaDeviceState::MoveWorkingAreaComplete && partner == FotaDeviceState::MoveWorkingAreaComplete) {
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

void DazaruRelayFotaControl::startCommitProcess(int32_t batteryThrd) {
    beginCommit(batteryThrd);
    queueCommitTasks();
}

void DazaruRelayFotaControl::queueCommitTasks() {
    auto commit = std::make_shared<DualCommitTask>(mHandle);
    const std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    commit->mOnCommitDone = [weak] {
        if (auto self = weak.lock()) static_cast<FotaControlBase&>(*self).onCommitAccepted();
    };
    // A battery query that fails before the commit is queued would leave the commit to run.
    addTasks({std::make_shared<DualGetBatteryTask>(mHandle), commit});
}

void DazaruRelayFotaControl::notifyConnected() {
    logStep("notifyConnected");
    if (!waitUnlessStopped(kStateQueryDelayMs)) return;
    if (routeType() == 1) queueRoleAndConnection(false);
    queueReconnectInfo(mHandle);
}

void DazaruRelayFotaControl::queueReconnectInfo(uint16_t handle) {
    const std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    auto info = std::make_shared<DualQueryReconnectInfoTask>(handle);
    info->mIsReportResult = true;
    info->mCallback = [weak] {
        if (auto self = weak.lock()) static_cast<DazaruRelayFotaControl&>(*self).handleQueriedStates();
    };
    addTask(info);
}
