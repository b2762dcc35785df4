/*
 * Moves the game/chat balance record between GainChatSettingsStore and the device's NV storage.
 * The read task queues one NV read, keeps the command, and hands its answer to the store in
 * getResult. The write task queues one NV write whose key and data come from the two row
 * callbacks. The store is the state they share: a successful read changes what the next write
 * sends.
 */
#include "audio/game_chat_tasks.h"

#include <cstdio>

#include "audio/audio_cmds.h"
#include "audio/gain_chat_settings.h"
#include "engine/le_bytes.h"
#include "engine/codes.h"
#include "engine/hex_util.h"
#include "mmi/mmi_task.h"

namespace {

// Named after its step and sent to the device itself.
template <class Cmd>
std::shared_ptr<Cmd> makeDeviceCmd(DazaruBaseTask& task, const char* stepKey) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    auto cmd = makeRoutedCmd<Cmd>(task, agentRouteType(readMmiDeviceFields(handle)));
    cmd->mName = nameWithHandle(stepKey, handle);
    return cmd;
}

}  // namespace

// The low byte goes first: key 0xF50C is sent as 0C F5.
std::vector<uint8_t> gainChatSettingsKey(const NvWriteCmd&) { return le::bytes16(kGainChatSettingsNvKey); }

std::vector<uint8_t> gainChatSettingsData(const NvWriteCmd&) { return GainChatSettingsStore::instance().nvBytes(); }

GetGameChatBalanceSettingsTask::GetGameChatBalanceSettingsTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetGameChatBalanceSettingsTaskRow) {}

void GetGameChatBalanceSettingsTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = makeDeviceCmd<VoveReadNV>(*this, "DSP_GAME_CHAT_BALANCE_SETTINGS");
    cmd->mNvKey = kGainChatSettingsNvKey;
    // Kept so that getResult can look up this command's answer. The list is cleared first, so
    // generating it again does not queue the read twice.
    mCmd = appendBuilt(*this, cmd);
}

std::shared_ptr<BaseMessage> GetGameChatBalanceSettingsTask::getResult() {
    const VoveBaseResult* record = resultOf(mCmd);
    // Taking the value updates the store as a side effect. No record for the command, or a value
    // the store refuses, leads to the failed result below.
    if (record && GainChatSettingsStore::instance().takeNvValue(record->mData)) return makeResult();
    auto failed = makeResult();
    failed->status = EngineStatus::Fail;
    std::snprintf(failed->message, sizeof failed->message, "%s", "GetGameChatBalanceSettings: value too short.");
    return failed;
}

SetGameChatBalanceSettingsTask::SetGameChatBalanceSettingsTask(uint16_t handle)
    : DazaruBaseTask(handle, kSetGameChatBalanceSettingsTaskRow) {}

void SetGameChatBalanceSettingsTask::genTaskCmdList() {
    mTaskCmdList.clear();
    appendBuilt(*this, makeDeviceCmd<VoveSaveGainChatSettingsCmd>(*this, "SET_GAME_CHAT_BALANCE_SETTINGS"));
}

std::shared_ptr<BaseMessage> SetGameChatBalanceSettingsTask::getResult() { return makeResult(); }
