// The tasks that keep the device's update state in step with the transfer: state writes, the
// transaction start, the integrity check, the state query, ping, firmware version, commit and
// cancel. The one-command tasks are a row each and one template.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "fota/fota_cmds.h"

// A task that sends one command: the task's row, the command's name and flag bits.
struct OneCmdTaskRow {
    TaskRow task;
    const char* cmdName;  // the command is named cmdName(handle)
    uint8_t flags;
};

template <class Cmd, const OneCmdTaskRow& Row>
class OneCmdTask : public DazaruBaseTask {
public:
    explicit OneCmdTask(uint16_t handle) : DazaruBaseTask(handle, Row.task) {}
    void genTaskCmdList() override {
        const uint16_t handle = static_cast<uint16_t>(mHandle);
        mCmd = std::make_shared<Cmd>(handle);
        mCmd->mName = nameWithHandle(Row.cmdName, handle);
        mCmd->mFlags = Row.flags;
        mCmd->mCmdRecipient = routeType();
        prepare(*mCmd);
        std::vector<uint8_t> frame;
        mCmd->genPacket(frame);
        mTaskCmdList.push_back(mCmd);
    }
    std::shared_ptr<BaseMessage> getResult() override { return makeResult(); }

    std::shared_ptr<Cmd> mCmd;

protected:
    // The route of the update, as the handle's record holds it when the command is built.
    virtual uint32_t routeType() const {
        const auto fota = FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(mHandle));
        return fota ? fota->mCmdRecipient.load() : 0;
    }
    // Sets the command's fields before its frame is made.
    virtual void prepare(Cmd&) {}
};

// clang-format off
inline constexpr OneCmdTaskRow kWriteStateTaskRow       = {{"WriteStateTask", 7, 2, -1}, "WRITE_STATE", 0x10};
inline constexpr OneCmdTaskRow kStartTransactionTaskRow = {{"StartTransactionTask", 13, 2, -1}, "START_TRANSACTION", 0};
inline constexpr OneCmdTaskRow kCheckIntegrityTaskRow   = {{"CheckIntegrityTask", 10, 0, -1}, "CHECK_INTEGRITY", 0x10};
inline constexpr OneCmdTaskRow kQueryStateTaskRow       = {{"QueryStateTask", 11, 2, -1}, "QUERY_FOTA_STATE", 0x10};
inline constexpr OneCmdTaskRow kFotaPingTaskRow         = {{"FotaPingTask", 12, 0, -1}, "FOTA_PING", 0x10};
inline constexpr OneCmdTaskRow kCommitTaskRow           = {{"CommitTask", 14, 0, -1}, "COMMIT", 0x10};
inline constexpr OneCmdTaskRow kCancelTaskRow           = {{"CancelTask", 16, 0, FotaResultType::Cancelled}, "CANCEL", 0x10};
// clang-format on

// Writes one state word (0x200, 0x201, 0x210, 0x211) on the route of the update as it was
// when the task was made.
class WriteStateTask : public OneCmdTask<VoveWriteState, kWriteStateTaskRow> {
public:
    explicit WriteStateTask(uint16_t handle);
    uint32_t mRouteType;
    uint32_t mState = 0xFFFF;

protected:
    uint32_t routeType() const override { return mRouteType; }
    void prepare(VoveWriteState& cmd) override { cmd.mState = mState; }
};

using StartTransactionTask = OneCmdTask<VoveStartTransaction, kStartTransactionTaskRow>;

// Asks the device to verify the image of one role. Filed under stage 8 until its answer.
class CheckIntegrityTask : public OneCmdTask<VoveCheckIntegrity, kCheckIntegrityTaskRow> {
public:
    explicit CheckIntegrityTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    uint8_t mRole = 0;

protected:
    void prepare(VoveCheckIntegrity& cmd) override { cmd.mRole = mRole; }
};

// Reads the device's state word into historyState and hands over to mOnStateQueried.
class QueryStateTask : public OneCmdTask<VoveFotaQueryState, kQueryStateTaskRow> {
public:
    explicit QueryStateTask(uint16_t handle);
    ~QueryStateTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    std::function<void()> mOnStateQueried;
};

// A keep-alive; its answer clears the count of unanswered pings.
class FotaPingTask : public OneCmdTask<VoveFotaPing, kFotaPingTaskRow> {
public:
    explicit FotaPingTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    uint8_t mRole = 0;

protected:
    void prepare(VoveFotaPing& cmd) override { cmd.mRole = mRole; }
};

// What an accepted commit does: mOnCommitDone (its creator's wait for the reboot), no report.
std::shared_ptr<BaseMessage> commitAccepted(const DazaruBaseTask& task, const std::function<void()>& onCommitDone);

// Commits the new firmware, of one device or of a pair.
template <class Cmd, const OneCmdTaskRow& Row>
class CommitTaskOf : public OneCmdTask<Cmd, Row> {
public:
    explicit CommitTaskOf(uint16_t handle) : OneCmdTask<Cmd, Row>(handle) {}
    std::shared_ptr<BaseMessage> getResult() override { return commitAccepted(*this, mOnCommitDone); }
    std::function<void()> mOnCommitDone;
};

using CommitTask = CommitTaskOf<VoveCommit, kCommitTaskRow>;

// Cancels the update on the agent, or on agent and partner.
class CancelTask : public OneCmdTask<VoveCancel, kCancelTaskRow> {
public:
    explicit CancelTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    bool mIsBothRoles = false;

protected:
    void prepare(VoveCancel& cmd) override {
        cmd.mRole = mIsBothRoles ? 1 : 0;
        cmd.mReserved = 0;
    }
};

inline constexpr TaskRow kQueryFwVersionTaskRow = {"QueryFwVersionTask", 1, 2, FotaResultType::FwVersion};

// The device's version text and its state word in one task: the record (0x2713) carries the
// text, historyState the word.
class QueryFwVersionTask : public DazaruBaseTask {
public:
    explicit QueryFwVersionTask(uint16_t handle);
    ~QueryFwVersionTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::function<void()> mOnVersionRead;
    std::shared_ptr<VoveGetAgentClientVersion> mVersionCmd;
    std::shared_ptr<VoveFotaQueryState> mStateCmd;
};

// The state word of a state answer's record (its two bytes, little-endian); none without one.
bool stateWordOf(const VoveBaseResult* record, uint32_t& state);
