// The setting writes and reads of the keyboard/mouse chip: each a command row, a task row and
// the classes the templates make of them.
#pragma once
#include <cstdint>

#include "keyboard_mouse/kbm_form.h"

namespace kbm_rows {

constexpr uint8_t kResponse = 0x5B;
constexpr uint8_t kIndication = 0x5D;

// clang-format off
// name, id, answer type, no status, time-out, retries, payload, kept, value line, frame line, parser line
inline constexpr KbmCmdRow kGetReportRateCmd = {"Vove9275GetReportRate", 0x3011, kResponse, false, 2000, 3,
    KbmPayload::None, KbmKeep::Data, nullptr, nullptr, nullptr};
// The write's task reads the status itself; the chip confirms it with an indication, or, when
// the request names no target, with a response.
inline constexpr KbmCmdRow kSetReportRateCmd = {"Vove9275SetReportRate", 0x3010, kIndication, true, 3000, 3,
    KbmPayload::Word, KbmKeep::Whole, "Vove9275SetReportRate() rate:", nullptr, "VoveMouseSetReportRate respParser="};
inline constexpr KbmCmdRow kSetReportRateNoTargetCmd = {"Vove9275SetReportRate", 0x3010, kResponse, true, 1000, 5,
    KbmPayload::Word, KbmKeep::Whole, "Vove9275SetReportRate() rate:", nullptr, "VoveMouseSetReportRate respParser="};

// {class, type, priority, record type}, keyboard record type, genTaskCmdList text, decoding, kind line
inline constexpr KbmTaskRow kGetReportRateTask = {{"RU9275GetReportRateTask", 127, 0, 30004}, 0, "5",
    KbmDecode::Word, KbmKindLine::None};
inline constexpr KbmTaskRow kSetReportRateTask = {{"RU9275SetReportRateTask", 126, 0, 30003}, 0, "4",
    KbmDecode::ReportRateStatus, KbmKindLine::None};
// clang-format on

}  // namespace kbm_rows

using Vove9275GetReportRate = KbmRowCmd<kbm_rows::kGetReportRateCmd>;

// Values: the report rate, then the target byte.
class Vove9275SetReportRate final : public KbmCmd {
public:
    Vove9275SetReportRate(uint16_t handle, uint8_t target, uint16_t rate)
        : KbmCmd(handle, target != 0 ? kbm_rows::kSetReportRateCmd : kbm_rows::kSetReportRateNoTargetCmd,
                 {rate, target, 0}) {}
    Vove9275SetReportRate(uint16_t handle, KbmValues values)
        : Vove9275SetReportRate(handle, static_cast<uint8_t>(values[1]), static_cast<uint16_t>(values[0])) {}
};

using RU9275GetReportRateTask = KbmRowTask<kbm_rows::kGetReportRateTask, Vove9275GetReportRate>;
using RU9275SetReportRateTask = KbmRowTask<kbm_rows::kSetReportRateTask, Vove9275SetReportRate>;
