#include "fota/partition_compare.h"

#include <algorithm>
#include <cstring>

#include "engine/digest.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "engine/name_tables.h"
#include "fota/storage_cmds.h"
#include "fota/update_planning.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

Sha256Digest digestOf(const uint8_t* bytes) {
    Sha256Digest d;
    std::memcpy(d.data(), bytes, d.size());
    return d;
}

// The device digests the contiguous range [A, A + L) of its flash; the image's digest of a
// group covers its not-erased blocks only. The two speak of the same bytes only when those
// blocks follow one another from A.
bool isOneRun(const std::vector<PartitionData*>& blocks) {
    for (size_t k = 1; k < blocks.size(); ++k)
        if (blocks[k]->mAddress != blocks[k - 1]->mAddress + blocks[k - 1]->mLength) return false;
    return true;
}

}  // namespace

PartitionCompareTask::PartitionCompareTask(uint16_t handle, const TaskRow& row, bool pairStyle)
    : DazaruBaseTask(handle, row), mPairStyle(pairStyle) {}

void PartitionCompareTask::log(const std::string& text) const { LogSinkRegistry::logStep(mHandle, mName, text); }

BlockList* PartitionCompareTask::listOf(uint8_t role) const {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(mHandle));
    if (!fota) return nullptr;
    if (role == 0) return &fota->mPartitionDataList;
    if (role == 1) return &fota->mPartnerPartitionDataList;
    return nullptr;
}

void PartitionCompareTask::addQuery(uint8_t role, const std::string& kind, uint32_t address, uint32_t length) {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(handle);
    auto query = std::make_shared<VoveGetStoragePartitionSHA256>(handle);
    query->mName = (mPairStyle ? roleText(role) + "_" : std::string()) + "VoveGetStoragePartitionSHA256" + kind +
                   blockKey(address) + "(" + uint16ToHex(handle, false) + ")";
    query->mFlags = 0x10;
    query->mCmdRecipient = fota ? fota->mCmdRecipient.load() : 0;
    query->mRole = role;
    if (fota) query->mStorageType = role == 0 ? fota->mAgentStorageType.load() : fota->mPartnerStorageType.load();
    query->mAddress = address;
    query->mLength = length;
    std::vector<uint8_t> frame;
    query->genPacket(frame);
    mTaskCmdList.push_back(query);
}

void PartitionCompareTask::buildSha256Queries(uint8_t role, BlockList& list) {
    // No blocks: nothing to ask, no first or last block to read.
    if (list.empty()) return;
    mLastPartitionData.emplace(role, list.back().second);
    std::vector<PartitionData*> blocks;
    blocks.reserve(list.size());
    for (auto& entry : list) blocks.push_back(&entry.second);

    long last = static_cast<long>(blocks.size()) - 1;
    while (last >= 0 && blocks[static_cast<size_t>(last)]->mIsErased) --last;
    if (mPairStyle) {
        log("theLastNotErasedIndex: " + std::to_string(last));
        log("target role: " + roleText(role));
    } else {
        log("theLastNotErasedIndex=" + std::to_string(last));
    }
    if (last < 0) return;

    PartitionData* lastBlock = blocks[static_cast<size_t>(last)];
    const PartitionKey lastKey{lastBlock->mAddress, role};
    mPartitionData_2.emplace(lastKey, lastBlock);
    mTargetSHA256_2.emplace(lastKey, digestOf(lastBlock->mSha256));
    addQuery(role, "_2_", lastBlock->mAddress, lastBlock->mLength);
    if (last == 0) return;

    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(mHandle));
    const size_t perGroup = std::max<size_t>((fota ? fota->mCompareSpan.load() : 0x40000) >> 12, 1);
    const size_t end = static_cast<size_t>(last);
    PartitionKey groupKey;
    std::vector<PartitionData*> refs;
    // Hashed block by block as the group is walked: the blocks stay where they are.
    Sha256 ctx;
    for (size_t i = 0; i < end; ++i) {
        if (i % perGroup == 0) {
            groupKey = PartitionKey{blocks[i]->mAddress, role};
            refs.clear();
            ctx = Sha256();
        }
        if (!blocks[i]->mIsErased) {
            refs.push_back(blocks[i]);
            Sha256::update(ctx, blocks[i]->mData, kImageBlockSize);
        }
        if (i % perGroup == perGroup - 1 || i == end - 1) {
            Sha256Digest digest;
            Sha256::final(ctx, digest.data());
            mPartitionDatas_1.emplace(groupKey, refs);
            mTargetSHA256_1.emplace(groupKey, digest);
        }
    }
    for (const auto& group : mPartitionDatas_1) {
        if (group.first.mRole != role || group.second.empty()) continue;
        uint32_t length = 0;
        for (const PartitionData* block : group.second) length += block->mLength;
        addQuery(role, "_1_", group.second.front()->mAddress, length);
    }
}

