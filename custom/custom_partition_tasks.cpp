#include "custom/custom_partition_tasks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/codes.h"
#include "engine/digest.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr uint64_t kAddressSpace = uint64_t{1} << 32;
constexpr uint32_t kMaxPagesPerCommand = 255;  // the command's count byte
constexpr size_t kDigestChunk = 64 * 1024;

std::shared_ptr<FotaData> recordOf(uint16_t handle) { return FotaDataMap::getInstance().getFotaData(handle); }

// The block and page buffers hold 4096 bytes; a block size of 0 would never advance.
uint32_t usableBlockSize(uint16_t handle) {
    const std::shared_ptr<FotaData> fota = recordOf(handle);
    const uint32_t block = fota ? fota->mBlockSize.load() : kImageBlockSize;
    return block == 0 || block > kImageBlockSize ? kImageBlockSize : block;
}

// At least one page to a command (the grouping must advance), at most what the count byte holds.
uint32_t usablePagesPerCommand(uint16_t handle) {
    const std::shared_ptr<FotaData> fota = recordOf(handle);
    const uint32_t pages = fota ? fota->mPagesPerProgram.load() : 2;
    return std::min(std::max<uint32_t>(pages, 1), kMaxPagesPerCommand);
}

std::string handleText(uint16_t handle) { return "(" + uint16ToHex(handle, false) + ") "; }

}  // namespace

CustomImageSize measureCustomImage(uint16_t handle, const CustomPartitionRequest& request) {
    CustomImageSize size;
    size.blockSize = usableBlockSize(handle);
    const std::optional<uint64_t> length = request.imagePath.empty() ? std::nullopt : imageFileSize(request.imagePath);
    size.opened = length.has_value();
    size.fileSize = length.value_or(0);
    size.alignedSize = alignToBlock(size.fileSize, size.blockSize);
    // Past the top the addresses would wrap to the bottom of the storage.
    size.fits = size.alignedSize <= UINT32_MAX && size.alignedSize <= kAddressSpace - request.partitionAddress;
    return size;
}

CustomImageSize sizeCustomImage(uint16_t handle, const std::string& tag, const CustomPartitionRequest& request) {
    const CustomImageSize size = measureCustomImage(handle, request);
    LogSinkRegistry::logStep(handle, tag, "binFileSize=" + std::to_string(size.fileSize));
    LogSinkRegistry::logStep(handle, tag, "4k align binFileSize=" + std::to_string(size.alignedSize));
    return size;
}

// ---- programming ----

CustomProgramTask::CustomProgramTask(uint16_t handle) : PageProgramTask(handle, kCustomProgramTaskRow) {}

CustomProgramTask::~CustomProgramTask() = default;

std::shared_ptr<BaseMessage> CustomProgramTask::getResult() { return makeResult(); }

PageProgramTarget CustomProgramTask::target() const {
    PageProgramTarget t;
    t.namePrefix = "STORAGE_PAGE_PROGRAM_";
    t.nameEnd = ") ";
    t.storageType = mRequest.storageType;
    t.routeType = mRequest.routeType;
    t.flags = 0;
    return t;
}

void CustomProgramTask::addEraseCmd(uint32_t address) {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto erase = std::make_shared<VoveDiffFlashPartitionEraseStorage>(handle);
    erase->mName = "PARTITION_ERASE_STORAGE_" + blockKey(address) + handleText(handle);
    erase->mCmdRecipient = mRequest.routeType;
    erase->mStorageType = mRequest.storageType;
    erase->mAddress = address;
    erase->mLength = kImageBlockSize;
    std::vector<uint8_t> frame;
    erase->genPacket(frame);
    mTaskCmdList.push_back(erase);
}

void CustomProgramTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    if (mRequest.imagePath.empty()) {
        LogSinkRegistry::logStep(handle, mName, "binFilepath is empty");
        return;
    }
    if (mRequest.partitionAddress == 0) {
        LogSinkRegistry::logStep(handle, mName, "partitionAddr is 0");
        return;
    }
    try {
        const CustomImageSize size = sizeCustomImage(handle, mName, mRequest);
        if (!size.opened || !size.fits) return;
        readImageBlocks(mRequest.imagePath, mRequest.partitionAddress, mPartitionDataList, size.blockSize,
                        size.blockSize);
        for (const auto& entry : mPartitionDataList) addEraseCmd(entry.second.mAddress);
        LogSinkRegistry::logStep(handle, mName, "partition data list count=" + std::to_string(mPartitionDataList.size()));
        const size_t pages = cutPageProgramCmds(mPartitionDataList, usablePagesPerCommand(handle));
        LogSinkRegistry::logStep(handle, mName, "pageDataList count=" + std::to_string(pages));
    } catch (const std::exception& e) {
        // What was built stays; nothing more is.
        LogSinkRegistry::logStep(handle, mName, e.what());
    }
}

