#include "engine/common_queries.h"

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

std::shared_ptr<VoveBaseResult> recordOf(const DazaruBaseTask& task, const std::string& key) {
    const auto it = task.mResultMap.find(key);
    if (it != task.mResultMap.end() && it->second) return it->second;
    LogSinkRegistry::log(task.mHandle, 0,
                         "tag = " + task.mName + ", step = getResult(), warning = no record of " + key);
    return nullptr;
}

std::shared_ptr<BaseMessage> makeRecord(int32_t type, double value1) {
    auto record = std::make_shared<BaseMessage>();
    record->type = type;
    record->status = 0;
    record->value1 = value1;
    return record;
}

}  // namespace queries

using queries::handleText;

namespace {

constexpr size_t kNvValueOffset = 11;

// Answer byte 7 as the packet's record: the agent channel and the role answers.
bool parseValueByte(BaseVovePacket& packet, const std::vector<uint8_t>& frame) {
    if (!packet.BaseVovePacket::respParser(frame)) return false;
    if (packet.mPureResp.size() < 8) {
        LogSinkRegistry::log(packet.mHandle, 0,
                             "tag = " + packet.mName + ", step = respParser(), message = no value byte in the answer");
        packet.mResultCode = 34;
        return false;
    }
    auto record = std::make_shared<VoveBaseResult>();
    record->mData.push_back(packet.mPureResp[7]);
    packet.addResult(record);
    return true;
}

uint8_t firstByte(const std::shared_ptr<VoveBaseResult>& record) {
    return record && !record->mData.empty() ? record->mData[0] : 0;
}

}  // namespace

NvReadPacket::NvReadPacket(uint16_t handle) : BaseVovePacket(handle) {
    mVoveCmdId = 0x0A0C;
    mMinRespLength = 11;
}

void NvReadPacket::genReadNvPacket(std::vector<uint8_t>& out) {
    mPayload = {static_cast<uint8_t>(mNvKey & 0xFF), static_cast<uint8_t>(mNvKey >> 8), 0xE8, 0x03};
    genRawVovePacket(out);
}

bool NvReadPacket::parseNvAnswer(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame)) return false;
    const std::vector<uint8_t>& answer = mPureResp;
    if (answer.size() < kNvValueOffset) {
        mResultCode = 34;
        return false;
    }
    const uint16_t key = static_cast<uint16_t>(answer[7] | answer[8] << 8);
    if (key != mNvKey) {
        LogSinkRegistry::logStep(mHandle, mName, "check nv id fail!");
        return false;
    }
    const size_t n = static_cast<size_t>(answer[9] | answer[10] << 8);
    if (n == 0) return false;
    // The length comes from the device; never copy past what arrived.
    if (kNvValueOffset + n > answer.size()) {
        LogSinkRegistry::log(mHandle, 0,
                             "tag = " + mName + ", step = respParser(), message = nv data length " +
                                 std::to_string(n) + " exceeds the answer of " + std::to_string(answer.size()) +
                                 " bytes");
        mResultCode = 34;
        return false;
    }
    auto record = std::make_shared<VoveBaseResult>();
    record->mData.assign(answer.begin() + kNvValueOffset, answer.begin() + static_cast<std::ptrdiff_t>(kNvValueOffset + n));
    addResult(record);
    return true;
}

GetDeviceTypeCmd::GetDeviceTypeCmd(uint16_t handle) : NvReadPacket(handle) {
    mName = "GetDeviceTypeCmd(" + handleText(handle) + ")";
    mMinRespLength = 11;
    mStatusIndex = 6;
    mNvKey = queries::nvKeyByKvfs(queries::handleKvfsVersion(handle, mName, "GetDeviceTypeCmd()"), 0xF2B0, 0x183D);
}

bool GetDeviceTypeCmd::respParser(const std::vector<uint8_t>& frame) { return parseNvAnswer(frame); }

GetAgentChannelCmd::GetAgentChannelCmd(uint16_t handle) : BaseVovePacket(handle) {
    mName = "GetAgentChannelCmd(" + handleText(handle) + ")";
    mVoveCmdId = 0x0CD4;
    mMinRespLength = 8;
}

bool GetAgentChannelCmd::respParser(const std::vector<uint8_t>& frame) { return parseValueByte(*this, frame); }

VoveGetPmxRole::VoveGetPmxRole(uint16_t handle) : BaseVovePacket(handle) {
    mName = "VoveGetPmxRole(" + handleText(handle) + ")";
    mVoveCmdId = 0x0CC4;
    mMinRespLength = 6;
    mNoStatusByte = true;
}

bool VoveGetPmxRole::respParser(const std::vector<uint8_t>& frame) { return parseValueByte(*this, frame); }

