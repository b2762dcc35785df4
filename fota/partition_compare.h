// The step that makes an update resumable: the device's SHA-256 of the not-erased part of its
// partition, per group of 64 blocks and for the last block not erased, against the image's;
// the blocks the device already holds lose mIsDiff and a skip stage leaves out what an earlier
// attempt has done. One earbud at a time, by its role, so the pair update shares it.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/image_blocks.h"

// A block's (or a group's first block's) address and the role whose image holds it; ordered
// by role, then address.
struct PartitionKey {
    uint32_t mAddress = 0;
    uint8_t mRole = 0;
    bool operator<(const PartitionKey& other) const {
        return mRole != other.mRole ? mRole < other.mRole : mAddress < other.mAddress;
    }
};

using Sha256Digest = std::array<uint8_t, 32>;

// The maps and the two procedures of a comparison; the tasks add when and for whom they run.
class PartitionCompareTask : public DazaruBaseTask {
public:
    // Fills the maps for the role's blocks and appends its queries: the last not-erased block,
    // then every group before it that holds a not-erased block, in address order.
    void buildSha256Queries(uint8_t role, BlockList& list);
    // Compares the role's digests, clears mIsDiff of the blocks that match and returns the
    // role's skip type: 0 nothing left to write, 2 no erase needed, 12 neither.
    int32_t compareSha256(uint8_t role);

    std::map<uint8_t, PartitionData> mLastPartitionData;  // the last block of each role's image
    std::map<PartitionKey, PartitionData*> mPartitionData_2;
    std::map<PartitionKey, Sha256Digest> mTargetSHA256_2;
    std::map<PartitionKey, std::vector<PartitionData*>> mPartitionDatas_1;
    std::map<PartitionKey, Sha256Digest> mTargetSHA256_1;
    std::map<PartitionKey, Sha256Digest> mDeviceSHA256_2;
    std::map<PartitionKey, Sha256Digest> mDeviceSHA256_1;

protected:
    // pairStyle: query names start with the role's text and the lines name roles and the
    // blocks that differ.
    PartitionCompareTask(uint16_t handle, const TaskRow& row, bool pairStyle);
    // Files each answered digest under its key, where a target of that key waits for it.
    void fileAnswers();
    void log(const std::string& text) const;

private:
    void addQuery(uint8_t role, const std::string& kind, uint32_t address, uint32_t length);
    // The role's block list in the handle's record; null for a role without one.
    BlockList* listOf(uint8_t role) const;

    bool mPairStyle;
};

inline constexpr TaskRow kComparePartitionStorageTaskRow = {"ComparePartitionStorageTask", 6, 0, -1};

// The single device's comparison; runs when the first block is not erased.
class ComparePartitionStorageTask : public PartitionCompareTask {
public:
    explicit ComparePartitionStorageTask(uint16_t handle);
    ~ComparePartitionStorageTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};
