#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/api_ids.h"
#include "engine/base_task.h"
#include "engine/control_keys.h"
#include "engine/vove_packet.h"
#include "mmi/mmi_task.h"

// Get (0x2C83) and set (0x2C82) of a device setting addressed by its module number, and the
// MMI settings that travel over them.

constexpr uint16_t kGetModuleSettingCmdId = 0x2C83;
constexpr uint16_t kSetModuleSettingCmdId = 0x2C82;

// The shared payload builders. Each stores the payload in the packet, then builds the
// packet's raw frame into out and returns it.
// One-word form: the 16-bit parameter, little-endian.
std::vector<uint8_t>& genOneWordPacket(BaseVovePacket& packet, uint16_t param, std::vector<uint8_t>& out);
// Word-and-byte form: the 16-bit parameter, little-endian, then the value.
std::vector<uint8_t>& genWordAndBytePacket(BaseVovePacket& packet, uint16_t param, uint8_t value,
                                           std::vector<uint8_t>& out);

// How a module's value travels.
enum class ModuleValueForm : uint8_t {
    Byte,      // one byte
    Word,      // u16 (the sidetone level)
    PowerOff,  // set: u16 enable word and u16 time; get: enable word, then the time when enabled
};

// Every get packet of the family: module-checked answer, one record of the module's data.
class ModuleGetSettingCmd : public BaseVovePacket {
public:
    ModuleGetSettingCmd(uint16_t handle, uint16_t module, const char* className, ModuleValueForm form);
    bool respParser(const std::vector<uint8_t>& frame) override;
    std::vector<uint8_t>& genPacket(std::vector<uint8_t>& out);

    const uint16_t mModule;
    const ModuleValueForm mForm;
};

// Every set packet of the family: the answer is module-checked and keeps no record.
class ModuleSetSettingCmd : public BaseVovePacket {
public:
    ModuleSetSettingCmd(uint16_t handle, uint16_t module, const char* className);
    bool respParser(const std::vector<uint8_t>& frame) override;

    const uint16_t mModule;

protected:
    // Builds the payload of form from value (the byte, the level or the power-off time).
    std::vector<uint8_t>& genSetPacket(ModuleValueForm form, int64_t value, std::vector<uint8_t>& out);
};

// One operation of a setting: its API id and handler, its task, the class of its command.
struct ModuleOperation {
    ApiId apiId;
    const char* handler;
    TaskRow task;
    const char* cmd;
};

// A bound of the value a set request carries; beyond it the request is refused with the
// warning and the message. Without a warning there is no bound.
struct ModuleBound {
    int64_t limit;
    const char* warning;
    const char* message;
};
constexpr ModuleBound kNoBound = {0, nullptr, nullptr};

// The MMI settings of the family, in the order of the table below.
enum class ModuleSetting : uint8_t {
    Touch,
    AutoPowerOff,
    AutoPlayPause,
    SidetoneLevel,
    SidetoneState,
    AdvancedPassthrough,
    VoicePrompts,
    GameChatMixRatio,
    GameMicVolume,
};

// A setting: its module, its value's form and its two operations, and the control that serves
// them. The set handler logs the first parameter as input (and the second as secondInput) when
// named and checks the value it takes from it: a byte, the signed 16-bit level of the Word
// form, the interval in minutes of PowerOff. A set whose row says so reports the value it sent.
struct ModuleSettingRow {
    ModuleSetting setting;
    uint16_t module;
    ModuleValueForm form;
    ModuleOperation get;
    ModuleOperation set;
    const char* input;
    const char* secondInput;
    ModuleBound least;
    ModuleBound most;
    ControlKind control = ControlKind::Mmi;
    bool setReportsValue = false;
};

