// The tasks of an earbud-pair update that send one pair step each: transaction start, state
// write and query of both earbuds, the battery check and the commit, and the version and
// reconnect queries of both earbuds. All at Low priority except the commit.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "fota/fota_cmds.h"
#include "fota/update_tasks.h"
#include "relay_fota/dual_cmds.h"

// clang-format off
inline constexpr OneCmdTaskRow kDualStartTransactionTaskRow = {{"DualStartTransactionTask", 13, 2, -1}, "START_TRANSACTION", 0x10};
inline constexpr OneCmdTaskRow kDualWriteStateTaskRow       = {{"DualWriteStateTask", 7, 2, -1}, "WRITE_STATE", 0x10};
inline constexpr OneCmdTaskRow kDualQueryStateTaskRow       = {{"DualQueryStateTask", 11, 2, -1}, "QUERY_FOTA_STATE", 0x10};
inline constexpr OneCmdTaskRow kDualCommitTaskRow           = {{"DualCommitTask", 14, 0, -1}, "COMMIT", 0x10};
// clang-format on

using DualStartTransactionTask = OneCmdTask<DualVoveStartTransaction, kDualStartTransactionTaskRow>;

// Writes one state word to both earbuds.
class DualWriteStateTask : public OneCmdTask<DualVoveWriteState, kDualWriteStateTaskRow> {
public:
    explicit DualWriteStateTask(uint16_t handle);
    uint32_t mState = 0xFFFF;

protected:
    void prepare(DualVoveWriteState& cmd) override { cmd.mState = mState; }
};

// Reads both earbuds' state words into agentHistoryState and partnerHistoryState, then runs
// mCallback.
class DualQueryStateTask : public OneCmdTask<DualVoveQueryState, kDualQueryStateTaskRow> {
public:
    explicit DualQueryStateTask(uint16_t handle);
    ~DualQueryStateTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    std::function<void()> mCallback;
};

using DualCommitTask = CommitTaskOf<DualVoveCommit, kDualCommitTaskRow>;

inline constexpr TaskRow kDualGetBatteryTaskRow = {"DualGetBatteryTask", 29, 2, -1};
inline constexpr TaskRow kDualQueryFwVersionTaskRow = {"DualQueryFwVersionTask", 1, 2, FotaResultType::PairFwVersion};
inline constexpr TaskRow kDualQueryReconnectInfoTaskRow = {"DualQueryReconnectInfoTask", 3, 2,
                                                           FotaResultType::PairFwVersion};

// The agent's battery level against the threshold, and the partner's for target device 5.
class DualGetBatteryTask : public DazaruBaseTask {
public:
    explicit DualGetBatteryTask(uint16_t handle);
    ~DualGetBatteryTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

// Both earbuds' version texts in one record (10004): the agent's, a blank and the partner's.
// The partner is asked when the device knows it is there or its target is 4 or 6, decided when
// the commands are built.
class DualQueryFwVersionTask : public DazaruBaseTask {
public:
    explicit DualQueryFwVersionTask(uint16_t handle);
    ~DualQueryFwVersionTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<VoveGetAgentClientVersion> mAgentVersionCmd;
    std::shared_ptr<VoveGetAgentClientVersion> mPartnerVersionCmd;  // null when the partner is not asked

protected:
    DualQueryFwVersionTask(uint16_t handle, const TaskRow& row);
};

// The versions after the reboot, then both state words, stored before mCallback (optional) runs.
class DualQueryReconnectInfoTask : public DualQueryFwVersionTask {
public:
    explicit DualQueryReconnectInfoTask(uint16_t handle);
    ~DualQueryReconnectInfoTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::function<void()> mCallback;
    std::shared_ptr<DualVoveQueryState> mStateCmd;
};

// The two state words of a pair state answer's record; false without them.
bool pairStateWordsOf(const VoveBaseResult* record, uint32_t& agent, uint32_t& partner);
