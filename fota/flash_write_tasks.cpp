#include "fota/flash_write_tasks.h"

#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "fota/storage_cmds.h"
#include "fota/update_planning.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

std::shared_ptr<FotaData> recordOf(int32_t handle) {
    return FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(handle));
}

}  // namespace

// ---- erase ----

DiffFlashPartitionEraseStorageTask::DiffFlashPartitionEraseStorageTask(uint16_t handle)
    : DazaruBaseTask(handle, kDiffFlashPartitionEraseStorageTaskRow) {}

DiffFlashPartitionEraseStorageTask::~DiffFlashPartitionEraseStorageTask() = default;

std::shared_ptr<BaseMessage> DiffFlashPartitionEraseStorageTask::getResult() { return makeResult(); }

void DiffFlashPartitionEraseStorageTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    if (!fota) return;
    const std::string handleText = "(" + uint16ToHex(handle, false) + ")";
    for (const auto& entry : fota->mPartitionDataList) {
        const PartitionData& block = entry.second;
        if (!block.mIsDiff || block.mIsErased) continue;
        auto erase = std::make_shared<VoveDiffFlashPartitionEraseStorage>(handle);
        erase->mName = "PARTITION_ERASE_STORAGE_" + blockKey(block.mAddress) + handleText;
        erase->mFlags = 0x10;
        erase->mCmdRecipient = fota->mCmdRecipient;
        erase->mStorageType = fota->mAgentStorageType;
        erase->mAddress = block.mAddress;
        erase->mLength = kImageBlockSize;
        std::vector<uint8_t> frame;
        erase->genPacket(frame);
        mTaskCmdList.push_back(erase);
    }
}

// ---- page programming ----

PageProgramTask::PageProgramTask(uint16_t handle, const TaskRow& row) : DazaruBaseTask(handle, row) {}

void PageProgramTask::genPageProgramCmds(const BlockList& blocks) {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    LogSinkRegistry::logStep(handle, mName, "partition data list count=" + std::to_string(blocks.size()));
    const size_t pages =
        cutPageProgramCmds(blocks, checkedPagesPerProgram(handle, mName), [this, handle](const PartitionData& block) {
            LogSinkRegistry::logStep(handle, mName,
                                     std::string("partitionData.mIsDiff=") + (block.mIsDiff ? "true" : "false") +
                                         ", addr=" + blockKey(block.mAddress));
        });
    LogSinkRegistry::logStep(handle, mName, "pageDataLinkedList count=" + std::to_string(pages));
}

size_t PageProgramTask::cutPageProgramCmds(const BlockList& blocks, size_t perCommand,
                                           const std::function<void(const PartitionData&)>& onBlock) {
    mTarget = target();
    PageGrouper grouper(perCommand, [this](std::vector<PageData>& group) { addPageProgramCmd(group); });
    for (const auto& entry : blocks) {
        const PartitionData& block = entry.second;
        if (onBlock) onBlock(block);
        if (!block.mIsDiff) continue;
        forEachPage(block, [&grouper](const PageData& page) { grouper.add(page); });
    }
    grouper.finish();
    return grouper.pageCount();
}

void PageProgramTask::addPageProgramCmd(std::vector<PageData>& pages) {
    if (pages.empty()) return;
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto program = std::make_shared<VoveStoragePageProgram>(handle);
    program->mName = mTarget.namePrefix + blockKey(pages.front().mAddress) + "(" + uint16ToHex(handle, false) +
                     mTarget.nameEnd;
    program->mFlags = mTarget.flags;
    program->mStorageType = mTarget.storageType;
    program->mCmdRecipient = mTarget.routeType;
    program->mPageCount = static_cast<uint8_t>(pages.size());
    program->mPageList = pages;
    std::vector<uint8_t> frame;
    program->genPacket(frame);
    mTaskCmdList.push_back(program);
}

ProgramDiffFotaStorageTask::ProgramDiffFotaStorageTask(uint16_t handle)
    : PageProgramTask(handle, kProgramDiffFotaStorageTaskRow) {}

ProgramDiffFotaStorageTask::~ProgramDiffFotaStorageTask() = default;

std::shared_ptr<BaseMessage> ProgramDiffFotaStorageTask::getResult() { return makeResult(); }

PageProgramTarget ProgramDiffFotaStorageTask::target() const {
    PageProgramTarget t;
    t.namePrefix = "STORAGE_PAGE_PROGRAM_";
    t.nameEnd = ")";
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) {
        t.storageType = fota->mAgentStorageType;
        t.routeType = fota->mCmdRecipient;
    }
    return t;
}

void ProgramDiffFotaStorageTask::genTaskCmdList() {
    if (const std::shared_ptr<FotaData> fota = recordOf(mHandle)) genPageProgramCmds(fota->mPartitionDataList);
}