// clang-format off
inline constexpr ModuleSettingRow kModuleSettingRows[] = {
    {ModuleSetting::Touch, 0, ModuleValueForm::Byte,
     {ApiId::GET_TOUCH_STATUS, "DoGetTouchStatus", {"GetTouchStatusTask", 45, kMmiPriorityHigh, 1500},
      "GetTouchStatusCmd"},
     {ApiId::SET_TOUCH_STATUS, "DoSetTouchStatus", {"SetTouchStatusTask", 46, kMmiPriorityLow, 1501},
      "SetTouchStatusCmd"},
     "touch_onoff", nullptr, kNoBound, {1, "onoff must be 0 or 1.", "SetTouchStatus: onoff must be 0 or 1."}},
    // Above 1092 minutes the interval in seconds no longer fits the device's 16-bit field.
    {ModuleSetting::AutoPowerOff, 1, ModuleValueForm::PowerOff,
     {ApiId::GET_AUTO_POWER_OFF_STATUS, "DoGetAutoPowerOffStatus",
      {"GetAutoPowerOffStatusTask", 34, kMmiPriorityHigh, 1504}, "GetAutoPowerOffStatusCmd"},
     {ApiId::SET_AUTO_POWER_OFF_STATUS, "DoSetAutoPowerOffStatus",
      {"SetAutoPowerOffStatusTask", 35, kMmiPriorityLow, 1505}, "SetAutoPowerOffStatusCmd"},
     "auto_power_off_interval", nullptr,
     {0, "interval must be positive.", "SetAutoPowerOffStatus: interval must be positive."},
     {1092, "interval too large.", "SetAutoPowerOffStatus: interval too large."}},
    {ModuleSetting::AutoPlayPause, 2, ModuleValueForm::Byte,
     {ApiId::GET_AUTO_PLAY_PAUSE_STATUS, "DoGetAutoPlayPauseStatus",
      {"GetAutoPlayPauseStatusTask", 32, kMmiPriorityHigh, 1502}, "GetAutoPlayPauseStatusCmd"},
     {ApiId::SET_AUTO_PLAY_PAUSE_STATUS, "DoSetAutoPlayPauseStatus",
      {"SetAutoPlayPauseStatusTask", 33, kMmiPriorityLow, 1503}, "SetAutoPlayPauseStatusCmd"},
     "auto_play_pause_onoff", nullptr, kNoBound,
     {1, "onoff must be 0 or 1.", "SetAutoPlayPauseStatus: onoff must be 0 or 1."}},
    {ModuleSetting::SidetoneLevel, 6, ModuleValueForm::Word,
     {ApiId::GET_SIDETONE_LEVEL, "doGetSidetoneLevel", {"GetSidetoneLevelTask", 69, kMmiPriorityHigh, 1506},
      "GetSidetoneLevelCmd"},
     {ApiId::SET_SIDETONE_LEVEL, "DoSetSidetoneLevel", {"SetSidetoneLevelTask", 70, kMmiPriorityLow, 1506},
      "SetSidetoneLevelCmd"},
     "sidetone_level", nullptr, kNoBound, kNoBound},
    {ModuleSetting::SidetoneState, 7, ModuleValueForm::Byte,
     {ApiId::GET_SIDETONE_STATE, "DoGetSidetoneState", {"GetSidetoneStateTask", 47, kMmiPriorityHigh, 1508},
      "GetSidetoneStateCmd"},
     {ApiId::SET_SIDETONE_STATE, "DoSetSidetoneState", {"SetSidetoneStateTask", 48, kMmiPriorityLow, 1509},
      "SetSidetoneStateCmd"},
     "sidetone_onoff", "sidetone_level", kNoBound, kNoBound},
    {ModuleSetting::AdvancedPassthrough, 8, ModuleValueForm::Byte,
     {ApiId::GET_ADVANCED_PASSTHROUGH_STATUS, "DoGetAdvancedPassthroughStatus",
      {"GetAdvancedPassthroughStatusTask", 56, kMmiPriorityHigh, 7000}, "GetAdvancedPassthroughStatusCmd"},
     {ApiId::SET_ADVANCED_PASSTHROUGH_STATUS, "DoSetAdvancedPassthroughStatus",
      {"SetAdvancedPassthroughStatusTask", 57, kMmiPriorityLow, 7001}, "SetAdvancedPassthroughStatusCmd"},
     "adv_passthru_onoff", nullptr, kNoBound,
     {1, "onoff must be 0 or 1.", "SetAdvancedPassthroughStatus: onoff must be 0 or 1."}},
    {ModuleSetting::VoicePrompts, 9, ModuleValueForm::Byte,
     {ApiId::GET_VOICE_PROMPTS_STATUS, "DoGetVoicePromptsStatus",
      {"GetVoicePromptsStatusTask", 52, kMmiPriorityLow, 1510}, "GetVoicePromptsStatusCmd"},
     {ApiId::SET_VOICE_PROMPTS_STATUS, "DoSetVoicePromptsStatus",
      {"SetVoicePromptsStatusTask", 53, kMmiPriorityLow, 1511}, "SetVoicePromptsStatusCmd"},
     "vp_language", nullptr, kNoBound, kNoBound},
    // The game-audio settings; their commands are named after their steps.
    {ModuleSetting::GameChatMixRatio, 11, ModuleValueForm::Byte,
     {ApiId::UNNAMED_55, "DoGetGameChatMixRatio", {"GetGameChatMixRatioTask", 73, kMmiPriorityHigh, 6002},
      "GET_GAME_CHAT_MIX_RATIO"},
     {ApiId::UNNAMED_56, "DoSetGameChatMixRatio", {"SetGameChatMixRatioTask", 74, kMmiPriorityHigh, 6002},
      "SET_GAME_CHAT_MIX_RATIO"},
     nullptr, nullptr, kNoBound, kNoBound, ControlKind::Dsp, true},
    {ModuleSetting::GameMicVolume, 12, ModuleValueForm::Byte,
     {ApiId::UNNAMED_57, "DoGetGameMicVolume", {"GetGameMicVolumeTask", 75, kMmiPriorityHigh, 6003},
      "GET_GAME_MIC_VOLUME"},
     {ApiId::UNNAMED_58, "DoSetGameMicVolume", {"SetGameMicVolumeTask", 76, kMmiPriorityHigh, 6003},
      "SET_GAME_MIC_VOLUME"},
     nullptr, nullptr, kNoBound, kNoBound, ControlKind::Dsp, true},
};
// clang-format on
constexpr size_t kModuleSettingCount = sizeof kModuleSettingRows / sizeof kModuleSettingRows[0];

