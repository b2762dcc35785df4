#pragma once
// Game/chat audio: the mix ratio and the game microphone volume (module settings 11 and 12,
// rows of the module-setting table) and the balance settings read from and written to NV id
// 0xF50C. Every command goes to the device itself: route 1 unless it is a plain headset.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/nv_cmds.h"
#include "mmi/module_setting_task.h"

using VoveGetGameChatMixRatio = GetModuleSettingCmd<ModuleSetting::GameChatMixRatio>;
using VoveSetGameChatMixRatio = SetModuleSettingCmd<ModuleSetting::GameChatMixRatio>;
using VoveGetGameMicVolume = GetModuleSettingCmd<ModuleSetting::GameMicVolume>;
using VoveSetGameMicVolume = SetModuleSettingCmd<ModuleSetting::GameMicVolume>;

using GetGameChatMixRatioTask = ModuleTasks<ModuleSetting::GameChatMixRatio>::Get;
using SetGameChatMixRatioTask = ModuleTasks<ModuleSetting::GameChatMixRatio>::Set;
using GetGameMicVolumeTask = ModuleTasks<ModuleSetting::GameMicVolume>::Get;
using SetGameMicVolumeTask = ModuleTasks<ModuleSetting::GameMicVolume>::Set;

// The save of the balance settings: key 0xF50C, then the whole stored record as it is when
// the command is built.
std::vector<uint8_t> gainChatSettingsKey(const NvWriteCmd& cmd);
std::vector<uint8_t> gainChatSettingsData(const NvWriteCmd& cmd);
inline constexpr NvWriteRow kVoveSaveGainChatSettingsCmdRow = {"VoveSaveGainChatSettingsCmd", &gainChatSettingsKey,
                                                               &gainChatSettingsData, true};
using VoveSaveGainChatSettingsCmd = NvWriteRowCmd<kVoveSaveGainChatSettingsCmdRow>;

inline constexpr TaskRow kGetGameChatBalanceSettingsTaskRow = {"GetGameChatBalanceSettingsTask", 71, 0, 6000};
inline constexpr TaskRow kSetGameChatBalanceSettingsTaskRow = {"SetGameChatBalanceSettingsTask", 72, 0, 6001};

// Reads the balance settings into the stored record; a value too short to hold the eight
// words leaves the record as it was and fails.
class GetGameChatBalanceSettingsTask final : public DazaruBaseTask {
public:
    explicit GetGameChatBalanceSettingsTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<VoveReadNV> mCmd;
};

// Writes the stored record to the device.
class SetGameChatBalanceSettingsTask final : public DazaruBaseTask {
public:
    explicit SetGameChatBalanceSettingsTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};
