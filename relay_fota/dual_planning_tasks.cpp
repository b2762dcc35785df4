#include "relay_fota/dual_planning_tasks.h"

#include <exception>
#include <string>

#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "engine/name_tables.h"
#include "fota/fota_codes.h"
#include "fota/update_planning.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

std::shared_ptr<FotaData> recordOf(int32_t handle) {
    return FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(handle));
}

bool firstErased(const BlockList& list) { return !list.empty() && list.front().second.mIsErased; }

}  // namespace

// ---- start information ----

DualQueryFotaStartInfoTask::DualQueryFotaStartInfoTask(uint16_t handle)
    : DazaruBaseTask(handle, kDualQueryFotaStartInfoTaskRow) {}

DualQueryFotaStartInfoTask::~DualQueryFotaStartInfoTask() = default;

std::shared_ptr<BaseMessage> DualQueryFotaStartInfoTask::getResult() { return makeResult(); }

void DualQueryFotaStartInfoTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    const uint32_t recipient = fota ? fota->mCmdRecipient.load() : 0;
    std::vector<uint8_t> frame;

    mStartCmd = std::make_shared<VoveFotaStart>(handle);
    mStartCmd->mName = nameWithHandle("START_FOTA", handle);
    mStartCmd->mFlags = 0x10;
    mStartCmd->mCmdRecipient = recipient;
    mStartCmd->mRole = 1;  // agent and partner
    mStartCmd->genPacket(frame);
    mTaskCmdList.push_back(mStartCmd);

    mInquiryCmd = std::make_shared<DualVoveFotaInquiry>(handle);
    mInquiryCmd->mName = nameWithHandle("INQUIRY_FOTA", handle);
    mInquiryCmd->mCmdRecipient = recipient;
    mInquiryCmd->genPacket(frame);
    mTaskCmdList.push_back(mInquiryCmd);
}

// ---- erased status ----

DualGetPartitionErasedStatusTask::DualGetPartitionErasedStatusTask(uint16_t handle)
    : DazaruBaseTask(handle, kDualGetPartitionErasedStatusTaskRow) {}

DualGetPartitionErasedStatusTask::~DualGetPartitionErasedStatusTask() = default;

void DualGetPartitionErasedStatusTask::genTaskCmdList() {
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (!fota) return;
    try {
        ImageSide agent;
        agent.role = 0;
        agent.path = fota->mFilePath;
        agent.partitionAddress = fota->mPartitionAddress;
        agent.storageType = fota->mAgentStorageType;
        agent.blocks = &fota->mPartitionDataList;
        agent.namePrefix = roleText(0) + "_";
        ImageSide partner;
        partner.role = 1;
        partner.path = fota->mPartnerFilePath;
        partner.partitionAddress = fota->mPartnerPartitionAddress;
        partner.storageType = fota->mPartnerStorageType;
        partner.blocks = &fota->mPartnerPartitionDataList;
        partner.namePrefix = roleText(1) + "_";

        fota->mAgentErasedSum = 0;
        const bool agentRead = planErasedStatusQueries(*this, agent);
        fota->mPartnerErasedSum = 0;
        const bool partnerRead = planErasedStatusQueries(*this, partner);
        if (!agentRead || !partnerRead) {
            // One earbud without its image: the pair would report integrity success while that
            // earbud kept its old firmware. Nothing is asked of either.
            mTaskCmdList.clear();
            fota->mPartitionDataList.clear();
            fota->mPartnerPartitionDataList.clear();
            fota->mBlockCount = 0;
            fota->mProgramCmdCount = 0;
            fota->mPartnerBlockCount = 0;
            fota->mPartnerProgramCmdCount = 0;
            fota->mFotaStatus = FotaStatus::BinFileNotFound;
            if (mOnImageMissing) mOnImageMissing();
            return;
        }
        const uint32_t pages = checkedPagesPerProgram(static_cast<uint16_t>(mHandle), mName);
        fota->mBlockCount = static_cast<uint32_t>(fota->mPartitionDataList.size());
        fota->mProgramCmdCount = programCommandsFor(fota->mPartitionDataList.size(), pages);
        fota->mPartnerBlockCount = static_cast<uint32_t>(fota->mPartnerPartitionDataList.size());
        fota->mPartnerProgramCmdCount = programCommandsFor(fota->mPartnerPartitionDataList.size(), pages);
    } catch (const std::exception& e) {
        LogSinkRegistry::logStep(mHandle, mName, e.what());
    }
}

std::shared_ptr<BaseMessage> DualGetPartitionErasedStatusTask::getResult() {
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) {
        BlockList& agent = fota->mPartitionDataList;
        BlockList& partner = fota->mPartnerPartitionDataList;
        mAgentErasedCount =
            applyErasedBitmap(*this, erasedBitmap(*this, 0), fota->mAgentErasedSum, agent, roleText(0) + " erase bit ");
        mPartnerErasedCount = applyErasedBitmap(*this, erasedBitmap(*this, 1), fota->mPartnerErasedSum, partner,
                                                roleText(1) + " erase bit ");
        if (mAgentErasedCount == agent.size() && mPartnerErasedCount == partner.size())
            mSkipStage = 5;  // CompareErase_stages
        else if (firstErased(agent) && firstErased(partner))
            mSkipStage = 1;  // Compare_stages
    }
    return makeResult();
}

// ---- comparison ----

int32_t pairSkipType(int32_t agent, int32_t partner) {
    if (agent == 0) return partner == 0 ? 0 : partner == 2 ? 6 : 4;
    if (agent == 2) return partner == 12 ? 7 : 2;
    return 12;
}

