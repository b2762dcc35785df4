/*
 * Builds the agent commands that read and change module settings, then turns the stored answers
 * into result values. Each task rebuilds its command list from device fields read at that moment,
 * and the reading tasks keep their command pointers for getResult. So genTaskCmdList has to run,
 * and its commands be answered, before a reading task has device values to report.
 */
#include "mmi/module_setting_task.h"

ModuleGetTask::ModuleGetTask(uint16_t handle, ModuleSetting setting)
    : DazaruBaseTask(handle, moduleSettingRow(setting).get.task), mSetting(setting) {}

void ModuleGetTask::genTaskCmdList() {
    // Start empty, so that a second call does not leave the command in the list twice.
    mTaskCmdList.clear();
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    const ModuleSettingRow& row = moduleSettingRow(mSetting);
    // The row's form goes to the command here and picks the reading in getResult, so both follow
    // the same table entry.
    mCmd = appendAgentCmd<ModuleGetSettingCmd>(*this, fields, row.module, row.get.cmd, row.form);
}

std::shared_ptr<BaseMessage> ModuleGetTask::getResult() {
    auto result = makeResult();
    const VoveBaseResult* record = resultOf(mCmd);
    switch (moduleSettingRow(mSetting).form) {
    case ModuleValueForm::Byte: result->value1 = mmiRecordByte(record); break;
    case ModuleValueForm::Word: result->value1 = mmiRecordU16(record); break;
    // Whole-number division drops the odd seconds: a record of 150 gives 2 minutes, and one of 59
    // gives 0.
    case ModuleValueForm::PowerOff:
        // A one-byte record means the device reported the setting disabled.
        result->value1 = static_cast<double>(static_cast<uint32_t>(mmiRecordU16(record)) / 60);
        break;
    }
    return result;
}

// The interval is widened before the multiplication: 40000000 minutes make 2400000000 seconds,
// more than a signed 32-bit value holds.
SetAutoPowerOffStatusTask::SetAutoPowerOffStatusTask(uint16_t handle, int32_t interval)
    : DazaruBaseTask(handle, moduleSettingRow(ModuleSetting::AutoPowerOff).set.task),
      mTime(static_cast<int64_t>(interval) * 60) {}

void SetAutoPowerOffStatusTask::genTaskCmdList() {
    mTaskCmdList.clear();
    appendAgentCmd<SetAutoPowerOffStatusCmd>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)), mTime);
}

std::shared_ptr<BaseMessage> SetAutoPowerOffStatusTask::getResult() { return makeResult(); }

SetSidetoneLevelTask::SetSidetoneLevelTask(uint16_t handle, int16_t level)
    : DazaruBaseTask(handle, moduleSettingRow(ModuleSetting::SidetoneLevel).set.task), mLevel(level) {}

void SetSidetoneLevelTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    // A negative level goes out as its 16-bit pattern, -1 as 0xFFFF, while getResult still reports
    // -1.
    auto cmd = appendAgentCmd<SetSidetoneLevelCmd>(*this, readMmiDeviceFields(handle), static_cast<uint16_t>(mLevel));
    cmd->mName = mmiName("SET_SIDETONE", handle);
}

std::shared_ptr<BaseMessage> SetSidetoneLevelTask::getResult() { return makeResult(mLevel); }

GetSidetoneStateTask::GetSidetoneStateTask(uint16_t handle)
    : DazaruBaseTask(handle, moduleSettingRow(ModuleSetting::SidetoneState).get.task) {}

void GetSidetoneStateTask::genTaskCmdList() {
    mTaskCmdList.clear();
    // Read once for both commands, so state and level are asked for with the same device fields.
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    mStateCmd = appendAgentCmd<GetSidetoneStateCmd>(*this, fields);
    mLevelCmd = appendAgentCmd<GetSidetoneLevelCmd>(*this, fields);
}

std::shared_ptr<BaseMessage> GetSidetoneStateTask::getResult() {
    return makeResult(mmiRecordByte(resultOf(mStateCmd)), mmiRecordU16(resultOf(mLevelCmd)));
}

SetSidetoneStateTask::SetSidetoneStateTask(uint16_t handle, uint8_t onOff, uint16_t level)
    : DazaruBaseTask(handle, moduleSettingRow(ModuleSetting::SidetoneState).set.task), mOnOff(onOff), mLevel(level) {}

void SetSidetoneStateTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    appendAgentCmd<SetSidetoneStateCmd>(*this, fields, mOnOff);
    appendAgentCmd<SetSidetoneLevelCmd>(*this, fields, mLevel);
}

std::shared_ptr<BaseMessage> SetSidetoneStateTask::getResult() { return makeResult(); }
