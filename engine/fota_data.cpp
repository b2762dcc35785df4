#include "engine/fota_data.h"

#include <cstring>

#include "engine/digest.h"

PartitionData::PartitionData(uint32_t address, const uint8_t block[4096], int32_t length) {
    // A negative length would digest far past the block.
    if (length > 4096 || length < 0 || block == nullptr) return;
    mAddress = address;
    std::memcpy(mData, block, sizeof mData);
    mLength = static_cast<uint32_t>(length);
    Sha256 ctx;
    Sha256::update(ctx, mData, mLength);
    Sha256::final(ctx, mSha256);
}

FotaDataMap& FotaDataMap::getInstance() {
    static FotaDataMap instance;
    return instance;
}

std::shared_ptr<FotaData>* FotaDataMap::findEntry(uint16_t handle) {
    for (auto& entry : entries_)
        if (static_cast<int16_t>(entry.first) == static_cast<int16_t>(handle) && entry.second) return &entry.second;
    return nullptr;
}

std::shared_ptr<FotaData> FotaDataMap::getFotaData(uint16_t handle) {
    if (handle == 0xFFFF) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::shared_ptr<FotaData>* entry = findEntry(handle)) return *entry;
    auto record = std::make_shared<FotaData>();
    entries_.emplace_back(static_cast<int32_t>(handle), record);
    return record;
}

bool FotaDataMap::shareRecord(uint16_t from, uint16_t to) {
    if (from == 0xFFFF || to == 0xFFFF) return false;
    std::shared_ptr<FotaData> record = getFotaData(from);
    std::shared_ptr<FotaData> released;
    {
        // Other threads fetch records meanwhile: the entry changes under the store's mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::shared_ptr<FotaData>* entry = findEntry(to)) released = std::exchange(*entry, std::move(record));
    }
    return released != nullptr;
}

void FotaDataMap::clearDataLists(uint16_t handle) {
    std::shared_ptr<FotaData> data = getFotaData(handle);
    if (!data) return;  // 0xFFFF has no record
    if (!data->mPartitionDataList.empty()) data->mPartitionDataList.clear();
    if (!data->mPartnerPartitionDataList.empty()) data->mPartnerPartitionDataList.clear();
    data->mProgressCount = 0;
    data->mAgentQueryCount = 0;
    data->mAgentDiffCount = 0;
    data->mPartnerQueryCount = 0;
    data->mPartnerDiffCount = 0;
    data->mBlockCount = 0;
    data->mProgramCmdCount = 0;
    data->mPartnerBlockCount = 0;
    data->mPartnerProgramCmdCount = 0;
    data->mEraseCmdCount = 0;
    data->mPingNoRespCount = 0;
    data->mCounterOfReconnect = 0;
    data->mIsDfuModeSet = false;
}
