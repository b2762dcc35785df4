#include "mmi/battery_task.h"

#include <string>

#include "mmi/mmi_task.h"

namespace {
constexpr int32_t kGetBatteryInfoType = 29;
constexpr int32_t kBatteryResultType = 1013;
constexpr size_t kLevelOffset = 8;
}  // namespace

GetBatteryInfoCmd::GetBatteryInfoCmd(uint16_t handle, uint8_t role)
    : RoleQueryCmd(handle, role, kBatteryInfoCmdId, 9, "GetBatteryInfoCmd") {}

bool GetBatteryInfoCmd::respParser(const std::vector<uint8_t>& frame) {
    // The minimum length of 9 keeps the level byte present.
    if (!checkRoleAnswer(frame)) return false;
    auto record = std::make_shared<VoveBaseResult>();
    record->mData.assign(1, mPureResp[kLevelOffset]);
    addResult(std::move(record));
    return true;
}

GetBatteryInfoTask::GetBatteryInfoTask(uint16_t handle) : DazaruBaseTask(handle, kGetBatteryInfoType) {
    mName = mmiName("GetBatteryInfoTask", handle);
    mPriority = kMmiPriorityHigh;
}

void GetBatteryInfoTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    MmiCmdCopies copies;
    copies.className = "GetBatteryInfoCmd";
    copies.partnerOnAgentRoute = true;
    copies.make = [handle](MmiSide side, const std::string& name, uint32_t route) -> std::shared_ptr<BaseVovePacket> {
        auto cmd = std::make_shared<GetBatteryInfoCmd>(handle, side == MmiSide::Agent ? 0 : 1);
        cmd->mName = name;
        cmd->mCmdRecipient = route;
        std::vector<uint8_t> frame;
        cmd->genPacket(frame);
        return cmd;
    };
    appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle), {copies});
}

std::shared_ptr<BaseMessage> GetBatteryInfoTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto result = makeMmiResult(kBatteryResultType);
    result->value1 = mmiRecordByte(findMmiRecord(*this, mmiAgentName("GetBatteryInfoCmd", handle)));
    if (readMmiDeviceFields(handle).partnerExisting != 0)
        result->value2 = mmiRecordByte(findMmiRecord(*this, mmiPartnerName("GetBatteryInfoCmd", handle)));
    return result;
}
