// The UC feature commands: one row each. Set commands send their value and count only the
// base check; get commands send nothing or one selector byte and keep the data after the status.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/row_cmd.h"

// The gets whose answer echoes their selector (mValue) at byte 7: the notification activation
// (its sub id; bytes 7-9, the sub id and its two value bytes, are the record) and the telemetry
// (its id; the bytes after it are the record).
enum class UcEcho : uint8_t { SubId, TelemetryId };

template <UcEcho E>
class UcEchoPacket : public ValuePacket {
public:
    using ValuePacket::ValuePacket;
    bool keepOwnRecord();
};
template <>
bool UcEchoPacket<UcEcho::SubId>::keepOwnRecord();
template <>
bool UcEchoPacket<UcEcho::TelemetryId>::keepOwnRecord();

using NotificationActivationPacket = UcEchoPacket<UcEcho::SubId>;
using TelemetryPacket = UcEchoPacket<UcEcho::TelemetryId>;

// Payload: sub id, then the activation value little-endian.
class SetNotificationActivationPacket : public BaseVovePacket {
public:
    using BaseVovePacket::BaseVovePacket;
    void genOwnPacket(std::vector<uint8_t>& out);

    uint8_t mSubId = 0;
    uint16_t mActivationValue = 0;
};

// Payload: first byte, the 16-bit value little-endian, last byte.
class SetLoopbackDataPacket : public BaseVovePacket {
public:
    using BaseVovePacket::BaseVovePacket;
    void genOwnPacket(std::vector<uint8_t>& out);

    uint8_t mFirst = 0;
    uint16_t mValue = 0;
    uint8_t mLast = 0;
};

namespace uc_rows {
constexpr CmdRow row(const char* name, uint16_t id, CmdPayload payload, CmdRecord record) {
    return {name, id, 0x5B, 7, 6, 2000, 3, payload, record, -1, 0, 0};
}
}  // namespace uc_rows

// clang-format off
inline constexpr CmdRow kVoveSetWearDetectionMicOnOffRow = uc_rows::row("VoveSetWearDetectionMicOnOff", 0x0020, CmdPayload::Byte, CmdRecord::None);
inline constexpr CmdRow kVoveGetWearDetectionMicOnOffRow = uc_rows::row("VoveGetWearDetectionMicOnOff", 0x0021, CmdPayload::None, CmdRecord::ByteAt7);
inline constexpr CmdRow kVoveSetBusyLightStatusRow = uc_rows::row("VoveSetBusyLightStatus", 0x0022, CmdPayload::Byte, CmdRecord::None);
inline constexpr CmdRow kVoveGetBusyLightStatusRow = uc_rows::row("VoveGetBusyLightStatus", 0x0023, CmdPayload::None, CmdRecord::ByteAt7);
inline constexpr CmdRow kVoveSetVoiceGuidanceRow = uc_rows::row("VoveSetVoiceGuidance", 0x0024, CmdPayload::Byte, CmdRecord::None);
inline constexpr CmdRow kVoveGetVoiceGuidanceRow = uc_rows::row("VoveGetVoiceGuidance", 0x0025, CmdPayload::None, CmdRecord::ByteAt7);
inline constexpr CmdRow kVoveSetUcProfileRow = uc_rows::row("VoveSetUcProfile", 0x0040, CmdPayload::Byte, CmdRecord::None);
inline constexpr CmdRow kVoveGetUcProfileRow = uc_rows::row("VoveGetUcProfile", 0x0041, CmdPayload::None, CmdRecord::ByteAt7);
inline constexpr CmdRow kVoveGetUcAppStatusRow = uc_rows::row("VoveGetUcAppStatus", 0x0042, CmdPayload::None, CmdRecord::ByteAt7);
inline constexpr CmdRow kVoveSetNotificationActivationRow = uc_rows::row("VoveSetNotificationActivation", 0x0060, CmdPayload::Own, CmdRecord::None);
inline constexpr CmdRow kVoveGetNotificationActivationRow = uc_rows::row("VoveGetNotificationActivation", 0x0061, CmdPayload::Byte, CmdRecord::Own);
inline constexpr CmdRow kVoveGetNotificationMapRow = uc_rows::row("VoveGetNotificationMap", 0x0062, CmdPayload::None, CmdRecord::From7);
inline constexpr CmdRow kVoveGetDisInformationRow = uc_rows::row("VoveGetDisInformation", 0x0063, CmdPayload::Byte, CmdRecord::From7);
inline constexpr CmdRow kVoveGetTelemetryDataRow = uc_rows::row("VoveGetTelemetryData", 0x0070, CmdPayload::Byte, CmdRecord::Own);
inline constexpr CmdRow kVoveSetLoopbackDataRow = uc_rows::row("VoveSetLoopbackData", 0x0080, CmdPayload::Own, CmdRecord::None);
inline constexpr CmdRow kVoveGetLEDeviceNameRow = uc_rows::row("VoveGetLEDeviceName", 0x0CC5, CmdPayload::None, CmdRecord::From7);
inline constexpr CmdRow kVoveGetEDRDeviceNameRow = uc_rows::row("VoveGetEDRDeviceName", 0x0CC6, CmdPayload::None, CmdRecord::From7);
inline constexpr CmdRow kVoveSetAinrStatusRow = uc_rows::row("VoveSetAinrStatus", 0x0E0D, CmdPayload::Byte, CmdRecord::None);
// clang-format on

using VoveSetWearDetectionMicOnOff = RowCmd<ValuePacket, kVoveSetWearDetectionMicOnOffRow>;
using VoveGetWearDetectionMicOnOff = RowCmd<BaseVovePacket, kVoveGetWearDetectionMicOnOffRow>;
using VoveSetBusyLightStatus = RowCmd<ValuePacket, kVoveSetBusyLightStatusRow>;
using VoveGetBusyLightStatus = RowCmd<BaseVovePacket, kVoveGetBusyLightStatusRow>;
using VoveSetVoiceGuidance = RowCmd<ValuePacket, kVoveSetVoiceGuidanceRow>;
using VoveGetVoiceGuidance = RowCmd<BaseVovePacket, kVoveGetVoiceGuidanceRow>;
using VoveSetUcProfile = RowCmd<ValuePacket, kVoveSetUcProfileRow>;
using VoveGetUcProfile = RowCmd<BaseVovePacket, kVoveGetUcProfileRow>;
using VoveGetUcAppStatus = RowCmd<BaseVovePacket, kVoveGetUcAppStatusRow>;
using VoveSetNotificationActivation = RowCmd<SetNotificationActivationPacket, kVoveSetNotificationActivationRow>;
using VoveGetNotificationActivation = RowCmd<NotificationActivationPacket, kVoveGetNotificationActivationRow>;
using VoveGetNotificationMap = RowCmd<BaseVovePacket, kVoveGetNotificationMapRow>;
using VoveGetDisInformation = RowCmd<ValuePacket, kVoveGetDisInformationRow>;
using VoveGetTelemetryData = RowCmd<TelemetryPacket, kVoveGetTelemetryDataRow>;
using VoveSetLoopbackData = RowCmd<SetLoopbackDataPacket, kVoveSetLoopbackDataRow>;
using VoveGetLEDeviceName = RowCmd<BaseVovePacket, kVoveGetLEDeviceNameRow>;
using VoveGetEDRDeviceName = RowCmd<BaseVovePacket, kVoveGetEDRDeviceNameRow>;
using VoveSetAinrStatus = RowCmd<ValuePacket, kVoveSetAinrStatusRow>;