DualComparePartitionStorageTask::DualComparePartitionStorageTask(uint16_t handle)
    : PartitionCompareTask(handle, kDualComparePartitionStorageTaskRow, true) {}

DualComparePartitionStorageTask::~DualComparePartitionStorageTask() = default;

void DualComparePartitionStorageTask::genTaskCmdList() {
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (!fota) return;
    // An earbud whose first block is erased (or that has none) is asked nothing.
    if (!fota->mPartitionDataList.empty() && !firstErased(fota->mPartitionDataList))
        buildSha256Queries(0, fota->mPartitionDataList);
    if (!fota->mPartnerPartitionDataList.empty() && !firstErased(fota->mPartnerPartitionDataList))
        buildSha256Queries(1, fota->mPartnerPartitionDataList);
}

std::shared_ptr<BaseMessage> DualComparePartitionStorageTask::getResult() {
    fileAnswers();
    const int32_t agent = compareSha256(0);
    const int32_t partner = compareSha256(1);
    log("agentSkipType: " + skipTypeName(agent));
    log("clientSkipType: " + skipTypeName(partner));
    mSkipStage = pairSkipType(agent, partner);
    if (partner == 0) log("client SKIP All_stages, mProgressRoleIndex =  " + roleText(1));
    log("SKIP_TYPE: " + skipTypeName(mSkipStage));
    return makeResult();
}

// ---- erase ----

DualDiffFlashPartitionEraseStorageTask::DualDiffFlashPartitionEraseStorageTask(uint16_t handle)
    : DazaruBaseTask(handle, kDualDiffFlashPartitionEraseStorageTaskRow) {}

DualDiffFlashPartitionEraseStorageTask::~DualDiffFlashPartitionEraseStorageTask() = default;

std::shared_ptr<BaseMessage> DualDiffFlashPartitionEraseStorageTask::getResult() { return makeResult(); }

void DualDiffFlashPartitionEraseStorageTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (!fota) return;
    struct Side {
        uint32_t address = 0;
        uint32_t length = 0;
    };
    // The side of one position: its block when it is to be erased, else nothing.
    auto take = [](BlockList::const_iterator& at, const BlockList& list) {
        Side side;
        if (at == list.end()) return side;
        if (at->second.mIsDiff && !at->second.mIsErased) side = {at->second.mAddress, kImageBlockSize};
        ++at;
        return side;
    };
    const BlockList& agentList = fota->mPartitionDataList;
    const BlockList& partnerList = fota->mPartnerPartitionDataList;
    auto a = agentList.cbegin();
    auto p = partnerList.cbegin();
    while (a != agentList.cend() || p != partnerList.cend()) {
        const Side agent = take(a, agentList);
        const Side partner = take(p, partnerList);
        if (agent.length == 0 && partner.length == 0) continue;
        auto erase = std::make_shared<DualVoveDiffFlashPartitionErase>(handle);
        erase->mName = "PARTITION_ERASE_STORAGE_" + blockKey(agent.address) + "_" + blockKey(partner.address) + "(" +
                       uint16ToHex(handle, false) + ")";
        erase->mFlags = 0x10;
        erase->mCmdRecipient = fota->mCmdRecipient;
        erase->mAgentStorageType = fota->mAgentStorageType;
        erase->mAgentAddress = agent.address;
        erase->mAgentLength = agent.length;
        erase->mPartnerStorageType = fota->mPartnerStorageType;
        erase->mPartnerAddress = partner.address;
        erase->mPartnerLength = partner.length;
        std::vector<uint8_t> frame;
        erase->genPacket(frame);
        mTaskCmdList.push_back(erase);
    }
}

// ---- programming ----

AgentProgramDiffFotaStorageTask::AgentProgramDiffFotaStorageTask(uint16_t handle)
    : PageProgramTask(handle, kAgentProgramDiffFotaStorageTaskRow) {}

AgentProgramDiffFotaStorageTask::~AgentProgramDiffFotaStorageTask() = default;

std::shared_ptr<BaseMessage> AgentProgramDiffFotaStorageTask::getResult() { return makeResult(); }

PageProgramTarget AgentProgramDiffFotaStorageTask::target() const {
    PageProgramTarget t;
    t.namePrefix = roleText(0) + "_STORAGE_PAGE_PROGRAM_";
    t.nameEnd = ") ";
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) {
        t.storageType = fota->mAgentStorageType;
        t.routeType = fota->mCmdRecipient;
    }
    return t;
}

void AgentProgramDiffFotaStorageTask::genTaskCmdList() {
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) genPageProgramCmds(fota->mPartitionDataList);
}

PartnerProgramDiffFotaStorageTask::PartnerProgramDiffFotaStorageTask(uint16_t handle)
    : PageProgramTask(handle, kPartnerProgramDiffFotaStorageTaskRow) {}

PartnerProgramDiffFotaStorageTask::~PartnerProgramDiffFotaStorageTask() = default;

std::shared_ptr<BaseMessage> PartnerProgramDiffFotaStorageTask::getResult() { return makeResult(); }

PageProgramTarget PartnerProgramDiffFotaStorageTask::target() const {
    PageProgramTarget t;
    t.namePrefix = roleText(1) + "_STORAGE_PAGE_PROGRAM_";
    t.nameEnd = ")";
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) {
        t.storageType = fota->mPartnerStorageType;
        // Relayed: only the relay reaches the partner, the page-program payload names no earbud.
        t.routeType = fota->mCmdRecipient.load() == 0 ? 2 : 3;
    }
    return t;
}

void PartnerProgramDiffFotaStorageTask::genTaskCmdList() {
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) genPageProgramCmds(fota->mPartnerPartitionDataList);
}
