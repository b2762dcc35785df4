// The two tasks that open a resumable update of one device: announce it and learn the
// partition; read the image into blocks and ask which blocks the device holds erased.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/base_task.h"
#include "fota/fota_cmds.h"

inline constexpr TaskRow kQueryFotaStartInfoTaskRow = {"QueryFotaStartInfoTask", 4, 2, -1};
inline constexpr TaskRow kGetPartitionErasedStatusTaskRow = {"GET_PARTITION_ERASE_STATUS", 5, 0, -1};

// START_FOTA (the device alone, the handle's mode), then INQUIRY_FOTA, whose answer stores the
// partition and checks the image against it.
class QueryFotaStartInfoTask : public DazaruBaseTask {
public:
    explicit QueryFotaStartInfoTask(uint16_t handle);
    ~QueryFotaStartInfoTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<VoveFotaStart> mStartCmd;
    std::shared_ptr<VoveFotaInquiry> mInquiryCmd;
};

// Reads mFilePath into mPartitionDataList from the partition address on and asks the device,
// window by window, which blocks are erased; its result marks them and chooses the skip:
// every block erased 5 (no comparison, no erase), the first one erased 1 (no comparison).
class GetPartitionErasedStatusTask : public DazaruBaseTask {
public:
    explicit GetPartitionErasedStatusTask(uint16_t handle);
    ~GetPartitionErasedStatusTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mErasedCount = 0;
    // Called once when the image cannot be opened: with no blocks the update must not go on
    // to write and report a state of success. The control sets it.
    std::function<void()> mOnImageMissing;
};
