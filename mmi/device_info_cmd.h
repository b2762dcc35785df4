#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/common_queries.h"
#include "engine/vove_packet.h"
#include "mmi/mmi_nv_cmd.h"

// The reads behind the device-information query: four NV reads (kNvReadCmdId) and the
// firmware version (0x1C07), which the agent answers for itself and for its partner.

constexpr uint16_t kFwVersionCmdId = 0x1C07;

enum class DeviceInfoNv : uint8_t { DefaultName, UserName, FwInfo, BdAddress };

// clang-format off
inline constexpr MmiNvReadRow kGetClassicDefaultDeviceNameCmdRow = {"GetClassicDefaultDeviceNameCmd", 0xF202, 0xF202, 11,
                                                                    true, false, NvRecordForm::Data};
inline constexpr MmiNvReadRow kGetClassicUserDeviceNameCmdRow = {"GetClassicUserDeviceNameCmd", 0xF203, 0xF203, 11,
                                                                 true, false, NvRecordForm::Data};
inline constexpr MmiNvReadRow kGetFwInfoCmdRow = {"GetFwInfoCmd", 0xF500, 0x1003, 51, true, false, NvRecordForm::Data};
inline constexpr MmiNvReadRow kGetBdAddressCmdRow = {"GetBdAddressCmd", 0xF2B0, 0x183D, 27, true, false,
                                                     NvRecordForm::Address};
// clang-format on

// In the order of DeviceInfoNv.
inline constexpr const MmiNvReadRow* kDeviceInfoNvRows[] = {&kGetClassicDefaultDeviceNameCmdRow,
                                                            &kGetClassicUserDeviceNameCmdRow, &kGetFwInfoCmdRow,
                                                            &kGetBdAddressCmdRow};

constexpr const MmiNvReadRow& deviceInfoNvRow(DeviceInfoNv item) {
    return *kDeviceInfoNvRows[static_cast<size_t>(item)];
}

using GetClassicDefaultDeviceNameCmd = MmiNvRead<kGetClassicDefaultDeviceNameCmdRow>;
using GetClassicUserDeviceNameCmd = MmiNvRead<kGetClassicUserDeviceNameCmdRow>;
using GetFwInfoCmd = MmiNvRead<kGetFwInfoCmdRow>;
using GetBdAddressCmd = MmiNvRead<kGetBdAddressCmdRow>;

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
