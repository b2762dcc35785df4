#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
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

// The record filed under key, or nullptr; a missing record logs a level-0 warning.
std::shared_ptr<VoveBaseResult> recordOf(const DazaruBaseTask& task, const std::string& key);

// A fresh record of one of the common queries: status 0, value2 0, empty message.
std::shared_ptr<BaseMessage> makeRecord(int32_t type, double value1);

}  // namespace queries

// The packets that read one NV key with command 0x0A0C: they share the request builder and
// the answer check.
class NvReadPacket : public BaseVovePacket {
public:
    explicit NvReadPacket(uint16_t handle);

    // Payload: mNvKey, then the read length 1000, both little-endian; then the frame.
    void genReadNvPacket(std::vector<uint8_t>& out);

    uint16_t mNvKey = 0x1002;

protected:
    // After the base check: the echoed key must be mNvKey, the length n not 0 and the n bytes
    // present; the value becomes the packet's one record.
    bool parseNvAnswer(const std::vector<uint8_t>& frame);
};

// NV read of the device type: key 0xF2B0 for chip codes up to 100, else 0x183D.
class GetDeviceTypeCmd : public NvReadPacket {
public:
    explicit GetDeviceTypeCmd(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
};

// Agent channel (0x0CD4); its answer's byte 7 is the channel.
class GetAgentChannelCmd : public BaseVovePacket {
public:
    explicit GetAgentChannelCmd(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
};

// Earbud role (0x0CC4); its answer's byte 7 is the role, byte 6 is no status.
class VoveGetPmxRole : public BaseVovePacket {
public:
    explicit VoveGetPmxRole(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
};

// Available destinations (0x0D00); its answer from byte 6 on is the list of (type, id) entries.
class GetAvaDstCmd : public BaseFotaVovePacket {
public:
    explicit GetAvaDstCmd(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
};

class GetDeviceTypeTask : public DazaruBaseTask {
public:
    explicit GetDeviceTypeTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

class GetAgentChannelTask : public DazaruBaseTask {
public:
    explicit GetAgentChannelTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

class GetPmxRoleTask : public DazaruBaseTask {
public:
    explicit GetPmxRoleTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    bool mUpdateRole = false;
};

class CheckPartnerExistenceTask : public DazaruBaseTask {
public:
    explicit CheckPartnerExistenceTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    int32_t mRecipient = 0;  // the firmware-update recipient of the handle when the task was made
};
