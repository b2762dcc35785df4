#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/common_queries.h"
#include "engine/vove_packet.h"

// The reads behind the device-information query: four NV reads (kNvReadCmdId) and the
// firmware version (0x1C07), which the agent answers for itself and for its partner.

constexpr uint16_t kFwVersionCmdId = 0x1C07;

enum class DeviceInfoNv : uint8_t { DefaultName, UserName, FwInfo, BdAddress };

// What the accepted answer keeps: the NV data, or the six address bytes at 21-26.
enum class NvRecordForm : uint8_t { Data, Address };

struct DeviceInfoNvRow {
    DeviceInfoNv item;
    const char* className;
    uint16_t oldKey;  // the fixed key when both are the same
    uint16_t newKey;
    uint32_t minRespLength;
    NvRecordForm form;
};

inline constexpr DeviceInfoNvRow kDeviceInfoNvRows[] = {
    {DeviceInfoNv::DefaultName, "GetClassicDefaultDeviceNameCmd", 0xF202, 0xF202, 11, NvRecordForm::Data},
    {DeviceInfoNv::UserName, "GetClassicUserDeviceNameCmd", 0xF203, 0xF203, 11, NvRecordForm::Data},
    {DeviceInfoNv::FwInfo, "GetFwInfoCmd", 0xF500, 0x1003, 51, NvRecordForm::Data},
    {DeviceInfoNv::BdAddress, "GetBdAddressCmd", 0xF2B0, 0x183D, 27, NvRecordForm::Address},
};

constexpr const DeviceInfoNvRow& deviceInfoNvRow(DeviceInfoNv item) {
    return kDeviceInfoNvRows[static_cast<size_t>(item)];
}

// Every NV read of the family. The key is chosen when the command is made.
class DeviceInfoNvReadCmd : public NvReadPacket {
public:
    DeviceInfoNvReadCmd(uint16_t handle, const DeviceInfoNvRow& row);
    // Key, then the read length 1000, both little-endian.
    void genPacket(std::vector<uint8_t>& out) { genReadNvPacket(out); }
    // Base check, echoed key, stated length within the bytes present; a length of 0 is
    // accepted without a record.
    bool respParser(const std::vector<uint8_t>& frame) override;

    const NvRecordForm mForm;
};

template <DeviceInfoNv N>
class DeviceInfoNvCmd final : public DeviceInfoNvReadCmd {
public:
    explicit DeviceInfoNvCmd(uint16_t handle) : DeviceInfoNvReadCmd(handle, deviceInfoNvRow(N)) {}
};

using GetClassicDefaultDeviceNameCmd = DeviceInfoNvCmd<DeviceInfoNv::DefaultName>;
using GetClassicUserDeviceNameCmd = DeviceInfoNvCmd<DeviceInfoNv::UserName>;
using GetFwInfoCmd = DeviceInfoNvCmd<DeviceInfoNv::FwInfo>;
using GetBdAddressCmd = DeviceInfoNvCmd<DeviceInfoNv::BdAddress>;

// Stores payload {byte} in the packet and builds its raw frame into out.
void genOneBytePacket(BaseVovePacket& packet, uint8_t byte, std::vector<uint8_t>& out);

// A query that names the side it asks about (0 agent, 1 partner) in its one-byte payload and
// is answered by an indication echoing that role at offset 7.
class RoleQueryCmd : public BaseVovePacket {
public:
    RoleQueryCmd(uint16_t handle, uint8_t role, uint16_t cmdId, uint32_t minRespLength, const char* className);
    void genPacket(std::vector<uint8_t>& out) { genOneBytePacket(*this, mRole, out); }

    const uint8_t mRole;

protected:
    // Base check and the role echo ("check role fail!").
    bool checkRoleAnswer(const std::vector<uint8_t>& frame);
};

// Answer: role at 7, text length N at 8, N text bytes from 9 (checked against the bytes present).
class GetFwVersionCmd final : public RoleQueryCmd {
public:
    GetFwVersionCmd(uint16_t handle, uint8_t role);
    bool respParser(const std::vector<uint8_t>& frame) override;
};
