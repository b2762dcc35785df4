// The resumable middle of an earbud-pair update, both earbuds side by side: start information,
// both images in blocks with their erased-status queries, each earbud's comparison combined
// into one skip stage, the pair erase and the programming of the agent and of the partner.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/base_task.h"
#include "fota/flash_write_tasks.h"
#include "fota/fota_cmds.h"
#include "fota/partition_compare.h"
#include "relay_fota/dual_cmds.h"

inline constexpr TaskRow kDualQueryFotaStartInfoTaskRow = {"DualQueryFotaStartInfoTask", 4, 2, -1};
inline constexpr TaskRow kDualGetPartitionErasedStatusTaskRow = {"DUAL_GET_PARTITION_ERASE_STATUS", 5, 2, -1};
inline constexpr TaskRow kDualComparePartitionStorageTaskRow = {"DualComparePartitionStorageTask", 6, 2, -1};
inline constexpr TaskRow kDualDiffFlashPartitionEraseStorageTaskRow = {"DualDiffFlashPartitionEraseStorageTask", 8, 2,
                                                                       -1};
inline constexpr TaskRow kAgentProgramDiffFotaStorageTaskRow = {"AgentProgramDiffFotaStorageTask", 9, 2, -1};
inline constexpr TaskRow kPartnerProgramDiffFotaStorageTaskRow = {"PartnerProgramDiffFotaStorageTask", 9, 2, -1};

// START_FOTA for agent and partner (mask 3), then the pair's inquiry.
class DualQueryFotaStartInfoTask : public DazaruBaseTask {
public:
    explicit DualQueryFotaStartInfoTask(uint16_t handle);
    ~DualQueryFotaStartInfoTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<VoveFotaStart> mStartCmd;
    std::shared_ptr<DualVoveFotaInquiry> mInquiryCmd;
};

// Both images into their block lists and the erased-status queries of both: all the agent's,
// then all the partner's. Skip 5 when both images are erased on the earbuds, 1 when the first
// block of both is.
class DualGetPartitionErasedStatusTask : public DazaruBaseTask {
public:
    explicit DualGetPartitionErasedStatusTask(uint16_t handle);
    ~DualGetPartitionErasedStatusTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mAgentErasedCount = 0;
    uint32_t mPartnerErasedCount = 0;
    // Called once when either image cannot be opened: no query is built for either earbud.
    std::function<void()> mOnImageMissing;
};

// The pair's skip stage from the agent's and the partner's (each 0, 2 or 12).
int32_t pairSkipType(int32_t agent, int32_t partner);

class DualComparePartitionStorageTask : public PartitionCompareTask {
public:
    explicit DualComparePartitionStorageTask(uint16_t handle);
    ~DualComparePartitionStorageTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

// One block of each earbud per command, paired by position in the two lists.
class DualDiffFlashPartitionEraseStorageTask : public DazaruBaseTask {
public:
    explicit DualDiffFlashPartitionEraseStorageTask(uint16_t handle);
    ~DualDiffFlashPartitionEraseStorageTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

// The agent's image, programmed directly.
class AgentProgramDiffFotaStorageTask : public PageProgramTask {
public:
    explicit AgentProgramDiffFotaStorageTask(uint16_t handle);
    ~AgentProgramDiffFotaStorageTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mProgramPageSize = kProgramPageSize;

protected:
    PageProgramTarget target() const override;
};

// The partner's image, through the agent's relay: the page-program payload names no earbud.
class PartnerProgramDiffFotaStorageTask : public PageProgramTask {
public:
    explicit PartnerProgramDiffFotaStorageTask(uint16_t handle);
    ~PartnerProgramDiffFotaStorageTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mPageSize = kProgramPageSize;

protected:
    PageProgramTarget target() const override;
};
