#include "mmi/mmi_task.h"

#include "engine/answer_reader.h"
#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "engine/hex_util.h"

namespace {
constexpr size_t kNvLengthOffset = 9;
constexpr size_t kNvDataOffset = 11;
}  // namespace

std::string mmiName(const std::string& className, uint16_t handle) { return nameWithHandle(className, handle); }
std::string mmiAgentName(const std::string& className, uint16_t handle) {
    return nameWithHandle(className + "_Agent", handle);
}
std::string mmiPartnerName(const std::string& className, uint16_t handle) {
    return nameWithHandle(className + "_Partner", handle);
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

double mmiRecordByte(const VoveBaseResult* record) {
    if (!record || record->mData.empty()) return 0.0;
    return record->mData[0];
}

double mmiRecordU16(const VoveBaseResult* record) {
    if (!record || record->mData.size() < 2) return 0.0;
    return bytesToUint16(record->mData);
}

MmiSideCmds appendAgentAndPartnerCmds(DazaruBaseTask& task, const MmiDeviceFields& fields,
                                      const std::vector<MmiCmdCopies>& cmds) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    const uint32_t agentRoute = agentRouteType(fields);
    MmiSideCmds made;
    auto append = [&task](std::vector<std::shared_ptr<BaseVovePacket>>& side, std::shared_ptr<BaseVovePacket> cmd) {
        if (cmd) task.mTaskCmdList.push_back(cmd);
        side.push_back(std::move(cmd));
    };
    for (const MmiCmdCopies& c : cmds) {
        const std::string name = c.nameWithoutHandle ? c.className + "_Agent" : mmiAgentName(c.className, handle);
        append(made.agent, c.make(MmiSide::Agent, name, agentRoute));
    }
    if (fields.partnerExisting == 0) return made;
    for (const MmiCmdCopies& c : cmds) {
        const std::string name =
            c.nameWithoutHandle ? c.className + "_Partner" : mmiPartnerName(c.className, handle);
        const uint32_t route = c.partnerOnAgentRoute ? agentRoute : kRoutePartnerRelay;
        append(made.partner, c.make(MmiSide::Partner, name, route));
    }
    return made;
}

bool checkNvAnswerLength(BaseVovePacket& packet, std::vector<uint8_t>* data) {
    AnswerReader answer(packet);
    std::vector<uint8_t> value;
    if (!answer.holds(kNvDataOffset) || !answer.lengthPrefixed16(kNvLengthOffset, value)) return false;
    if (data) *data = std::move(value);
    return true;
}
