#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/row_cmd.h"
#include "engine/vove_packet.h"

class DeviceState;

namespace queries {

// "0x" and the handle's four hex digits, high byte first: the text in packet and task names.
std::string handleText(uint16_t handle);

// The device (or local device) of a handle. A look-up that finds nothing logs a level-0
// warning under tag, so the caller can carry on with defaults.
std::shared_ptr<DeviceState> deviceOf(uint16_t handle, const std::string& tag, const std::string& step);
std::shared_ptr<DeviceState> localDeviceOf(uint16_t handle, const std::string& tag, const std::string& step);

// Recipient of the common queries: 1 when the device is not a plain headset (connected-device
// type not 0), else 0; 0 without a device.
uint32_t queryRecipient(uint16_t handle, const std::string& tag);

// The KVFS version that decides the NV key numbering of a handle: the chip code of the device
// it names, replaced by that of the local device's remote device at (handle & 0xFF00) | id,
// id being the handle's low byte on connection modes 1 and 4, else 0x80. -1 without a device.
// With a tag, a failed device look-up logs a warning under it.
int32_t handleKvfsVersion(uint16_t handle, const std::string& tag = "", const std::string& step = "");

// Up to 100 (the unset -1 included) the older key of a pair, from 101 on the newer.
inline uint16_t nvKeyByKvfs(int32_t kvfsVersion, uint16_t olderKey, uint16_t newerKey) {
    return kvfsVersion >= 101 ? newerKey : olderKey;
}

// The record of the task's command, or nullptr; a missing record (or command) logs a level-0
// warning under the task's name.
const VoveBaseResult* recordOrWarn(const DazaruBaseTask& task, const std::shared_ptr<BaseVovePacket>& cmd);
// The warning of a missing record filed under name; nullptr.
const VoveBaseResult* warnNoRecord(const DazaruBaseTask& task, const std::string& name);
// The record's first byte, or 0 without a record or with an empty one.
uint8_t firstByte(const VoveBaseResult* record);

// Makes the query command for the task's handle, addressed to the device unless it is a plain
// headset (queryRecipient), builds its frame and appends it.
template <class Cmd>
std::shared_ptr<Cmd> appendQuery(DazaruBaseTask& task) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    auto cmd = std::make_shared<Cmd>(handle);
    cmd->mCmdRecipient = queryRecipient(handle, task.mName);
    std::vector<uint8_t> raw;
    cmd->genPacket(raw);
    task.mTaskCmdList.push_back(cmd);
    return cmd;
}

}  // namespace queries

// clang-format off
inline constexpr CmdRow kGetDeviceTypeCmdRow = {"GetDeviceTypeCmd", kNvReadCmdId, 0x5B, 11, 6, 2000, 3,
                                                CmdPayload::NvRead, CmdRecord::NvValue, -1, 0xF2B0, 0x183D};
inline constexpr CmdRow kGetAgentChannelCmdRow = {"GetAgentChannelCmd", 0x0CD4, 0x5B, 8, 6, 2000, 3,
                                                  CmdPayload::None, CmdRecord::ByteAt7, -1, 0, 0};
inline constexpr CmdRow kVoveGetPmxRoleRow = {"VoveGetPmxRole", 0x0CC4, 0x5B, 6, kNoStatusByte, 2000, 3,
                                              CmdPayload::None, CmdRecord::ByteAt7, -1, 0, 0};
inline constexpr CmdRow kGetAvaDstCmdRow = {"GetAvaDstCmd", 0x0D00, 0x5B, 6, kNoStatusByte, 9000, 3,
                                            CmdPayload::None, CmdRecord::From6, -1, 0, 0};

inline constexpr TaskRow kGetDeviceTypeTaskRow = {"GetDeviceTypeTask", 19, 0, 9002};
inline constexpr TaskRow kGetAgentChannelTaskRow = {"GetAgentChannelTask", 21, 0, 9003};
inline constexpr TaskRow kGetPmxRoleTaskRow = {"GetPmxRoleTask", 22, 0, 9005};
inline constexpr TaskRow kCheckPartnerExistenceTaskRow = {"CheckPartnerExistenceTask", 20, 0, 1009};
// clang-format on

// NV read of the device type: key 0xF2B0 for chip codes up to 100, else 0x183D.
using GetDeviceTypeCmd = RowCmd<NvReadPacket, kGetDeviceTypeCmdRow>;
// Agent channel (0x0CD4); its answer's byte 7 is the channel.
using GetAgentChannelCmd = RowCmd<BaseVovePacket, kGetAgentChannelCmdRow>;
// Earbud role (0x0CC4); its answer's byte 7 is the role, byte 6 is no status.
using VoveGetPmxRole = RowCmd<BaseVovePacket, kVoveGetPmxRoleRow>;
// Available destinations (0x0D00); its answer from byte 6 on is the list of (type, id) entries.
using GetAvaDstCmd = RowCmd<BaseFotaVovePacket, kGetAvaDstCmdRow>;

namespace queries {
// The destinations query of the earbud-pair state, named "GET_TWS_CONNECT_STATUS(<handle>)" after
// it, with its frame built.
std::shared_ptr<GetAvaDstCmd> destinationQuery(uint16_t handle, uint32_t recipient);
}  // namespace queries

class GetDeviceTypeTask : public DazaruBaseTask {
public:
    explicit GetDeviceTypeTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetDeviceTypeCmd> mCmd;
};

class GetAgentChannelTask : public DazaruBaseTask {
public:
    explicit GetAgentChannelTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetAgentChannelCmd> mCmd;
};

class GetPmxRoleTask : public DazaruBaseTask {
public:
    explicit GetPmxRoleTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    bool mUpdateRole = false;
    std::shared_ptr<VoveGetPmxRole> mCmd;
};

class CheckPartnerExistenceTask : public DazaruBaseTask {
public:
    explicit CheckPartnerExistenceTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    int32_t mRecipient = 0;  // the firmware-update recipient of the handle when the task was made
    std::shared_ptr<GetAvaDstCmd> mCmd;
};
