// The tasks of the host's raw channels: read or write one NV key, send one frame of its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "custom/custom_cmds.h"
#include "engine/nv_cmds.h"
#include "engine/base_task.h"
#include "engine/result.h"

// clang-format off
inline constexpr TaskRow kCustomReadNVTaskRow = {"CustomReadNVTask", 102, 0, 20005};
inline constexpr TaskRow kCustomWriteNVTaskRow = {"CustomWriteNVTask", 103, 0, 20006};
inline constexpr TaskRow kCustomVoveTaskRow = {"CustomVoveTask", 104, 0, 20007};
// clang-format on

// A record of the task's result type with value 1 = the number of bytes and, as message,
// the bytes themselves, binary, cut after 1024; no record without bytes to report gives 0.
std::shared_ptr<BaseMessage> bytesResult(const DazaruBaseTask& task, const VoveBaseResult* record);

// Makes the task's command for its handle on the route given, lets fill set its fields (and
// its name, when the task renames it), builds its frame (genPacket) and appends it.
template <class Cmd, class Fill>
std::shared_ptr<Cmd> appendTaskCmd(DazaruBaseTask& task, uint32_t routeType, Fill fill) {
    auto cmd = std::make_shared<Cmd>(static_cast<uint16_t>(task.mHandle));
    cmd->mCmdRecipient = routeType;
    fill(*cmd);
    std::vector<uint8_t> raw;
    cmd->genPacket(raw);
    task.mTaskCmdList.push_back(cmd);
    return cmd;
}

// Value 1 the number of NV bytes, the message those bytes. The command is named
// "CustomReadNVTask", without the handle.
class CustomReadNVTask : public DazaruBaseTask {
public:
    explicit CustomReadNVTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mRouteType = 0;
    uint16_t mNvId = 0x1002;
    std::shared_ptr<VoveReadNV> mCmd;
};

// No values; the command is named "CustomWriteNVTask".
class CustomWriteNVTask : public DazaruBaseTask {
public:
    explicit CustomWriteNVTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mRouteType = 0;
    uint16_t mNvId = 0x1002;
    std::vector<uint8_t> mData;
    std::shared_ptr<VoveWriteNv> mCmd;
};

// Value 1 the length of the answer frame, the message the frame from its routing byte on.
// The command carries the task's name.
class CustomVoveTask : public DazaruBaseTask {
public:
    explicit CustomVoveTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mRouteType = 0;
    uint8_t mExpectedType = 0x5B;
    std::vector<uint8_t> mHostFrame;
    std::shared_ptr<VoveCustomVove> mCmd;
};