GetAvaDstCmd::GetAvaDstCmd(uint16_t handle) : BaseFotaVovePacket(handle) {
    mName = "GetAvaDstCmd(" + handleText(handle) + ")";
    mVoveCmdId = 0x0D00;
    mMinRespLength = 6;
    mNoStatusByte = true;
    mTimeout = 9000;
}

bool GetAvaDstCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseFotaVovePacket::respParser(frame)) return false;
    auto record = std::make_shared<VoveBaseResult>();
    if (mPureResp.size() > 6) record->mData.assign(mPureResp.begin() + 6, mPureResp.end());
    addResult(record);
    return true;
}

GetDeviceTypeTask::GetDeviceTypeTask(uint16_t handle) : DazaruBaseTask(handle, 19) {
    mName = "GetDeviceTypeTask(" + handleText(handle) + ")";
}

void GetDeviceTypeTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto packet = std::make_shared<GetDeviceTypeCmd>(handle);
    packet->mName = "GetDeviceTypeCmd(" + handleText(handle) + ")";
    packet->mCmdRecipient = queries::queryRecipient(handle, mName);
    std::vector<uint8_t> raw;
    packet->genReadNvPacket(raw);
    mTaskCmdList.push_back(packet);
}

std::shared_ptr<BaseMessage> GetDeviceTypeTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const auto record = queries::recordOf(*this, "GetDeviceTypeCmd(" + handleText(handle) + ")");
    const int32_t deviceType = firstByte(record) != 0 ? 1 : 0;
    const auto device = queries::deviceOf(handle, mName, "getResult()");
    if (!device) return queries::makeRecord(9002, deviceType);
    device->mDeviceType = deviceType;
    return queries::makeRecord(9002, device->mDeviceType.load());
}

GetAgentChannelTask::GetAgentChannelTask(uint16_t handle) : DazaruBaseTask(handle, 21) {
    mName = "GetAgentChannelTask(" + handleText(handle) + ")";
}

void GetAgentChannelTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto packet = std::make_shared<GetAgentChannelCmd>(handle);
    packet->mName = "GetAgentChannelCmd(" + handleText(handle) + ")";
    packet->mCmdRecipient = queries::queryRecipient(handle, mName);
    std::vector<uint8_t> raw;
    packet->genRawVovePacket(raw);
    mTaskCmdList.push_back(packet);
}

std::shared_ptr<BaseMessage> GetAgentChannelTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const uint8_t channel = firstByte(queries::recordOf(*this, "GetAgentChannelCmd(" + handleText(handle) + ")"));
    if (const auto device = queries::deviceOf(handle, mName, "getResult()")) device->mAgentChannelFlag = channel == 1 ? 1 : 0;
    auto result = queries::makeRecord(9003, channel);
    // A local handle names no remote device.
    if ((handle & 0xFF) != 0 && queries::localDeviceOf(handle, mName, "getResult()"))
        deviceDirectory().setStoredChannel(handle, channel);
    return result;
}

GetPmxRoleTask::GetPmxRoleTask(uint16_t handle) : DazaruBaseTask(handle, 22) {
    mName = "GetPmxRoleTask(" + handleText(handle) + ")";
}

void GetPmxRoleTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    if (const auto device = queries::deviceOf(handle, mName, "genTaskCmdList()")) device->mPmxRole = 0x80;
    auto packet = std::make_shared<VoveGetPmxRole>(handle);
    packet->mName = "VoveGetPmxRole(" + handleText(handle) + ")";
    packet->mCmdRecipient = queries::queryRecipient(handle, mName);
    std::vector<uint8_t> raw;
    packet->genRawVovePacket(raw);
    mTaskCmdList.push_back(packet);
}

std::shared_ptr<BaseMessage> GetPmxRoleTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const uint8_t role = firstByte(queries::recordOf(*this, "VoveGetPmxRole(" + handleText(handle) + ")"));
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
    return queries::makeRecord(9005, role);
}

CheckPartnerExistenceTask::CheckPartnerExistenceTask(uint16_t handle) : DazaruBaseTask(handle, 20) {
    mName = "CheckPartnerExistenceTask(" + handleText(handle) + ")";
    if (const auto fota = FotaDataMap::getInstance().getFotaData(handle)) mRecipient = static_cast<int32_t>(fota->mCmdRecipient.load());
}

void CheckPartnerExistenceTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto packet = std::make_shared<GetAvaDstCmd>(handle);
    packet->mName = "GET_TWS_CONNECT_STATUS(" + handleText(handle) + ")";
    packet->mCmdRecipient = static_cast<uint32_t>(mRecipient);
    std::vector<uint8_t> raw;
    packet->genRawVovePacket(raw);
    mTaskCmdList.push_back(packet);
}

std::shared_ptr<BaseMessage> CheckPartnerExistenceTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const auto record = queries::recordOf(*this, "GET_TWS_CONNECT_STATUS(" + handleText(handle) + ")");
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
    return queries::makeRecord(1009, found);
}
