/*
 * Queries the battery level of the agent and the partner and returns both in one result. Each
 * answer is checked for its role and reduced to a one-byte record. getResult then reads those
 * records through the commands kept in mCmds.
 */
#include "mmi/battery_task.h"

#include <string>

#include "engine/answer_reader.h"
#include "mmi/mmi_task.h"

namespace {
constexpr size_t kLevelOffset = 8;
}  // namespace

// The minimum length of 9 makes byte 8, the level, the last byte required.
GetBatteryInfoCmd::GetBatteryInfoCmd(uint16_t handle, uint8_t role)
    : RoleQueryCmd(handle, role, kBatteryInfoCmdId, 9, "GetBatteryInfoCmd") {}

bool GetBatteryInfoCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!checkRoleAnswer(frame)) return false;
    uint8_t level = 0;
    if (!AnswerReader(*this).u8(kLevelOffset, level)) return false;
    auto record = std::make_shared<VoveBaseResult>();
    record->mData.assign(1, level);
    addResult(std::move(record));
    return true;
}

GetBatteryInfoTask::GetBatteryInfoTask(uint16_t handle) : DazaruBaseTask(handle, kGetBatteryInfoTaskRow) {}

void GetBatteryInfoTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    mCmds = appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                                      {mmiSideQueryCopies<GetBatteryInfoCmd>(handle, "GetBatteryInfoCmd")});
}

std::shared_ptr<BaseMessage> GetBatteryInfoTask::getResult() {
    auto result = makeResult();
    if (!mCmds.agent.empty()) result->value1 = mmiRecordByte(resultOf(mCmds.agent[0]));
    // The partner flag is read again here, not remembered from genTaskCmdList, so a partner gone
    // in the meantime leaves value2 as makeResult set it.
    if (readMmiDeviceFields(static_cast<uint16_t>(mHandle)).partnerExisting != 0 && !mCmds.partner.empty())
        result->value2 = mmiRecordByte(resultOf(mCmds.partner[0]));
    return result;
}