// ---- integrity ----

CheckMcuIntegrityTask::CheckMcuIntegrityTask(uint16_t handle) : DazaruBaseTask(handle, kCheckMcuIntegrityTaskRow) {}

CheckMcuIntegrityTask::~CheckMcuIntegrityTask() = default;

void CheckMcuIntegrityTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    uint64_t queried = 0;
    try {
        const CustomImageSize size = sizeCustomImage(handle, mName, mRequest);
        const uint64_t aligned = size.alignedSize;
        // A range past the top of the addresses is never asked for; the verdict fails anyway.
        queried = size.fits ? aligned : 0;
        if (size.opened && size.fits) {
            // The digest of the image padded with 0xFF to the aligned size, streamed.
            std::ifstream in(mRequest.imagePath, std::ios::binary);
            std::vector<uint8_t> chunk(kDigestChunk);
            Sha256 sha;
            uint64_t read = 0;
            while (in && read < aligned) {
                const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), aligned - read));
                in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(want));
                const size_t got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
                Sha256::update(sha, chunk.data(), static_cast<uint32_t>(got));
                read += got;
            }
            // An empty image is never one to commit, whatever digest the empty range has.
            mImageReadWhole = size.fileSize != 0 && read >= size.fileSize;
            if (size.fileSize == 0) LogSinkRegistry::logStep(handle, mName, "binFile is empty");
            std::fill(chunk.begin(), chunk.end(), 0xFF);
            for (uint64_t padded = read; padded < aligned;) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), aligned - padded));
                Sha256::update(sha, chunk.data(), static_cast<uint32_t>(n));
                padded += n;
            }
            Sha256::final(sha, mImageSha256);
            LogSinkRegistry::logStep(handle, mName,
                                     "partition bin sha256=" +
                                         toPrefixedHex(std::vector<uint8_t>(mImageSha256, mImageSha256 + 32)));
        }
    } catch (const std::exception& e) {
        mImageReadWhole = false;
        LogSinkRegistry::logStep(handle, mName, e.what());
    }
    // Sent even when the image was not read whole: the verdict then fails whatever the answer.
    auto query = std::make_shared<VoveGetStoragePartitionSHA256>(handle);
    query->mCmdRecipient = mRequest.routeType;
    query->mStorageType = mRequest.storageType;
    query->mRole = 0;
    query->mAddress = mRequest.partitionAddress;
    query->mLength = static_cast<uint32_t>(queried);
    std::vector<uint8_t> frame;
    query->genPacket(frame);
    mTaskCmdList.push_back(query);
}

std::shared_ptr<BaseMessage> CheckMcuIntegrityTask::failure() const {
    auto record = makeResult();
    record->type = McuUpdateResultType::IntegrityFail;
    record->status = EngineStatus::Fail;
    std::snprintf(record->message, sizeof record->message, "%s", "Check Integrity fail");
    return record;
}

std::shared_ptr<BaseMessage> CheckMcuIntegrityTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const VoveBaseResult* found = mTaskCmdList.empty() ? nullptr : resultOf(*mTaskCmdList.front());
    const auto* digest = dynamic_cast<const GetStoragePartitionSHA256Result*>(found);
    if (!digest) {
        LogSinkRegistry::logStep(handle, mName, "no partition sha256 record");
        return failure();
    }
    if (std::memcmp(digest->mSha256, mImageSha256, sizeof mImageSha256) != 0) {
        LogSinkRegistry::logStep(handle, mName, "partition cha256 is not equal");
        return failure();
    }
    if (!mImageReadWhole) {
        // An image never read matches the digest of an empty range: no commit on that.
        LogSinkRegistry::logStep(handle, mName, "binFile not read whole");
        return failure();
    }
    LogSinkRegistry::logStep(handle, mName, "partition cha256 is equal");
    if (mOnDigestEqual) mOnDigestEqual();
    return makeResult();
}
