#include "mmi/mmi_task.h"

#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "engine/hex_util.h"

namespace {
constexpr int32_t kResultCodeTooShort = 34;
constexpr size_t kNvLengthOffset = 9;
constexpr size_t kNvDataOffset = 11;

std::string withHandle(const std::string& name, uint16_t handle) {
    return name + "(" + uint16ToHex(handle, false) + ")";
}
}  // namespace

std::string mmiName(const std::string& className, uint16_t handle) { return withHandle(className, handle); }
std::string mmiAgentName(const std::string& className, uint16_t handle) {
    return withHandle(className + "_Agent", handle);
}
std::string mmiPartnerName(const std::string& className, uint16_t handle) {
    return withHandle(className + "_Partner", handle);
}

MmiDeviceFields readMmiDeviceFields(uint16_t handle) {
    MmiDeviceFields fields;
    const std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(handle);
    if (!device) return fields;
    fields.connectedDeviceType = device->mConnectedDeviceType.load();
    fields.partnerExisting = device->gIsPartnerExisting.load();
    fields.agentChannel = device->mAgentChannelFlag.load();
    fields.deviceType = device->mDeviceType.load();
    fields.kvfsVersion = queries::handleKvfsVersion(handle);
    return fields;
}

uint32_t agentRouteType(const MmiDeviceFields& fields) {
    return fields.connectedDeviceType == 0 ? kRouteLocal : kRouteRemote;
}

std::shared_ptr<BaseMessage> makeMmiResult(int32_t resultType) {
    auto result = std::make_shared<BaseMessage>();
    result->type = resultType;
    return result;
}

const VoveBaseResult* findMmiRecord(const DazaruBaseTask& task, const std::string& name) {
    const auto it = task.mResultMap.find(name);
    return it == task.mResultMap.end() ? nullptr : it->second.get();
}

double mmiRecordByte(const VoveBaseResult* record) {
    if (!record || record->mData.empty()) return 0.0;
    return record->mData[0];
}

double mmiRecordU16(const VoveBaseResult* record) {
    if (!record || record->mData.size() < 2) return 0.0;
    return bytesToUint16(record->mData);
}

void appendAgentAndPartnerCmds(DazaruBaseTask& task, const MmiDeviceFields& fields,
                               const std::vector<MmiCmdCopies>& cmds) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    const uint32_t agentRoute = agentRouteType(fields);
    for (const MmiCmdCopies& c : cmds) {
        const std::string name = c.nameWithoutHandle ? c.className + "_Agent" : mmiAgentName(c.className, handle);
        if (auto cmd = c.make(MmiSide::Agent, name, agentRoute)) task.mTaskCmdList.push_back(std::move(cmd));
    }
    if (fields.partnerExisting == 0) return;
    for (const MmiCmdCopies& c : cmds) {
        const std::string name =
            c.nameWithoutHandle ? c.className + "_Partner" : mmiPartnerName(c.className, handle);
        const uint32_t route = c.partnerOnAgentRoute ? agentRoute : kRoutePartnerRelay;
        if (auto cmd = c.make(MmiSide::Partner, name, route)) task.mTaskCmdList.push_back(std::move(cmd));
    }
}

bool checkNvAnswerLength(BaseVovePacket& packet, std::vector<uint8_t>* data) {
    const std::vector<uint8_t>& answer = packet.mPureResp;
    if (answer.size() < kNvDataOffset) {
        packet.mResultCode = kResultCodeTooShort;
        return false;
    }
    const size_t stated = static_cast<size_t>(answer[kNvLengthOffset] | answer[kNvLengthOffset + 1] << 8);
    if (stated > answer.size() - kNvDataOffset) {
        packet.mResultCode = kResultCodeTooShort;
        return false;
    }
    if (data) {
        const auto begin = answer.begin() + static_cast<std::ptrdiff_t>(kNvDataOffset);
        data->assign(begin, begin + static_cast<std::ptrdiff_t>(stated));
    }
    return true;
}
