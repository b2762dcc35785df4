#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/vove_packet.h"

// Get (0x2C83) and set (0x2C82) of a device setting addressed by its module number.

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

// The u16 at offset (little-endian) of an answer; the caller checks the bytes are there.
inline uint16_t answerWordAt(const std::vector<uint8_t>& answer, size_t offset) {
    return static_cast<uint16_t>(answer[offset] | answer[offset + 1] << 8);
}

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

// The MMI settings of the family, in the order of the table below.
enum class ModuleSetting : uint8_t {
    Touch,
    AutoPowerOff,
    AutoPlayPause,
    SidetoneLevel,
    SidetoneState,
    AdvancedPassthrough,
    VoicePrompts,
};

struct ModuleSettingRow {
    ModuleSetting setting;
    uint16_t module;
    ModuleValueForm form;
    const char* getCmdName;
    const char* setCmdName;
};

inline constexpr ModuleSettingRow kModuleSettingRows[] = {
    {ModuleSetting::Touch, 0, ModuleValueForm::Byte, "GetTouchStatusCmd", "SetTouchStatusCmd"},
    {ModuleSetting::AutoPowerOff, 1, ModuleValueForm::PowerOff, "GetAutoPowerOffStatusCmd", "SetAutoPowerOffStatusCmd"},
    {ModuleSetting::AutoPlayPause, 2, ModuleValueForm::Byte, "GetAutoPlayPauseStatusCmd", "SetAutoPlayPauseStatusCmd"},
    {ModuleSetting::SidetoneLevel, 6, ModuleValueForm::Word, "GetSidetoneLevelCmd", "SetSidetoneLevelCmd"},
    {ModuleSetting::SidetoneState, 7, ModuleValueForm::Byte, "GetSidetoneStateCmd", "SetSidetoneStateCmd"},
    {ModuleSetting::AdvancedPassthrough, 8, ModuleValueForm::Byte, "GetAdvancedPassthroughStatusCmd",
     "SetAdvancedPassthroughStatusCmd"},
    {ModuleSetting::VoicePrompts, 9, ModuleValueForm::Byte, "GetVoicePromptsStatusCmd", "SetVoicePromptsStatusCmd"},
};

constexpr const ModuleSettingRow& moduleSettingRow(ModuleSetting s) {
    return kModuleSettingRows[static_cast<size_t>(s)];
}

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
        : ModuleGetSettingCmd(handle, moduleSettingRow(S).module, moduleSettingRow(S).getCmdName,
                              moduleSettingRow(S).form) {}
};

template <ModuleSetting S>
class SetModuleSettingCmd final : public ModuleSetSettingCmd {
public:
    using Value = ModuleValueType<moduleSettingRow(S).form>;
    SetModuleSettingCmd(uint16_t handle, Value value)
        : ModuleSetSettingCmd(handle, moduleSettingRow(S).module, moduleSettingRow(S).setCmdName), mValue(value) {}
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