constexpr const ModuleSettingRow& moduleSettingRow(ModuleSetting s) {
    return kModuleSettingRows[static_cast<size_t>(s)];
}

constexpr bool moduleRowsInOrder() {
    for (size_t i = 0; i < kModuleSettingCount; ++i)
        if (static_cast<size_t>(kModuleSettingRows[i].setting) != i) return false;
    return true;
}
static_assert(moduleRowsInOrder(), "a row per setting, in the order of ModuleSetting");

// The type in which a set packet takes its value. The power-off time is kept in 64 bits so
// the enable word follows the whole value however large the interval was.
template <ModuleValueForm F>
using ModuleValueType = std::conditional_t<
    F == ModuleValueForm::Byte, uint8_t,
    std::conditional_t<F == ModuleValueForm::Word, uint16_t, int64_t>>;

template <ModuleSetting S>
class GetModuleSettingCmd final : public ModuleGetSettingCmd {
public:
    explicit GetModuleSettingCmd(uint16_t handle)
        : ModuleGetSettingCmd(handle, moduleSettingRow(S).module, moduleSettingRow(S).get.cmd,
                              moduleSettingRow(S).form) {}
};

template <ModuleSetting S>
class SetModuleSettingCmd final : public ModuleSetSettingCmd {
public:
    using Value = ModuleValueType<moduleSettingRow(S).form>;
    SetModuleSettingCmd(uint16_t handle, Value value)
        : ModuleSetSettingCmd(handle, moduleSettingRow(S).module, moduleSettingRow(S).set.cmd), mValue(value) {}
    std::vector<uint8_t>& genPacket(std::vector<uint8_t>& out) {
        return genSetPacket(moduleSettingRow(S).form, static_cast<int64_t>(mValue), out);
    }

    Value mValue;
};

using GetTouchStatusCmd = GetModuleSettingCmd<ModuleSetting::Touch>;
using SetTouchStatusCmd = SetModuleSettingCmd<ModuleSetting::Touch>;
using GetAutoPowerOffStatusCmd = GetModuleSettingCmd<ModuleSetting::AutoPowerOff>;
using SetAutoPowerOffStatusCmd = SetModuleSettingCmd<ModuleSetting::AutoPowerOff>;
using GetAutoPlayPauseStatusCmd = GetModuleSettingCmd<ModuleSetting::AutoPlayPause>;
using SetAutoPlayPauseStatusCmd = SetModuleSettingCmd<ModuleSetting::AutoPlayPause>;
using GetSidetoneLevelCmd = GetModuleSettingCmd<ModuleSetting::SidetoneLevel>;
using SetSidetoneLevelCmd = SetModuleSettingCmd<ModuleSetting::SidetoneLevel>;
using GetSidetoneStateCmd = GetModuleSettingCmd<ModuleSetting::SidetoneState>;
using SetSidetoneStateCmd = SetModuleSettingCmd<ModuleSetting::SidetoneState>;
using GetAdvancedPassthroughStatusCmd = GetModuleSettingCmd<ModuleSetting::AdvancedPassthrough>;
using SetAdvancedPassthroughStatusCmd = SetModuleSettingCmd<ModuleSetting::AdvancedPassthrough>;
using GetVoicePromptsStatusCmd = GetModuleSettingCmd<ModuleSetting::VoicePrompts>;
using SetVoicePromptsStatusCmd = SetModuleSettingCmd<ModuleSetting::VoicePrompts>;
