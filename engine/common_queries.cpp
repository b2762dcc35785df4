#include "engine/common_queries.h"

#include "engine/codes.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace queries {

std::string handleText(uint16_t handle) { return uint16ToHex(handle, false); }

namespace {

void warnNoDevice(uint16_t handle, const std::string& tag, const std::string& step, const char* what) {
    LogSinkRegistry::log(handle, 0,
                         "tag = " + tag + ", step = " + step + ", warning = no " + what + " for handle " +
                             handleText(handle) + ", defaults used");
}

}  // namespace

std::shared_ptr<DeviceState> deviceOf(uint16_t handle, const std::string& tag, const std::string& step) {
    std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(handle);
    if (!device) warnNoDevice(handle, tag, step, "device");
    return device;
}

std::shared_ptr<DeviceState> localDeviceOf(uint16_t handle, const std::string& tag, const std::string& step) {
    std::shared_ptr<DeviceState> device = deviceDirectory().localStateOf(handle);
    if (!device) warnNoDevice(handle, tag, step, "local device");
    return device;
}

int32_t handleKvfsVersion(uint16_t handle, const std::string& tag, const std::string& step) {
    IDeviceDirectory& directory = deviceDirectory();
    const std::shared_ptr<DeviceState> device = tag.empty() ? directory.stateOf(handle) : deviceOf(handle, tag, step);
    if (!device) return -1;
    const int32_t mode = device->mConnectionMode.load();
    const uint8_t id = (mode == 1 || mode == 4) ? static_cast<uint8_t>(handle & 0xFF) : 0x80;
    const std::shared_ptr<DeviceState> local =
        tag.empty() ? directory.localStateOf(handle) : localDeviceOf(handle, tag, step);
    // A device behind this one decides by its own chip.
    if (local && directory.hasRemoteDevices(handle)) {
        if (const auto remote = directory.receiverOf(handle, id)) return remote->mChipCode.load();
    }
    return device->mChipCode.load();
}

uint32_t queryRecipient(uint16_t handle, const std::string& tag) {
    const std::shared_ptr<DeviceState> device = deviceOf(handle, tag, "genTaskCmdList()");
    if (!device) return 0;
    return device->mConnectedDeviceType.load() != 0 ? 1 : 0;
}

const VoveBaseResult* warnNoRecord(const DazaruBaseTask& task, const std::string& name) {
    LogSinkRegistry::log(task.mHandle, 0,
                         "tag = " + task.mName + ", step = getResult(), warning = no record of " + name);
    return nullptr;
}

const VoveBaseResult* recordOrWarn(const DazaruBaseTask& task, const std::shared_ptr<BaseVovePacket>& cmd) {
    if (!cmd) return warnNoRecord(task, "a command not made");
    const VoveBaseResult* record = task.resultOf(*cmd);
    return record ? record : warnNoRecord(task, cmd->mName);
}

uint8_t firstByte(const VoveBaseResult* record) {
    return record && !record->mData.empty() ? record->mData[0] : 0;
}

std::shared_ptr<GetAvaDstCmd> destinationQuery(uint16_t handle, uint32_t recipient) {
    auto query = std::make_shared<GetAvaDstCmd>(handle);
    query->mName = "GET_TWS_CONNECT_STATUS(" + handleText(handle) + ")";
    query->mCmdRecipient = recipient;
    std::vector<uint8_t> raw;
    query->genPacket(raw);
    return query;
}

}  // namespace queries

using queries::firstByte;
using queries::handleText;

GetDeviceTypeTask::GetDeviceTypeTask(uint16_t handle) : DazaruBaseTask(handle, kGetDeviceTypeTaskRow) {}

void GetDeviceTypeTask::genTaskCmdList() { mCmd = queries::appendQuery<GetDeviceTypeCmd>(*this); }

std::shared_ptr<BaseMessage> GetDeviceTypeTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const int32_t deviceType = firstByte(queries::recordOrWarn(*this, mCmd)) != 0 ? 1 : 0;
    const auto device = queries::deviceOf(handle, mName, "getResult()");
    if (!device) return makeResult(deviceType);
    device->mDeviceType = deviceType;
    return makeResult(device->mDeviceType.load());
}

GetAgentChannelTask::GetAgentChannelTask(uint16_t handle) : DazaruBaseTask(handle, kGetAgentChannelTaskRow) {}

void GetAgentChannelTask::genTaskCmdList() { mCmd = queries::appendQuery<GetAgentChannelCmd>(*this); }

std::shared_ptr<BaseMessage> GetAgentChannelTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const uint8_t channel = firstByte(queries::recordOrWarn(*this, mCmd));
    if (const auto device = queries::deviceOf(handle, mName, "getResult()")) device->mAgentChannelFlag = channel == 1 ? 1 : 0;
    auto result = makeResult(channel);
    // A local handle names no remote device.
    if ((handle & 0xFF) != 0 && queries::localDeviceOf(handle, mName, "getResult()"))
        deviceDirectory().setStoredChannel(handle, channel);
    return result;
}

GetPmxRoleTask::GetPmxRoleTask(uint16_t handle) : DazaruBaseTask(handle, kGetPmxRoleTaskRow) {}

void GetPmxRoleTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    if (const auto device = queries::deviceOf(handle, mName, "genTaskCmdList()")) device->mPmxRole = 0x80;
    mCmd = queries::appendQuery<VoveGetPmxRole>(*this);
}

std::shared_ptr<BaseMessage> GetPmxRoleTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const uint8_t role = firstByte(queries::recordOrWarn(*this, mCmd));
    if (mUpdateRole && role != 0x40) {
        if (const auto device = queries::deviceOf(handle, mName, "getResult()")) {
            if (role == 0x20) {
                const uint8_t current = device->mPmxRole.load();
                if (current == 0x80) device->mPmxRole = 0x81;
                else if (current == 0x81) device->mPmxRole = 0x80;
            } else {
                device->mPmxRole = 0x80;
            }
        }
    }
    return makeResult(role);
}

CheckPartnerExistenceTask::CheckPartnerExistenceTask(uint16_t handle)
    : DazaruBaseTask(handle, kCheckPartnerExistenceTaskRow) {
    if (const auto fota = FotaDataMap::getInstance().getFotaData(handle)) mRecipient = static_cast<int32_t>(fota->mCmdRecipient.load());
}

void CheckPartnerExistenceTask::genTaskCmdList() {
    mCmd = queries::destinationQuery(static_cast<uint16_t>(mHandle), static_cast<uint32_t>(mRecipient));
    mTaskCmdList.push_back(mCmd);
}

std::shared_ptr<BaseMessage> CheckPartnerExistenceTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const VoveBaseResult* record = queries::recordOrWarn(*this, mCmd);
    static const std::vector<uint8_t> kNone;
    const std::vector<uint8_t>& list = record ? record->mData : kNone;
    int found = 0;
    const auto fota = FotaDataMap::getInstance().getFotaData(handle);
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
        const uint32_t recipient = fota ? fota->mCmdRecipient.load() : 0;
        const bool match = (recipient == 0 && list[i] == 0x00) || (recipient == 1 && list[i] == 0x05);
        if (!match) continue;
        deviceDirectory().setRelayDestination(list[i], list[i + 1]);
        found = 1;
        break;
    }
    LogSinkRegistry::logStep(handle, mName, "_isPartnerExisting=" + std::to_string(found));
    if (const auto device = queries::deviceOf(handle, mName, "getResult()")) device->gIsPartnerExisting = static_cast<uint8_t>(found);
    return makeResult(found);
}
