#include "audio/peq_set_tasks.h"

#include "audio/audio_cmds.h"
#include "engine/le_bytes.h"
#include "engine/common_queries.h"

namespace {

// The reclaim kinds that open the save's phases.
constexpr uint32_t kReclaimCoefficients = 0;
constexpr uint32_t kReclaimSubsetList = 1;
constexpr uint32_t kReclaimUiData = 3;
constexpr uint32_t kReclaimUiExtData = 4;

std::shared_ptr<SetPeqGrpIdxCmd> groupIndexCmd(const DazaruBaseTask& task, const PeqDeviceRoute& route,
                                               int32_t index) {
    auto cmd = makeRoutedCmd<SetPeqGrpIdxCmd>(task, route.route);
    cmd->mModuleId = route.moduleId;
    cmd->mGroupIndex = static_cast<uint32_t>(index);
    return cmd;
}

}  // namespace

SetPeqGroupIndexTask::SetPeqGroupIndexTask(uint16_t handle, int32_t groupIndex)
    : DazaruBaseTask(handle, kSetPeqGroupIndexTaskRow), mGroupIndex(groupIndex) {}

void SetPeqGroupIndexTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = groupIndexCmd(*this, peqDeviceRoute(static_cast<uint16_t>(mHandle)), mGroupIndex);
    cmd->mName = kSetPeqGroupIndexTaskRow.name;
    appendBuilt(*this, cmd);
}

std::shared_ptr<BaseMessage> SetPeqGroupIndexTask::getResult() {
    const std::optional<PeqSubsetEntry> entry = peqDataOf(static_cast<uint16_t>(mHandle))->findSubsetEntry(mGroupIndex);
    return makeResult(entry ? entry->categoryId : -1);
}

RealtimeUpdatePeqTask::RealtimeUpdatePeqTask(uint16_t handle, std::vector<uint8_t> coefBytes)
    : DazaruBaseTask(handle, kRealtimeUpdatePeqTaskRow), mCoefBytes(std::move(coefBytes)) {}

void RealtimeUpdatePeqTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const PeqDeviceRoute route = peqDeviceRoute(static_cast<uint16_t>(mHandle));
    auto cmd = makeRoutedCmd<RealTimeUpdatePeqCmd>(*this, route.route);
    cmd->mLeadByte = route.leadByte;
    cmd->mCoefBytes = mCoefBytes;
    appendBuilt(*this, cmd);
}

std::shared_ptr<BaseMessage> RealtimeUpdatePeqTask::getResult() { return makeResult(); }

SavePeqDataTask::SavePeqDataTask(uint16_t handle, PeqSave save)
    : DazaruBaseTask(handle, kSavePeqDataTaskRow),
      mPeqNvKeyBase(peqNvKey(kPeqNvKeyBase, queries::handleKvfsVersion(handle))),
      mSave(std::move(save)) {}

void SavePeqDataTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<PeqData> peq = peqDataOf(handle);
    const int32_t category = mSave.categoryId;
    peq->setBytes(PeqBytesField::UiNvKey, le::bytes16(uiDataNvKey(category)));
    peq->setBytes(PeqBytesField::UiExtNvKey, le::bytes16(uiExtDataNvKey(category)));
    peq->setBytes(PeqBytesField::UiDataBytes, uiDataToBytes(mSave.ui));
    peq->setBytes(PeqBytesField::UiExtDataBytes, uiExtToBytes(mSave.ext));
    peq->setBytes(PeqBytesField::CoefNvKey, le::bytes16(customCoefNvKey(peq->getCoefNvKeyBase(), category)));
    peq->setBytes(PeqBytesField::CoefBytes, mSave.coefBytes);

    const PeqDeviceRoute route = peqDeviceRoute(handle);
    appendPhases(route.route);
    appendBuilt(*this, groupIndexCmd(*this, route, mSave.seqNum));
}

void SavePeqDataTask::appendPhases(uint32_t deviceRoute) {
    // In copy mode 2 each phase goes whole to the partner, then whole to the agent. The
    // packets read PeqData as they are built, so a reclaim names the length at that moment.
    std::vector<uint32_t> routes;
    if (mSave.copyMode == PeqCopyMode::PartnerThenAgent) routes.push_back(kPeqPartnerRoute);
    routes.push_back(deviceRoute);
    const auto reclaim = [this](uint32_t route, uint32_t kind) {
        auto cmd = makeRoutedCmd<ReclaimPeqNvKeyCmd>(*this, route);
        cmd->mReclaimKind = kind;
        appendBuilt(*this, cmd);
    };
    for (uint32_t route : routes) {
        reclaim(route, kReclaimUiData);
        appendBuilt(*this, makeRoutedCmd<SavePeqUiDataCmd>(*this, route));
    }
    for (uint32_t route : routes) {
        reclaim(route, kReclaimUiExtData);
        appendBuilt(*this, makeRoutedCmd<SavePeqUiExtDataCmd>(*this, route));
    }
    for (uint32_t route : routes) {
        reclaim(route, kReclaimCoefficients);
        auto coef = makeRoutedCmd<SavePeqCoefCmd>(*this, route);
        coef->mData = mSave.coefBytes;
        appendBuilt(*this, coef);
    }
    for (uint32_t route : routes) {
        reclaim(route, kReclaimSubsetList);
        appendBuilt(*this, makeRoutedCmd<UpdatePeqSubsetCmd>(*this, route));
        appendBuilt(*this, makeRoutedCmd<SavePeqHostAudioStatusCmd>(*this, route));
    }
}

std::shared_ptr<BaseMessage> SavePeqDataTask::getResult() {
    const std::shared_ptr<PeqData> peq = peqDataOf(static_cast<uint16_t>(mHandle));
    const int32_t category = mSave.categoryId;
    EqSettingRecord record;
    record.categoryId = category;
    record.running = 1;
    record.params = uiDataToEqParams(mSave.ui);
    record.params.index = static_cast<uint32_t>(mSave.seqNum);
    peq->setEqSetting(mSave.seqNum, record);

    int32_t seq = peq->getSeqNumByCategoryId(category);
    if (seq == -1) seq = static_cast<int32_t>(peq->getSubsetList().size()) + 1;
    PeqSubsetEntry entry;
    entry.custom = 1;
    entry.nvKey = customCoefNvKey(mPeqNvKeyBase, category);
    entry.uiSlot = static_cast<uint32_t>(category - kFirstCustomCategory);
    entry.categoryId = category;
    peq->setSubsetEntry(seq, entry);
    return makeResult(category);
}
