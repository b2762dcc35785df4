#pragma once
#include <cstdint>
#include <memory>

#include "engine/base_task.h"
#include "mmi/mmi_task.h"
#include "mmi/module_setting_cmd.h"

// The tasks that read and change the module settings. All send to the agent only.

struct ModuleTaskRow {
    const char* name;
    int32_t type;
    int32_t priority;
    int32_t resultType;
};

struct ModuleSettingTaskRow {
    ModuleSetting setting;
    ModuleTaskRow get;
    ModuleTaskRow set;
};

inline constexpr ModuleSettingTaskRow kModuleSettingTaskRows[] = {
    {ModuleSetting::Touch, {"GetTouchStatusTask", 45, kMmiPriorityHigh, 1500},
     {"SetTouchStatusTask", 46, kMmiPriorityLow, 1501}},
    {ModuleSetting::AutoPowerOff, {"GetAutoPowerOffStatusTask", 34, kMmiPriorityHigh, 1504},
     {"SetAutoPowerOffStatusTask", 35, kMmiPriorityLow, 1505}},
    {ModuleSetting::AutoPlayPause, {"GetAutoPlayPauseStatusTask", 32, kMmiPriorityHigh, 1502},
     {"SetAutoPlayPauseStatusTask", 33, kMmiPriorityLow, 1503}},
    {ModuleSetting::SidetoneLevel, {"GetSidetoneLevelTask", 69, kMmiPriorityHigh, 1506},
     {"SetSidetoneLevelTask", 70, kMmiPriorityLow, 1506}},
    {ModuleSetting::SidetoneState, {"GetSidetoneStateTask", 47, kMmiPriorityHigh, 1508},
     {"SetSidetoneStateTask", 48, kMmiPriorityLow, 1509}},
    {ModuleSetting::AdvancedPassthrough, {"GetAdvancedPassthroughStatusTask", 56, kMmiPriorityHigh, 7000},
     {"SetAdvancedPassthroughStatusTask", 57, kMmiPriorityLow, 7001}},
    {ModuleSetting::VoicePrompts, {"GetVoicePromptsStatusTask", 52, kMmiPriorityLow, 1510},
     {"SetVoicePromptsStatusTask", 53, kMmiPriorityLow, 1511}},
};

constexpr const ModuleSettingTaskRow& moduleSettingTaskRow(ModuleSetting s) {
    return kModuleSettingTaskRows[static_cast<size_t>(s)];
}

// The common frame of these tasks: name, type and priority from its row of the table.
class ModuleSettingTask : public DazaruBaseTask {
public:
    ModuleSettingTask(uint16_t handle, const ModuleTaskRow& row);

protected:
    const int32_t mResultType;
};

// One get command; value 1 is the setting as the module's form reads it (the power-off time
// in minutes).
class ModuleGetTask : public ModuleSettingTask {
public:
    ModuleGetTask(uint16_t handle, ModuleSetting setting);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

private:
    const ModuleSetting mSetting;
};

template <ModuleSetting S>
class GetModuleSettingTask final : public ModuleGetTask {
public:
    explicit GetModuleSettingTask(uint16_t handle) : ModuleGetTask(handle, S) {}
};

// One set command of a one-byte module; no value reported.
template <ModuleSetting S>
class SetModuleByteTask final : public ModuleSettingTask {
    static_assert(moduleSettingRow(S).form == ModuleValueForm::Byte, "one-byte modules only");

public:
    SetModuleByteTask(uint16_t handle, uint8_t value)
        : ModuleSettingTask(handle, moduleSettingTaskRow(S).set), mValue(value) {}
    std::shared_ptr<BaseMessage> getResult() override { return makeMmiResult(mResultType); }
    void genTaskCmdList() override {
        mTaskCmdList.clear();
        appendAgentCmd<SetModuleSettingCmd<S>>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)), mValue);
    }

    const uint8_t mValue;
};

using GetTouchStatusTask = GetModuleSettingTask<ModuleSetting::Touch>;
using SetTouchStatusTask = SetModuleByteTask<ModuleSetting::Touch>;
using GetAutoPlayPauseStatusTask = GetModuleSettingTask<ModuleSetting::AutoPlayPause>;
using SetAutoPlayPauseStatusTask = SetModuleByteTask<ModuleSetting::AutoPlayPause>;
using GetAutoPowerOffStatusTask = GetModuleSettingTask<ModuleSetting::AutoPowerOff>;
using GetSidetoneLevelTask = GetModuleSettingTask<ModuleSetting::SidetoneLevel>;
using GetVoicePromptsStatusTask = GetModuleSettingTask<ModuleSetting::VoicePrompts>;
using SetVoicePromptsStatusTask = SetModuleByteTask<ModuleSetting::VoicePrompts>;
using GetAdvancedPassthroughStatusTask = GetModuleSettingTask<ModuleSetting::AdvancedPassthrough>;
using SetAdvancedPassthroughStatusTask = SetModuleByteTask<ModuleSetting::AdvancedPassthrough>;

// Interval in minutes; the device is sent seconds, worked out in 64 bits.
class SetAutoPowerOffStatusTask final : public ModuleSettingTask {
public:
    SetAutoPowerOffStatusTask(uint16_t handle, int32_t interval);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const int64_t mTime;
};

// Its command is named "SET_SIDETONE(<handle>)"; value 1 echoes the level as signed 16 bits.
class SetSidetoneLevelTask final : public ModuleSettingTask {
public:
    SetSidetoneLevelTask(uint16_t handle, int16_t level);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const int16_t mLevel;
};

// On/off first, then the level; value 1 on/off, value 2 the level of the same device.
class GetSidetoneStateTask final : public ModuleSettingTask {
public:
    explicit GetSidetoneStateTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

class SetSidetoneStateTask final : public ModuleSettingTask {
public:
    SetSidetoneStateTask(uint16_t handle, uint8_t onOff, uint16_t level);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const uint8_t mOnOff;
    const uint16_t mLevel;
};
