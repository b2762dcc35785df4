#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/vove_packet.h"
#include "mmi/anc_data.h"
#include "mmi/mmi_nv_cmd.h"
#include "mmi/module_query_cmd.h"

// The noise-cancellation commands: the status and passthrough-gain module queries (0x0901),
// the noise-cancellation control (0x0E06) and the NV image at key 0xE1E0.

constexpr uint16_t kAncControlCmdId = 0x0E06;

// Module 5: filter, ANC gain (i16 hundredths) and, in a longer answer, the ANC parameter.
// Module 7: the passthrough gain; a short answer keeps what it has of it.
inline constexpr ModuleQueryRow kGetAncStatusCmdRow = {"GetAncStatusCmd", 5, 12, 4};
inline constexpr ModuleQueryRow kGetPassThruGainCmdRow = {"GetPassThruGainCmd", 7, 9, 2};
using GetAncStatusCmd = ModuleQueryCmd<kGetAncStatusCmdRow>;
using GetPassThruGainCmd = ModuleQueryCmd<kGetPassThruGainCmdRow>;

// What an ANC control carries after 00 and its sub-command.
enum class AncControlArgs : uint8_t { None, FilterAndParam, Gain };

struct AncControlRow {
    const char* name;  // the class name; the command is named name(handle)
    uint8_t subCommand;
    uint32_t minRespLength;
    AncControlArgs args;
    size_t kept;  // answer bytes kept from 9, those present; 0: no record
};

// Every control of the family: the answer must echo the sub-command at 7 ("check ANC id fail!").
class AncControlPacket : public BaseVovePacket {
public:
    AncControlPacket(uint16_t handle, const AncControlRow& row, std::vector<uint8_t> args);
    void genPacket(std::vector<uint8_t>& out);
    bool respParser(const std::vector<uint8_t>& frame) override;

    const uint8_t mSubCommand;
    const std::vector<uint8_t> mArgs;  // the filter and parameter, or the gain, as sent
    const size_t mKept;
};

template <const AncControlRow& Row>
class AncControlCmd final : public AncControlPacket {
public:
    explicit AncControlCmd(uint16_t handle) : AncControlPacket(handle, Row, {}) {
        static_assert(Row.args == AncControlArgs::None, "takes no arguments");
    }
    AncControlCmd(uint16_t handle, uint8_t filter, uint8_t param) : AncControlPacket(handle, Row, {filter, param}) {
        static_assert(Row.args == AncControlArgs::FilterAndParam, "takes the filter and the parameter");
    }
    // The gain in hundredths, as ancSentGain gives it.
    AncControlCmd(uint16_t handle, uint16_t gain)
        : AncControlPacket(handle, Row, {static_cast<uint8_t>(gain & 0xFF), static_cast<uint8_t>(gain >> 8)}) {
        static_assert(Row.args == AncControlArgs::Gain, "takes the gain");
    }
};

// clang-format off
inline constexpr AncControlRow kSetAncOffCmdRow = {"SetAncOffCmd", 11, 8, AncControlArgs::None, 0};
inline constexpr AncControlRow kSetAncOnCmdRow = {"SetAncOnCmd", 10, 8, AncControlArgs::FilterAndParam, 0};
inline constexpr AncControlRow kSetAncPassThruGainCmdRow = {"SetAncPassThruGainCmd", 15, 10, AncControlArgs::Gain, 2};
// clang-format on

using SetAncOffCmd = AncControlCmd<kSetAncOffCmdRow>;
using SetAncOnCmd = AncControlCmd<kSetAncOnCmdRow>;
using SetAncPassThruGainCmd = AncControlCmd<kSetAncPassThruGainCmdRow>;

// The image read: the status byte is not checked; a length of 0 keeps no data.
inline constexpr MmiNvReadRow kReadAncNvCmdRow = {"ReadAncNvCmd", kAncNvKey, kAncNvKey, 11, false, false,
                                                  NvRecordForm::Data};
using ReadAncNvCmd = MmiNvRead<kReadAncNvCmdRow>;

// The image written: the 12 bytes of the handle's AncData when the frame is built.
std::vector<uint8_t> ancNvImageOf(const NvWriteCmd& cmd);
inline constexpr NvWriteRow kSaveAncNvCmdRow = {"SaveAncNvCmd", fixedNvKey<kAncNvKey>, ancNvImageOf, true};
using SaveAncNvCmd = NvWriteRowCmd<kSaveAncNvCmdRow>;

// The reclaim argument of the image's save.
constexpr uint32_t kAncReclaimArgument = 6;
