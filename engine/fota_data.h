#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// One 4096-byte image block and the SHA-256 of its image bytes.
struct PartitionData {
    // A length above 4096 (or below 0) leaves the record empty: zero address, length and digest.
    PartitionData(uint32_t address, const uint8_t block[4096], int32_t length);

    uint32_t mAddress = 0;
    uint32_t mLength = 0;
    uint8_t mData[4096] = {};
    uint8_t mSha256[32] = {};
    bool mIsDiff = true;
    bool mIsErased = false;
};

// Per-handle firmware-update state shared by the update flows and a few other features.
// Scalars are atomics because the caller's threads, the receive thread and timer threads
// all read and write them; the paths and block lists belong to whoever runs the update.
struct FotaData {
    std::atomic<uint32_t> mBlockSize{4096};
    std::atomic<uint32_t> mCompareSpan{0x40000};
    std::atomic<uint32_t> mPagesPerProgram{2};
    std::atomic<uint32_t> mPartitionAddress{0xFFFF};
    std::atomic<uint32_t> mPartitionLength{0};
    std::atomic<uint32_t> mPartnerPartitionAddress{0xFFFF};
    std::atomic<uint32_t> mPartnerPartitionLength{0};
    std::atomic<uint32_t> mBatteryLevelThrd{50};
    std::atomic<uint32_t> mEraseQuerySpan{0x80000};
    std::atomic<uint32_t> mAgentQueryCount{0};
    std::atomic<uint32_t> mAgentDiffCount{0};
    std::atomic<uint32_t> mPartnerQueryCount{0};
    std::atomic<uint32_t> mPartnerDiffCount{0};
    std::atomic<uint32_t> mProgressCount{0};
    // Blocks of the image of the device (or the agent) and its page-program commands; the
    // same for the partner; erase commands of the current update.
    std::atomic<uint32_t> mBlockCount{0};
    std::atomic<uint32_t> mProgramCmdCount{0};
    std::atomic<uint32_t> mPartnerBlockCount{0};
    std::atomic<uint32_t> mPartnerProgramCmdCount{0};
    std::atomic<uint32_t> mEraseCmdCount{0};
    std::atomic<uint32_t> mPingNoRespCount{0};
    std::atomic<uint32_t> mCounterOfReconnect{0};
    std::atomic<uint8_t> mAgentStorageType{0xFF};
    std::atomic<uint8_t> mPartnerStorageType{0xFF};
    std::atomic<uint32_t> mAgentErasedSum{0};
    std::atomic<uint32_t> mPartnerErasedSum{0};
    std::atomic<uint32_t> historyState{0xFFFF};
    std::atomic<uint32_t> agentHistoryState{0xFFFF};
    std::atomic<uint32_t> partnerHistoryState{0xFFFF};
    std::atomic<uint32_t> mActingSingleAciton{7};
    std::atomic<uint32_t> mIsActiveMode{1};
    std::atomic<uint32_t> mCmdRecipient{0};
    std::atomic<uint32_t> mFotaStatus{32};
    std::atomic<uint32_t> mFotaMode{1};
    std::string mFilePath;
    std::string mPartnerFilePath;
    std::atomic<uint32_t> mTargetDevice{0};
    std::atomic<bool> mIsDfuModeSet{false};
    std::atomic<int32_t> mSkipType{12};
    // The keyboard/mouse chip's wait for its link to change from CIS to BLE: the device answered
    // the ready query, and the ticks the wait has taken.
    std::atomic<uint8_t> IsCIS2BLEReady{0};
    std::atomic<uint32_t> mCounterOfCIS2LE{0};
    std::list<std::pair<std::string, PartitionData>> mPartitionDataList;
    std::list<std::pair<std::string, PartitionData>> mPartnerPartitionDataList;
};

// Process-wide store of the records, one per handle, never removed.
class FotaDataMap {
public:
    static FotaDataMap& getInstance();

    // The handle's record, created with its defaults on first request; 0xFFFF gives an empty pointer.
    std::shared_ptr<FotaData> getFotaData(uint16_t handle);
    // Empties both block lists and resets the update counters and the DFU-mode flag.
    void clearDataLists(uint16_t handle);
    // The existing entry of `to` is made to hold the record of `from` (created if need be);
    // false, and nothing created, when `to` has no entry.
    bool shareRecord(uint16_t from, uint16_t to);

    FotaDataMap(const FotaDataMap&) = delete;
    FotaDataMap& operator=(const FotaDataMap&) = delete;

private:
    FotaDataMap() = default;
    // The handle's entry holding a record, or null; the caller holds mutex_.
    std::shared_ptr<FotaData>* findEntry(uint16_t handle);

    std::mutex mutex_;  // records are fetched from several threads
    std::vector<std::pair<int32_t, std::shared_ptr<FotaData>>> entries_;
};
