/*
 * Reads names, firmware details and address for the agent and the partner, and stores them as the
 * device's DeviceInfo list. genTaskCmdList queues five copies per side, and sideInfo later picks
 * each answer by its position in that order. buildDeviceInfoList adds role and channel from the
 * device fields, and getResult puts the finished list into the device state.
 */
#include "mmi/device_info_task.h"

#include <algorithm>
#include <string>

#include "engine/device_directory.h"
#include "mmi/device_info_cmd.h"
#include "mmi/mmi_task.h"

namespace {
constexpr uint32_t kDeviceInfoKind = 16;
constexpr size_t kFwInfoPiece = 20;
constexpr int32_t kHeadset = 0;

// The copies of a side, in sending order.
enum Read : size_t { kDefaultName, kUserName, kFwVersion, kFwInfo, kBdAddress };

MmiCmdCopies nvCopies(uint16_t handle, DeviceInfoNv item) {
    const MmiNvReadRow& row = deviceInfoNvRow(item);
    return mmiCmdCopies<MmiNvReadCmd>(handle, row.className, row);
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    // Clamping the end first makes a short answer harmless: with 30 bytes, the range 20 to 40
    // yields the last 10, and with 20 bytes or fewer it yields nothing.
    to = std::min(to, bytes.size());
    if (from >= to) return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// One side's record from the answers to that side's copies.
DeviceInfo sideInfo(const DazaruBaseTask& task, const std::vector<std::shared_ptr<BaseVovePacket>>& side) {
    // The Read value is the index into the side's commands, so the enum must keep the order of the
    // list in genTaskCmdList. An index past the end gives null, and the field is then left unset.
    auto record = [&](Read read) { return read < side.size() ? task.resultOf(side[read]) : nullptr; };
    DeviceInfo info;
    const VoveBaseResult* userName = record(kUserName);
    const VoveBaseResult* defaultName = record(kDefaultName);
    // The user's name wins when its answer holds at least one byte; otherwise the default name is
    // used.
    if (userName && !userName->mData.empty()) {
        info.setDeviceName(bytesToTrimmedString(userName->mData));
    } else if (defaultName) {
        info.setDeviceName(bytesToTrimmedString(defaultName->mData));
    }
    if (const VoveBaseResult* version = record(kFwVersion)) info.setFwVersion(bytesToTrimmedString(version->mData));
    if (const VoveBaseResult* fwInfo = record(kFwInfo)) {
        // A short answer gives short or empty pieces; nothing past its end is read.
        const std::string first = bytesToTrimmedString(slice(fwInfo->mData, 0, kFwInfoPiece));
        const std::string second = bytesToTrimmedString(slice(fwInfo->mData, kFwInfoPiece, 2 * kFwInfoPiece));
        info.setFwInfo1(first);
        // The second 20-byte piece fills both fw_info_2 and fw_info_3.
        info.setFwInfo2(second);
        info.setFwInfo3(second);
    }
    if (const VoveBaseResult* address = record(kBdAddress))
        info.setBdAddress(bytesToColonHexString(address->mData));
    info.kind = kDeviceInfoKind;
    return info;
}
}  // namespace

GetDeviceInfoTask::GetDeviceInfoTask(uint16_t handle) : DazaruBaseTask(handle, kGetDeviceInfoTaskRow) {}

void GetDeviceInfoTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    // Adding, removing or moving an entry here needs the same change in Read, or sideInfo would
    // take one answer for another.
    mCmds = appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                                      {nvCopies(handle, DeviceInfoNv::DefaultName),
                                       nvCopies(handle, DeviceInfoNv::UserName),
                                       mmiSideQueryCopies<GetFwVersionCmd>(handle, "GetFwVersionCmd"),
                                       nvCopies(handle, DeviceInfoNv::FwInfo),
                                       nvCopies(handle, DeviceInfoNv::BdAddress)});
}

std::vector<DeviceInfo> GetDeviceInfoTask::buildDeviceInfoList() const {
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    DeviceInfo agent = sideInfo(*this, mCmds.agent);
    agent.is_agent = 1;
    std::vector<DeviceInfo> list;
    // This device type gets a single entry with role 1 and channel 0, and the partner flag is not
    // consulted.
    if (fields.deviceType == kHeadset) {
        agent.role = 1;
        agent.channel = 0;
        list.push_back(std::move(agent));
        return list;
    }
    agent.role = 101;
    // The two sides get opposite channels: a non-zero agentChannel gives the agent 2 and the
    // partner 1, and zero gives the agent 1 and the partner 2.
    agent.channel = fields.agentChannel != 0 ? 2 : 1;
    // The agent must go in first, because copyDeviceInfoRecords tells the sides apart by position.
    list.push_back(std::move(agent));
    if (fields.partnerExisting != 0) {
        DeviceInfo partner = sideInfo(*this, mCmds.partner);
        partner.is_agent = 0;
        partner.role = 102;
        partner.channel = fields.agentChannel != 0 ? 1 : 2;
        list.push_back(std::move(partner));
    }
    return list;
}

std::shared_ptr<BaseMessage> GetDeviceInfoTask::getResult() {
    // If the directory has no state for the handle, nothing is built or stored, and the task still
    // returns a result.
    if (const auto device = deviceDirectory().stateOf(static_cast<uint16_t>(mHandle)))
        storeDeviceInfoList(*device, buildDeviceInfoList());
    return makeResult();
}
