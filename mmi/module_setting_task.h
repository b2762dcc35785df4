#pragma once
#include <cstdint>
#include <memory>

#include "engine/base_task.h"
#include "mmi/mmi_task.h"
#include "mmi/module_setting_cmd.h"

// The tasks that read and change the module settings, named, typed and prioritised by their
// setting's row. All send to the agent only.

// One get command; value 1 is the setting as the module's form reads it (the power-off time
// in minutes).
class ModuleGetTask : public DazaruBaseTask {
public:
    ModuleGetTask(uint16_t handle, ModuleSetting setting);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<ModuleGetSettingCmd> mCmd;

private:
    const ModuleSetting mSetting;
};

template <ModuleSetting S>
class GetModuleSettingTask final : public ModuleGetTask {
public:
    explicit GetModuleSettingTask(uint16_t handle) : ModuleGetTask(handle, S) {}
};

// One set command of a one-byte module; value 1 is the byte sent when the row reports it.
template <ModuleSetting S>
class SetModuleByteTask final : public DazaruBaseTask {
    static_assert(moduleSettingRow(S).form == ModuleValueForm::Byte, "one-byte modules only");

public:
    SetModuleByteTask(uint16_t handle, uint8_t value)
        : DazaruBaseTask(handle, moduleSettingRow(S).set.task), mValue(value) {}
    std::shared_ptr<BaseMessage> getResult() override {
        return makeResult(moduleSettingRow(S).setReportsValue ? mValue : 0);
    }
    void genTaskCmdList() override {
        mTaskCmdList.clear();
        appendAgentCmd<SetModuleSettingCmd<S>>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)), mValue);
    }

    const uint8_t mValue;
};

// Interval in minutes; the device is sent seconds, worked out in 64 bits.
class SetAutoPowerOffStatusTask final : public DazaruBaseTask {
public:
    SetAutoPowerOffStatusTask(uint16_t handle, int32_t interval);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const int64_t mTime;
};

// Its command is named "SET_SIDETONE(<handle>)"; value 1 echoes the level as signed 16 bits.
class SetSidetoneLevelTask final : public DazaruBaseTask {
public:
    SetSidetoneLevelTask(uint16_t handle, int16_t level);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const int16_t mLevel;
};

// On/off first, then the level; value 1 on/off, value 2 the level of the same device.
class GetSidetoneStateTask final : public DazaruBaseTask {
public:
    explicit GetSidetoneStateTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetSidetoneStateCmd> mStateCmd;
    std::shared_ptr<GetSidetoneLevelCmd> mLevelCmd;
};

class SetSidetoneStateTask final : public DazaruBaseTask {
public:
    SetSidetoneStateTask(uint16_t handle, uint8_t onOff, uint16_t level);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const uint8_t mOnOff;
    const uint16_t mLevel;
};

// The tasks of a setting's two operations: the family's own unless the setting has steps of
// its own.
template <ModuleSetting S>
struct ModuleTasks {
    using Get = GetModuleSettingTask<S>;
    using Set = SetModuleByteTask<S>;
};
template <>
struct ModuleTasks<ModuleSetting::AutoPowerOff> {
    using Get = GetModuleSettingTask<ModuleSetting::AutoPowerOff>;
    using Set = SetAutoPowerOffStatusTask;
};
template <>
struct ModuleTasks<ModuleSetting::SidetoneLevel> {
    using Get = GetModuleSettingTask<ModuleSetting::SidetoneLevel>;
    using Set = SetSidetoneLevelTask;
};
template <>
struct ModuleTasks<ModuleSetting::SidetoneState> {
    using Get = GetSidetoneStateTask;
    using Set = SetSidetoneStateTask;
};

using GetTouchStatusTask = ModuleTasks<ModuleSetting::Touch>::Get;
using SetTouchStatusTask = ModuleTasks<ModuleSetting::Touch>::Set;
using GetAutoPlayPauseStatusTask = ModuleTasks<ModuleSetting::AutoPlayPause>::Get;
using SetAutoPlayPauseStatusTask = ModuleTasks<ModuleSetting::AutoPlayPause>::Set;
using GetAutoPowerOffStatusTask = ModuleTasks<ModuleSetting::AutoPowerOff>::Get;
using GetSidetoneLevelTask = ModuleTasks<ModuleSetting::SidetoneLevel>::Get;
using GetVoicePromptsStatusTask = ModuleTasks<ModuleSetting::VoicePrompts>::Get;
using SetVoicePromptsStatusTask = ModuleTasks<ModuleSetting::VoicePrompts>::Set;
using GetAdvancedPassthroughStatusTask = ModuleTasks<ModuleSetting::AdvancedPassthrough>::Get;
using SetAdvancedPassthroughStatusTask = ModuleTasks<ModuleSetting::AdvancedPassthrough>::Set;
