// The write half of the chip update: the image check, the erase plan of the target area, its
// 256-byte writes with their CRC-8, and the programming with its echo check and the recovery of
// a block the chip reports with a CRC failure.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/image_blocks.h"
#include "keyboard_mouse/kbm_form.h"

namespace kbm_rows {

// clang-format off
inline constexpr KbmCmdRow kErasePartitionCmd = {"Vove9275ErasePartition", 0x3001, 0x5B, false, 9000, 3,
    KbmPayload::TwoWords, KbmKeep::None, nullptr, nullptr, nullptr};
// Its own parser reads the status: a CRC failure (2) is an answer, and the echo must be its address.
inline constexpr KbmCmdRow kWritePartitionCmd = {"Vove9275WritePartition", 0x3002, 0x5B, true, 3000, 3,
    KbmPayload::ByteWordBytes, KbmKeep::None, nullptr, nullptr, nullptr};

inline constexpr KbmTaskRow kEraseTask = {{"RU9275EraseTask", 131, 0, -1}, 0, 0, "()", nullptr,
    KbmDecode::Quiet, KbmKindLine::None, false};
inline constexpr KbmTaskRow kProgramTask = {{"RU9275ProgramTask", 132, 0, -1}, 0, 0, "()", nullptr,
    KbmDecode::Quiet, KbmKindLine::None, false};
// clang-format on

}  // namespace kbm_rows

// Values: the address and the length (0x10000, 0x8000 or 0x1000); named ERASE_<address>(handle).
class Vove9275ErasePartition final : public KbmCmd {
public:
    Vove9275ErasePartition(uint16_t handle, uint32_t address, uint32_t length);
    uint32_t address() const { return mValues[0]; }
};

// One 256-byte block: its CRC-8, its address, its bytes; named WRITE_<address>(handle).
class Vove9275WritePartition final : public KbmCmd {
public:
    Vove9275WritePartition(uint16_t handle, const PageData& page);
    uint32_t address() const { return mValues[1]; }

protected:
    bool keep() override;
};

// A step of the planning or the programming that stops the update: the text for the host.
using ChipWriteFailure = std::function<void(const std::string& text)>;

// Checks the image against the chip and, when it becomes current, plans the write of the target
// area: its erases (this task's commands), its writes (left in the chip-update record for the
// program task) and the checksum task's values.
class RU9275EraseTask final : public KbmTask {
public:
    explicit RU9275EraseTask(uint16_t handle);
    // False with the reason in message (left as it was when the file does not open).
    bool checkBinFile(std::string& message);
    void genTaskCmdList() override;

    bool generateProgramCommandOne(const uint8_t* block, size_t length, uint32_t address);
    void generateProgramCommands(const std::vector<uint8_t>& image, uint32_t start);
    void patchCrc32(std::vector<uint8_t>& image, uint32_t& checksum);

    ChipWriteFailure mOnFailure;

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override { return nullptr; }

private:
    void fail(const std::string& text);
    std::vector<std::shared_ptr<BaseVovePacket>> mProgramCommands;
};

// Sends the planned writes; a CRC failure of a block erases its 4 KB sector again and writes
// every block from there on, at most kMaxRecoveries times a run.
class RU9275ProgramTask final : public KbmTask {
public:
    static constexpr int kMaxRecoveries = 3;

    explicit RU9275ProgramTask(uint16_t handle);
    void genTaskCmdList() override;
    void setResults(const std::string& key, const std::vector<std::shared_ptr<VoveBaseResult>>& records) override;
    bool takeReplacedCmdList(std::vector<std::shared_ptr<BaseVovePacket>>& out) override;

    ChipWriteFailure mOnFailure;
    int mRecoveries = 0;

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override { return nullptr; }

private:
    bool mReplaced = false;
};
