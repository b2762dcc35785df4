#include "mmi/module_setting_task.h"

namespace {
std::string getCmdNameOf(ModuleSetting s, uint16_t handle) {
    return mmiName(moduleSettingRow(s).getCmdName, handle);
}
}  // namespace

ModuleSettingTask::ModuleSettingTask(uint16_t handle, const ModuleTaskRow& row)
    : DazaruBaseTask(handle, row.type), mResultType(row.resultType) {
    mName = mmiName(row.name, handle);
    mPriority = row.priority;
}

ModuleGetTask::ModuleGetTask(uint16_t handle, ModuleSetting setting)
    : ModuleSettingTask(handle, moduleSettingTaskRow(setting).get), mSetting(setting) {}

void ModuleGetTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    const ModuleSettingRow& row = moduleSettingRow(mSetting);
    appendAgentCmd<ModuleGetSettingCmd>(*this, fields, row.module, row.getCmdName, row.form);
}

std::shared_ptr<BaseMessage> ModuleGetTask::getResult() {
    auto result = makeMmiResult(mResultType);
    const VoveBaseResult* record = findMmiRecord(*this, getCmdNameOf(mSetting, static_cast<uint16_t>(mHandle)));
    switch (moduleSettingRow(mSetting).form) {
    case ModuleValueForm::Byte: result->value1 = mmiRecordByte(record); break;
    case ModuleValueForm::Word: result->value1 = mmiRecordU16(record); break;
    case ModuleValueForm::PowerOff:
        // A one-byte record means the device reported the setting disabled.
        result->value1 = static_cast<double>(static_cast<uint32_t>(mmiRecordU16(record)) / 60);
        break;
    }
    return result;
}

SetAutoPowerOffStatusTask::SetAutoPowerOffStatusTask(uint16_t handle, int32_t interval)
    : ModuleSettingTask(handle, moduleSettingTaskRow(ModuleSetting::AutoPowerOff).set),
      mTime(static_cast<int64_t>(interval) * 60) {}

void SetAutoPowerOffStatusTask::genTaskCmdList() {
    mTaskCmdList.clear();
    appendAgentCmd<SetAutoPowerOffStatusCmd>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)), mTime);
}

std::shared_ptr<BaseMessage> SetAutoPowerOffStatusTask::getResult() { return makeMmiResult(mResultType); }

SetSidetoneLevelTask::SetSidetoneLevelTask(uint16_t handle, int16_t level)
    : ModuleSettingTask(handle, moduleSettingTaskRow(ModuleSetting::SidetoneLevel).set), mLevel(level) {}

void SetSidetoneLevelTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto cmd = appendAgentCmd<SetSidetoneLevelCmd>(*this, readMmiDeviceFields(handle), static_cast<uint16_t>(mLevel));
    cmd->mName = mmiName("SET_SIDETONE", handle);
}

std::shared_ptr<BaseMessage> SetSidetoneLevelTask::getResult() {
    auto result = makeMmiResult(mResultType);
    result->value1 = mLevel;
    return result;
}

GetSidetoneStateTask::GetSidetoneStateTask(uint16_t handle)
    : ModuleSettingTask(handle, moduleSettingTaskRow(ModuleSetting::SidetoneState).get) {}

void GetSidetoneStateTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    appendAgentCmd<GetSidetoneStateCmd>(*this, fields);
    appendAgentCmd<GetSidetoneLevelCmd>(*this, fields);
}

std::shared_ptr<BaseMessage> GetSidetoneStateTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto result = makeMmiResult(mResultType);
    result->value1 = mmiRecordByte(findMmiRecord(*this, getCmdNameOf(ModuleSetting::SidetoneState, handle)));
    result->value2 = mmiRecordU16(findMmiRecord(*this, getCmdNameOf(ModuleSetting::SidetoneLevel, handle)));
    return result;
}

SetSidetoneStateTask::SetSidetoneStateTask(uint16_t handle, uint8_t onOff, uint16_t level)
    : ModuleSettingTask(handle, moduleSettingTaskRow(ModuleSetting::SidetoneState).set),
      mOnOff(onOff),
      mLevel(level) {}

void SetSidetoneStateTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    appendAgentCmd<SetSidetoneStateCmd>(*this, fields, mOnOff);
    appendAgentCmd<SetSidetoneLevelCmd>(*this, fields, mLevel);
}

std::shared_ptr<BaseMessage> SetSidetoneStateTask::getResult() { return makeMmiResult(mResultType); }
