#include "fota/update_planning.h"

#include <algorithm>

#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "fota/storage_cmds.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr uint32_t kPagesPerBlock = kImageBlockSize / kProgramPageSize;
constexpr uint32_t kDefaultPagesPerProgram = 2;
constexpr uint32_t kMostPagesPerProgram = 255;
constexpr uint32_t kDefaultEraseQuerySpan = 0x80000;

void addQuery(DazaruBaseTask& task, const ImageSide& side, uint32_t address, uint32_t length) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    auto query = std::make_shared<VoveStorageGetPartitionErasedStatus>(handle);
    query->mName = side.namePrefix + "GET_PARTITION_ERASE_STATUS_" + blockKey(address) + "(" +
                   uint16ToHex(handle, false) + ")";
    query->mFlags = 0x10;
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(handle);
    query->mCmdRecipient = fota ? fota->mCmdRecipient.load() : 0;
    query->mRole = side.role;
    query->mStorageType = side.storageType;
    query->mAddress = address;
    query->mLength = length;
    std::vector<uint8_t> frame;
    query->genPacket(frame);
    task.mTaskCmdList.push_back(query);
}

}  // namespace

std::string roleText(uint8_t role) {
    switch (role) {
    case 0: return "AGENT";
    case 1: return "CLIENT";
    default: return "UNKNOWN";
    }
}

bool planErasedStatusQueries(DazaruBaseTask& task, const ImageSide& side) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    side.blocks->clear();
    const ImageRead read = readImageBlocks(side.path, side.partitionAddress, *side.blocks);
    if (!read.opened) {
        LogSinkRegistry::logStep(handle, task.mName, side.path + " open fail.");
        return false;
    }
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(handle);
    // A window of 0 divides by zero; the update sets 0x80000 before it plans.
    uint64_t window = fota ? fota->mEraseQuerySpan.load() : 0;
    if (window == 0) window = kDefaultEraseQuerySpan;
    uint64_t address = side.partitionAddress;
    for (uint64_t n = read.bytesCounted / window; n != 0; --n, address += window)
        addQuery(task, side, static_cast<uint32_t>(address), static_cast<uint32_t>(window));
    if (const uint64_t rest = read.bytesCounted % window)
        addQuery(task, side, static_cast<uint32_t>(address), static_cast<uint32_t>(rest));
    return true;
}

std::vector<uint8_t> erasedBitmap(const DazaruBaseTask& task, uint8_t role) {
    std::vector<uint8_t> bitmap;
    for (const auto& packet : task.mTaskCmdList) {
        const auto* record = dynamic_cast<const EraseStatusResult*>(packet ? task.resultOf(*packet) : nullptr);
        if (!record || record->mRole != role) continue;
        const std::vector<uint8_t>& bits = role == 0 ? record->mAgentEraseStatus : record->mPartnerEraseStatus;
        bitmap.insert(bitmap.end(), bits.begin(), bits.end());
    }
    return bitmap;
}

uint32_t applyErasedBitmap(const DazaruBaseTask& task, const std::vector<uint8_t>& bitmap, uint32_t n,
                           BlockList& list, const std::string& lineStart) {
    const uint64_t applied = std::min<uint64_t>({n, uint64_t{8} * bitmap.size(), list.size()});
    uint32_t erased = 0;
    auto block = list.begin();
    for (uint64_t i = 0; i < applied; ++i, ++block) {
        const bool isErased = (bitmap[i / 8] & (0x80 >> (i % 8))) != 0;
        block->second.mIsErased = isErased;
        if (isErased) ++erased;
        LogSinkRegistry::logStep(task.mHandle, task.mName,
                                 lineStart + std::to_string(i) + " isErased = " + (isErased ? "1" : "0"));
    }
    return erased;
}

uint32_t checkedPagesPerProgram(uint16_t handle, const std::string& tag) {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(handle);
    const uint32_t pages = fota ? fota->mPagesPerProgram.load() : kDefaultPagesPerProgram;
    if (pages >= 1 && pages <= kMostPagesPerProgram) return pages;
    LogSinkRegistry::log(handle, 0,
                         "tag = " + tag + ", warning = mPagesPerProgram " + std::to_string(pages) +
                             " is outside 1 to 255, 2 pages per command are used");
    return kDefaultPagesPerProgram;
}

uint32_t programCommandsFor(size_t blocks, uint32_t pagesPerProgram) {
    const uint64_t pages = uint64_t{blocks} * kPagesPerBlock;
    return static_cast<uint32_t>((pages + pagesPerProgram - 1) / pagesPerProgram);
}
