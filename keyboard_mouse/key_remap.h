// Key remapping of the keyboard/mouse chip: the write of one key's assignment, its read back
// into the host's record, the key count, the keyboard's key-remap id and the deletion of a macro.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dazaru_key_remap.h"
#include "keyboard_mouse/kbm_form.h"

// The value's two bytes, low byte first.
std::vector<uint8_t> toLittleEndianBytes16(uint16_t value);

// The blocks the requests carry the host's records in.
constexpr size_t kMouseKeyReMapSize = sizeof(MouseKeyReMapInfo);
constexpr size_t kKBKeyReMapSize = sizeof(KBKeyReMapInfo);
constexpr size_t kMacroNameBlockSize = 16;

namespace kbm_rows {

// clang-format off
inline constexpr KbmCmdRow kSetKeyReMapCmd = {"Vove9275SetKeyReMap", 0x30C2, 0x5B, false, 5000, 3,
    KbmPayload::IdTypeAndBytes, KbmKeep::Whole, "Vove9275SetKeyReMap() keyid:", "Vove9275SetKeyReMap() keypayload []:",
    nullptr};
inline constexpr KbmCmdRow kGetKeyCountCmd = {"Vove9275GetKeyCount", 0x30C1, 0x5B, false, 1000, 1,
    KbmPayload::None, KbmKeep::Data, nullptr, nullptr, "VOVE_GET_KEYCOUNT respParser="};
inline constexpr KbmCmdRow kGetKeyReMapCmd = {"Vove9275GetKeyReMap", 0x30C3, 0x5B, false, 9000, 3,
    KbmPayload::Byte, KbmKeep::Data, nullptr, "Vove9275GetKeyReMap() genVovePacket:", nullptr};
inline constexpr KbmCmdRow kGetKeyReMapIdCmd = {"VoveKBGetKeyReMapID", 0x30E4, 0x5B, false, 3000, 3,
    KbmPayload::None, KbmKeep::Data, nullptr, nullptr, nullptr};
inline constexpr KbmCmdRow kDeleteMarcoCmd = {"VoveMouseDeleteMarco", 0x30D1, 0x5B, false, 2000, 3,
    KbmPayload::Bytes, KbmKeep::Whole, "VoveMouseDeleteMarco() marco:", nullptr, nullptr};

inline constexpr KbmTaskRow kSetKeyReMapTask = {{"RU9275SetKeyReMapTask", 138, 0, 30009}, 30039, 0x30E2, "()",
    nullptr, KbmDecode::None, KbmKindLine::ByDeviceType, false};
inline constexpr KbmTaskRow kGetKeyCountTask = {{"RU9275GetKeyCountTask", 137, 0, 30008}, 0, 0, "()", "",
    KbmDecode::Byte, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetKeyReMapTask = {{"RU9275GetKeyReMapTask", 139, 0, 30010}, 30040, 0x30E3, "()", "2",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetKeyReMapIdTask = {{"KBGetKeyReMapIDTask", 167, 0, 30041}, 0, 0, "()", "",
    KbmDecode::FirstAndRest, KbmKindLine::Plain, false};
// Middle priority; made without a line.
inline constexpr KbmTaskRow kDeleteMarcoTask = {{"MouseDeleteMarcoTask", 159, 1, 30026}, 0, 0, nullptr, "",
    KbmDecode::None, KbmKindLine::None, false};
// clang-format on

}  // namespace kbm_rows

// Values: the key id and the key type; bytes: the key data.
using Vove9275SetKeyReMap = KbmRowCmd<kbm_rows::kSetKeyReMapCmd>;
using Vove9275GetKeyCount = KbmRowCmd<kbm_rows::kGetKeyCountCmd>;
// Value: the selector byte (the key read).
using Vove9275GetKeyReMap = KbmRowCmd<kbm_rows::kGetKeyReMapCmd>;
using VoveKBGetKeyReMapID = KbmRowCmd<kbm_rows::kGetKeyReMapIdCmd>;
// Bytes: the macro name's characters.
using VoveMouseDeleteMarco = KbmRowCmd<kbm_rows::kDeleteMarcoCmd>;

using RU9275GetKeyCountTask = KbmRowTask<kbm_rows::kGetKeyCountTask, Vove9275GetKeyCount>;
using KBGetKeyReMapIDTask = KbmRowTask<kbm_rows::kGetKeyReMapIdTask, VoveKBGetKeyReMapID>;
using MouseDeleteMarcoTask = KbmRowTask<kbm_rows::kDeleteMarcoTask, VoveMouseDeleteMarco>;

// Its genTaskCmdList line names the device type (both kinds print "UNKNOWN").
class RU9275SetKeyReMapTask final : public KbmTask {
public:
    RU9275SetKeyReMapTask(uint16_t handle, uint8_t keyId, uint8_t keyType, KbmBytes keyData);

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override;
    std::string genLine() const override;
};

// Reads one key's assignment back into a fresh record of the device type's kind, which goes
// to the host in the message field; value 1 counts the macro events read.
class RU9275GetKeyReMapTask final : public KbmTask {
public:
    RU9275GetKeyReMapTask(uint16_t handle, uint8_t selector);
    std::shared_ptr<BaseMessage> getResult() override;

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override;
};
