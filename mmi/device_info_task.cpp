#include "mmi/device_info_task.h"

#include <algorithm>
#include <string>

#include "engine/device_directory.h"
#include "mmi/device_info_cmd.h"
#include "mmi/mmi_task.h"

namespace {
constexpr int32_t kGetDeviceInfoType = 27;
constexpr int32_t kDeviceInfoResultType = 1012;
constexpr uint32_t kDeviceInfoKind = 16;
constexpr size_t kFwInfoPiece = 20;
constexpr int32_t kHeadset = 0;

MmiCmdCopies copiesOf(uint16_t handle, DeviceInfoNv item) {
    switch (item) {
    case DeviceInfoNv::DefaultName:
        return mmiCmdCopies<GetClassicDefaultDeviceNameCmd>(handle, deviceInfoNvRow(item).className);
    case DeviceInfoNv::UserName:
        return mmiCmdCopies<GetClassicUserDeviceNameCmd>(handle, deviceInfoNvRow(item).className);
    case DeviceInfoNv::FwInfo:
        return mmiCmdCopies<GetFwInfoCmd>(handle, deviceInfoNvRow(item).className);
    case DeviceInfoNv::BdAddress:
    default:
        return mmiCmdCopies<GetBdAddressCmd>(handle, deviceInfoNvRow(item).className);
    }
}

// The version query carries the side it asks about; the agent answers for its partner.
MmiCmdCopies fwVersionCopies(uint16_t handle) {
    MmiCmdCopies copies;
    copies.className = "GetFwVersionCmd";
    copies.partnerOnAgentRoute = true;
    copies.make = [handle](MmiSide side, const std::string& name, uint32_t route) -> std::shared_ptr<BaseVovePacket> {
        auto cmd = std::make_shared<GetFwVersionCmd>(handle, side == MmiSide::Agent ? 0 : 1);
        cmd->mName = name;
        cmd->mCmdRecipient = route;
        std::vector<uint8_t> frame;
        cmd->genPacket(frame);
        return cmd;
    };
    return copies;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    to = std::min(to, bytes.size());
    if (from >= to) return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

using NameOf = std::string (*)(const std::string&, uint16_t);

// One side's record from the answers filed under that side's names.
DeviceInfo sideInfo(const DazaruBaseTask& task, NameOf nameOf) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    auto record = [&](const char* className) { return findMmiRecord(task, nameOf(className, handle)); };
    DeviceInfo info;
    const VoveBaseResult* userName = record(deviceInfoNvRow(DeviceInfoNv::UserName).className);
    const VoveBaseResult* defaultName = record(deviceInfoNvRow(DeviceInfoNv::DefaultName).className);
    if (userName && !userName->mData.empty()) {
        info.setDeviceName(bytesToTrimmedString(userName->mData));
    } else if (defaultName) {
        info.setDeviceName(bytesToTrimmedString(defaultName->mData));
    }
    if (const VoveBaseResult* version = record("GetFwVersionCmd")) info.setFwVersion(bytesToTrimmedString(version->mData));
    if (const VoveBaseResult* fwInfo = record(deviceInfoNvRow(DeviceInfoNv::FwInfo).className)) {
        // A short answer gives short or empty pieces; nothing past its end is read.
        const std::string first = bytesToTrimmedString(slice(fwInfo->mData, 0, kFwInfoPiece));
        const std::string second = bytesToTrimmedString(slice(fwInfo->mData, kFwInfoPiece, 2 * kFwInfoPiece));
        info.setFwInfo1(first);
        info.setFwInfo2(second);
        info.setFwInfo3(second);
    }
    if (const VoveBaseResult* address = record(deviceInfoNvRow(DeviceInfoNv::BdAddress).className))
        info.setBdAddress(bytesToColonHexString(address->mData));
    info.kind = kDeviceInfoKind;
    return info;
}
}  // namespace

GetDeviceInfoTask::GetDeviceInfoTask(uint16_t handle) : DazaruBaseTask(handle, kGetDeviceInfoType) {
    mName = mmiName("GetDeviceInfoTask", handle);
    mPriority = kMmiPriorityHigh;
}

void GetDeviceInfoTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                              {copiesOf(handle, DeviceInfoNv::DefaultName), copiesOf(handle, DeviceInfoNv::UserName),
                               fwVersionCopies(handle), copiesOf(handle, DeviceInfoNv::FwInfo),
                               copiesOf(handle, DeviceInfoNv::BdAddress)});
}

std::vector<DeviceInfo> GetDeviceInfoTask::buildDeviceInfoList() const {
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    DeviceInfo agent = sideInfo(*this, &mmiAgentName);
    agent.is_agent = 1;
    std::vector<DeviceInfo> list;
    if (fields.deviceType == kHeadset) {
        agent.role = 1;
        agent.channel = 0;
        list.push_back(std::move(agent));
        return list;
    }
    agent.role = 101;
    agent.channel = fields.agentChannel != 0 ? 2 : 1;
    list.push_back(std::move(agent));
    if (fields.partnerExisting != 0) {
        DeviceInfo partner = sideInfo(*this, &mmiPartnerName);
        partner.is_agent = 0;
        partner.role = 102;
        partner.channel = fields.agentChannel != 0 ? 1 : 2;
        list.push_back(std::move(partner));
    }
    return list;
}

std::shared_ptr<BaseMessage> GetDeviceInfoTask::getResult() {
    if (const auto device = deviceDirectory().stateOf(static_cast<uint16_t>(mHandle)))
        storeDeviceInfoList(*device, buildDeviceInfoList());
    return makeMmiResult(kDeviceInfoResultType);
}
