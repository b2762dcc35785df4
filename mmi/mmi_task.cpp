#include "mmi/mmi_task.h"

#include <algorithm>

#include "engine/answer_reader.h"
#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {
constexpr size_t kNvLengthOffset = 9;
constexpr int32_t kDeviceTypeEarbuds = 1;

template <class T>
bool echoed(BaseVovePacket& packet, bool read, T named, T expected, const char* failText) {
    if (!read) return false;
    if (named == expected) return true;
    LogSinkRegistry::logStep(packet.mHandle, packet.mName, failText);
    return false;
}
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

bool earbudPartnerMissing(const MmiDeviceFields& fields) {
    return fields.deviceType == kDeviceTypeEarbuds && fields.partnerExisting == 0;
}

bool answerByteIs(BaseVovePacket& packet, size_t at, uint8_t expected, const char* failText) {
    uint8_t named = 0;
    const bool read = AnswerReader(packet).u8(at, named);
    return echoed(packet, read, named, expected, failText);
}

bool answerWordIs(BaseVovePacket& packet, size_t at, uint16_t expected, const char* failText) {
    uint16_t named = 0;
    const bool read = AnswerReader(packet).u16le(at, named);
    return echoed(packet, read, named, expected, failText);
}

void keepAnswerBytes(BaseVovePacket& packet, size_t from, size_t most) {
    AnswerReader answer(packet);
    auto record = std::make_shared<VoveBaseResult>();
    // Only what arrived: the bytes up to the answer's end.
    if (from < answer.size()) answer.bytes(from, std::min(most, answer.size() - from), record->mData);
    packet.addResult(std::move(record));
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
