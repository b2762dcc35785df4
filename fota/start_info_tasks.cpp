#include "fota/start_info_tasks.h"

#include <exception>
#include <string>

#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "fota/fota_codes.h"
#include "fota/update_planning.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

std::shared_ptr<FotaData> recordOf(int32_t handle) {
    return FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(handle));
}

}  // namespace

// ---- start information ----

QueryFotaStartInfoTask::QueryFotaStartInfoTask(uint16_t handle) : DazaruBaseTask(handle, kQueryFotaStartInfoTaskRow) {}

QueryFotaStartInfoTask::~QueryFotaStartInfoTask() = default;

std::shared_ptr<BaseMessage> QueryFotaStartInfoTask::getResult() { return makeResult(); }

void QueryFotaStartInfoTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    const uint32_t recipient = fota ? fota->mCmdRecipient.load() : 0;
    const std::string handleText = "(" + uint16ToHex(handle, false) + ")";
    std::vector<uint8_t> frame;

    mStartCmd = std::make_shared<VoveFotaStart>(handle);
    mStartCmd->mName = "START_FOTA" + handleText;
    mStartCmd->mFlags = 0x10;
    mStartCmd->mCmdRecipient = recipient;
    mStartCmd->mRole = 0;
    mStartCmd->genPacket(frame);
    mTaskCmdList.push_back(mStartCmd);

    mInquiryCmd = std::make_shared<VoveFotaInquiry>(handle);
    mInquiryCmd->mName = "INQUIRY_FOTA" + handleText;
    mInquiryCmd->mCmdRecipient = recipient;
    mInquiryCmd->genPacket(frame);
    mTaskCmdList.push_back(mInquiryCmd);
}

// ---- erased status ----

GetPartitionErasedStatusTask::GetPartitionErasedStatusTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetPartitionErasedStatusTaskRow) {}

GetPartitionErasedStatusTask::~GetPartitionErasedStatusTask() = default;

void GetPartitionErasedStatusTask::genTaskCmdList() {
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (!fota) return;
    try {
        fota->mAgentErasedSum = 0;
        ImageSide side;
        side.path = fota->mFilePath;
        side.partitionAddress = fota->mPartitionAddress;
        side.storageType = fota->mAgentStorageType;
        side.blocks = &fota->mPartitionDataList;
        if (!planErasedStatusQueries(*this, side)) {
            fota->mBlockCount = 0;
            fota->mProgramCmdCount = 0;
            fota->mFotaStatus = FotaStatus::BinFileNotFound;
            if (mOnImageMissing) mOnImageMissing();
            return;
        }
        const uint32_t pages = checkedPagesPerProgram(static_cast<uint16_t>(mHandle), mName);
        fota->mBlockCount = static_cast<uint32_t>(fota->mPartitionDataList.size());
        fota->mProgramCmdCount = programCommandsFor(fota->mPartitionDataList.size(), pages);
    } catch (const std::exception& e) {
        LogSinkRegistry::logStep(mHandle, mName, e.what());
    }
}

std::shared_ptr<BaseMessage> GetPartitionErasedStatusTask::getResult() {
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) {
        BlockList& list = fota->mPartitionDataList;
        mErasedCount = applyErasedBitmap(*this, erasedBitmap(*this, 0), fota->mAgentErasedSum, list, "partition ");
        if (!list.empty() && mErasedCount == list.size())
            mSkipStage = 5;  // CompareErase_stages
        else if (!list.empty() && list.front().second.mIsErased)
            mSkipStage = 1;  // Compare_stages
    }
    return makeResult();
}