void PartitionCompareTask::fileAnswers() {
    for (const auto& packet : mTaskCmdList) {
        const auto* answer = dynamic_cast<const GetStoragePartitionSHA256Result*>(packet ? resultOf(*packet) : nullptr);
        if (!answer) continue;
        const PartitionKey key{answer->mAddress, answer->mRole};
        const Sha256Digest digest = digestOf(answer->mSha256);
        if (mTargetSHA256_1.count(key)) mDeviceSHA256_1.emplace(key, digest);
        if (mTargetSHA256_2.count(key)) mDeviceSHA256_2.emplace(key, digest);
    }
}

int32_t PartitionCompareTask::compareSha256(uint8_t role) {
    bool lastDiffers = false;
    bool anyLastKey = false;
    for (const auto& target : mTargetSHA256_2) {
        const PartitionKey& key = target.first;
        if (key.mRole != role) continue;
        anyLastKey = true;
        const std::string text = blockKey(key.mAddress);
        log("compare Sha 2 mk: " + text);
        if (mDeviceSHA256_2[key] == target.second) {
            log("mTargetSHA256_2_pd_" + text + " mIsDiff=false");
            mPartitionData_2[key]->mIsDiff = false;
        } else {
            if (mPairStyle) log("mTargetSHA256_2_pd_" + text + " mIsDiff=true");
            lastDiffers = true;
        }
    }
    if (!anyLastKey) {
        // Nothing asked of this role: it needs no erase only when none of its blocks holds data
        // (an erased first block says nothing of those behind it).
        const BlockList* list = listOf(role);
        const bool allErased =
            !list || std::all_of(list->begin(), list->end(), [](const auto& e) { return e.second.mIsErased; });
        return allErased ? 2 : 12;
    }

    bool anyGroup = false;
    bool groupDiffers = false;
    for (const auto& target : mTargetSHA256_1) {
        const PartitionKey& key = target.first;
        if (key.mRole != role) continue;
        anyGroup = true;
        log("compare Sha 1 mk: " + blockKey(key.mAddress));
        const std::vector<PartitionData*>& refs = mPartitionDatas_1[key];
        if (!refs.empty() && isOneRun(refs) && mDeviceSHA256_1[key] == target.second) {
            for (PartitionData* block : refs) {
                log("mTargetSHA256_1_pds_" + blockKey(block->mAddress) + " mIsDiff=false");
                block->mIsDiff = false;
            }
        } else {
            if (mPairStyle) log("mTargetSHA256_1_pds_" + blockKey(key.mAddress) + " mIsDiff=true");
            groupDiffers = true;
        }
    }
    if (!lastDiffers && !anyGroup) return 2;

    BlockList* list = listOf(role);
    if (groupDiffers) {
        // Resume where the first block still to write stands: everything after it is redone.
        if (list) {
            bool marking = false;
            for (auto& entry : *list) {
                if (entry.second.mIsDiff) marking = true;
                if (marking) entry.second.mIsDiff = true;
            }
        }
        return 12;
    }
    if (lastDiffers) return 12;
    // Everything asked for matched; erased blocks still to fill keep the program step.
    if (list && std::any_of(list->begin(), list->end(), [](const auto& e) { return e.second.mIsDiff; })) return 2;
    return 0;
}

// ---- the single device's comparison ----

ComparePartitionStorageTask::ComparePartitionStorageTask(uint16_t handle)
    : PartitionCompareTask(handle, kComparePartitionStorageTaskRow, false) {}

ComparePartitionStorageTask::~ComparePartitionStorageTask() = default;

void ComparePartitionStorageTask::genTaskCmdList() {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(mHandle));
    if (!fota || fota->mPartitionDataList.empty() || fota->mPartitionDataList.front().second.mIsErased) return;
    buildSha256Queries(0, fota->mPartitionDataList);
}

std::shared_ptr<BaseMessage> ComparePartitionStorageTask::getResult() {
    fileAnswers();
    const int32_t agent = compareSha256(0);
    log("agentSkipType: " + skipTypeName(agent));
    log("clientSkipType: All_stages");
    if (agent == 0 || agent == 2) mSkipStage = agent;
    return makeResult();
}
