#pragma once
// How the audio tasks make their commands: routed, their frames built, appended to the task.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"

template <class Cmd>
std::shared_ptr<Cmd> makeRoutedCmd(const DazaruBaseTask& task, uint32_t route) {
    auto cmd = std::make_shared<Cmd>(static_cast<uint16_t>(task.mHandle));
    cmd->mCmdRecipient = route;
    return cmd;
}

// Builds the command's frame and appends it to the task's list.
template <class Cmd>
std::shared_ptr<Cmd> appendBuilt(DazaruBaseTask& task, std::shared_ptr<Cmd> cmd) {
    std::vector<uint8_t> frame;
    cmd->genPacket(frame);
    task.mTaskCmdList.push_back(cmd);
    return cmd;
}
