// The USB MCU's side of a custom-partition update: telling it to commit the programmed image
// (0x1102) and asking how far its update is (0x1103: 0 done, 1 still updating).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/row_cmd.h"

// What the MCU takes as the go-ahead of a commit, sent twice. Not known for real devices; the
// control's setting starts from this value.
inline constexpr uint8_t kDefaultMcuCommitConfirmation = 0xA5;

// The commit's payload: the confirmation byte twice.
class McuCommitPacket : public BaseFotaVovePacket {
public:
    explicit McuCommitPacket(uint16_t handle) : BaseFotaVovePacket(handle) {}
    void genOwnPacket(std::vector<uint8_t>& out);

    uint8_t mConfirmation = kDefaultMcuCommitConfirmation;
};

// The state query's payload 00 00; the answer's byte 6 is the state, and only 0 and 1 are states.
class McuStatePacket : public BaseFotaVovePacket {
public:
    explicit McuStatePacket(uint16_t handle) : BaseFotaVovePacket(handle) {}
    void genOwnPacket(std::vector<uint8_t>& out);
    bool keepOwnRecord();
};

inline constexpr CmdRow kVoveMcuFwCommitRow = {"VoveMcuFwCommit", 0x1102, 0x5B, 7, 6, 9000, 3,
                                              CmdPayload::Own, CmdRecord::None, -1, 0, 0};
inline constexpr CmdRow kVoveMcuUpdateStateRow = {"VoveMcuUpdateState", 0x1103, 0x5B, 7, kNoStatusByte, 9000, 3,
                                                 CmdPayload::Own, CmdRecord::Own, -1, 0, 0};
using VoveMcuFwCommit = RowCmd<McuCommitPacket, kVoveMcuFwCommitRow>;
using VoveMcuUpdateState = RowCmd<McuStatePacket, kVoveMcuUpdateStateRow>;

inline constexpr TaskRow kMcuFwCommitTaskRow = {"McuFwCommitTask", 14, 2, 20000};
inline constexpr TaskRow kCheckMcuUpdateStateRow = {"CheckMcuUpdateState", 15, 2, 20002};

// Both commands go on the route of the handle's update target.
class McuFwCommitTask : public DazaruBaseTask {
public:
    explicit McuFwCommitTask(uint16_t handle);
    ~McuFwCommitTask() override;
    // "Commit Ok", after the completion function ran.
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint8_t mConfirmation = kDefaultMcuCommitConfirmation;
    std::function<void()> mOnCommitted;
};

class CheckMcuUpdateState : public DazaruBaseTask {
public:
    explicit CheckMcuUpdateState(uint16_t handle);
    ~CheckMcuUpdateState() override;
    // Hands the state to the state function; the record carries it as text.
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::function<void(uint8_t)> mOnState;

private:
    std::shared_ptr<VoveMcuUpdateState> mCmd;
};
