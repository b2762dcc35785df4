// The two commands that finish a chip update: the checksum of the written area (0x3003) and the
// switch to it (0x3004), with the values the planning left in the chip-update record.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "keyboard_mouse/kbm_form.h"

namespace kbm_rows {

// clang-format off
inline constexpr KbmCmdRow kWriteBinCheckSumCmd = {"Vove9275WriteBinCheckSum", 0x3003, 0x5B, false, 9000, 3,
    KbmPayload::ByteAndTwoWords, KbmKeep::Whole, nullptr, nullptr, "Vove9275WriteBinCheckSum respParser=0x"};
inline constexpr KbmCmdRow kChangeActiveCodeAreaCmd = {"Vove9275ChangeActiveCodeArea", 0x3004, 0x5B, false, 9000, 3,
    KbmPayload::Byte, KbmKeep::None, nullptr, nullptr, "Vove9275ChangeActiveCodeArea respParser=0x"};

inline constexpr KbmTaskRow kWriteBinCheckSumTask = {{"RU9275WriteBinCheckSumTask", 133, 0, 1}, 0, 0, "()", nullptr,
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kChangeActiveCodeAreaTask = {{"RU9275ChangeActiveCodeArea", 134, 0, -1}, 0, 0, "()",
    nullptr, KbmDecode::Quiet, KbmKindLine::None, false};
// clang-format on

}  // namespace kbm_rows

// Values: the target area, the image size, the image checksum.
using Vove9275WriteBinCheckSum = KbmRowCmd<kbm_rows::kWriteBinCheckSumCmd>;
// Value: the target area.
using Vove9275ChangeActiveCodeArea = KbmRowCmd<kbm_rows::kChangeActiveCodeAreaCmd>;

// Both take their values from the handle's chip-update record when they become current.
class RU9275WriteBinCheckSumTask final : public KbmTask {
public:
    explicit RU9275WriteBinCheckSumTask(uint16_t handle);
    void genTaskCmdList() override;

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override { return nullptr; }
};

class RU9275ChangeActiveCodeArea final : public KbmTask {
public:
    explicit RU9275ChangeActiveCodeArea(uint16_t handle);
    void genTaskCmdList() override;

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override { return nullptr; }
};
