// The single commands of the keyboard/mouse device: the USB MCU's version and IAP mode (always
// to the local device), the chip's test mode and the reconnection of a remote device.
#pragma once
#include "keyboard_mouse/kbm_form.h"

namespace kbm_rows {

// clang-format off
// The version answer has no status byte: its text starts at offset 6.
inline constexpr KbmCmdRow kGetUsbMcuVersionCmd = {"Vove9275GetUsbMcuVersion", 0x301A, 0x5B, true, 2000, 3,
    KbmPayload::None, KbmKeep::Whole, nullptr, nullptr, "Vove9275GetUsbMcuVersion respParser=0x"};
inline constexpr KbmCmdRow kSetUsbMcuIapModeCmd = {"Vove9275SetUsbMcuIapMode", 0x301B, 0x5B, false, 2000, 3,
    KbmPayload::None, KbmKeep::None, nullptr, nullptr, "Vove9275SetUsbMcuIapMode respParser=0x"};
inline constexpr KbmCmdRow kEnterDtmCmd = {"Vove9275EnterDTM", 0x30DB, 0x5B, false, 2000, 3,
    KbmPayload::Byte, KbmKeep::None, nullptr, nullptr, "Vove9275EnterDTM respParser=0x"};
inline constexpr KbmCmdRow kReConnectRemoteDeviceCmd = {"Vove9275ReConnectRemoteDevice", 0x3069, 0x5B, false, 2000,
    3, KbmPayload::None, KbmKeep::None, nullptr, nullptr, "Vove9275ReConnectRemoteDevice respParser=0x"};

inline constexpr KbmTaskRow kGetUsbMcuVersionTask = {{"RU9275GetUsbMcuVersionTask", 162, 0, 30023}, 0, 0, "()",
    nullptr, KbmDecode::McuVersion, KbmKindLine::None, true};
inline constexpr KbmTaskRow kSetUsbMcuIapModeTask = {{"RU9275SetUsbMcuIapModeTask", 161, 0, 30024}, 0, 0, "()",
    nullptr, KbmDecode::Quiet, KbmKindLine::None, true};
inline constexpr KbmTaskRow kEnterDtmTask = {{"RU9275EnterDTMTask", 170, 0, 30045}, 0, 0, "()", nullptr,
    KbmDecode::Quiet, KbmKindLine::None, false};
inline constexpr KbmTaskRow kReConnectRemoteDeviceTask = {{"RU9275ReConnectRemoteDeviceTask", 171, 0, 15002}, 0, 0,
    "()", nullptr, KbmDecode::Quiet, KbmKindLine::None, false};
// clang-format on

}  // namespace kbm_rows

using Vove9275GetUsbMcuVersion = KbmRowCmd<kbm_rows::kGetUsbMcuVersionCmd>;
using Vove9275SetUsbMcuIapMode = KbmRowCmd<kbm_rows::kSetUsbMcuIapModeCmd>;
// Value: the test-mode byte (1).
using Vove9275EnterDTM = KbmRowCmd<kbm_rows::kEnterDtmCmd>;
using Vove9275ReConnectRemoteDevice = KbmRowCmd<kbm_rows::kReConnectRemoteDeviceCmd>;

using RU9275GetUsbMcuVersionTask = KbmRowTask<kbm_rows::kGetUsbMcuVersionTask, Vove9275GetUsbMcuVersion>;
using RU9275SetUsbMcuIapModeTask = KbmRowTask<kbm_rows::kSetUsbMcuIapModeTask, Vove9275SetUsbMcuIapMode>;
using RU9275EnterDTMTask = KbmRowTask<kbm_rows::kEnterDtmTask, Vove9275EnterDTM>;
using RU9275ReConnectRemoteDeviceTask =
    KbmRowTask<kbm_rows::kReConnectRemoteDeviceTask, Vove9275ReConnectRemoteDevice>;

// The test-mode command's payload byte.
constexpr uint32_t kEnterDtmByte = 0x01;
