// Lighting data stored on the keyboard/mouse chip: the chip's store id (0x30B0), then the file
// in 256-byte blocks with a CRC-8 each, echoed by their offset (0x30B1), closed by the padded
// length and a checksum (0x30B2).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keyboard_mouse/kbm_form.h"

// What one save works with from its start on, so a save started meanwhile cannot change it.
struct RgbSaveJob {
    std::string path;
    uint32_t param = 0;
    std::atomic<int32_t> storeId{-1};
};

// The chip's store holds 40960 bytes, 16 of them its own.
constexpr uint64_t kRgbFileLimit = 40960 - 16;

enum class RgbFileCheck : uint8_t { Fits, OpenFail, TooLarge };

// Opens the file and checks its size against the store; with `bytes`, reads a file that fits.
RgbFileCheck readRgbFile(uint16_t handle, const std::string& path, std::vector<uint8_t>* bytes);
// The failure record's message of a file that does not fit.
std::string rgbFileFailure(RgbFileCheck check, const std::string& path);

// The padded data's checksum: the sum of its little-endian words, the last one left out.
uint32_t rgbChecksum(const std::vector<uint8_t>& padded);

namespace kbm_rows {

// clang-format off
inline constexpr KbmCmdRow kGetRgbStatusInfoCmd = {"Vove9275GetRGBStatusInfo", 0x30B0, 0x5B, true, 2000, 3,
    KbmPayload::None, KbmKeep::None, nullptr, nullptr, "Vove9275GetRGBStatusInfo respParser=0x"};
inline constexpr KbmCmdRow kWriteRgbDataCmd = {"Vove9275WriteRGBData", 0x30B1, 0x5B, true, 3000, 3,
    KbmPayload::Bytes, KbmKeep::None, nullptr, nullptr, "Vove9275WriteRGBData respParser=0x"};
inline constexpr KbmCmdRow kRgbWriteBinCrcCmd = {"Vove9275RGBWriteBinCRC", 0x30B2, 0x5B, false, 2000, 3,
    KbmPayload::Bytes, KbmKeep::None, nullptr, nullptr, "Vove9275RGBWriteBinCRC respParser=0x"};

inline constexpr KbmTaskRow kGetRgbProfileTask = {{"RU9275GetRGBProfileTask", 169, 0, -1}, 0, 0, nullptr, nullptr,
    KbmDecode::Quiet, KbmKindLine::None, false};
inline constexpr KbmTaskRow kRgbSaveTask = {{"RU9275KBMouseRGBSaveTask", 168, 0, -1}, 0, 0, nullptr, nullptr,
    KbmDecode::Quiet, KbmKindLine::None, false};
// clang-format on

}  // namespace kbm_rows

// Takes every answer that passes the frame check: the store id it carries, or -1 for a failed
// or short one, goes to the save and to the handle's chip record.
class Vove9275GetRGBStatusInfo final : public KbmCmd {
public:
    Vove9275GetRGBStatusInfo(uint16_t handle, std::shared_ptr<RgbSaveJob> job);

protected:
    bool keep() override;

private:
    std::shared_ptr<RgbSaveJob> mJob;
};

// One block at its offset in the store: the bytes given, 0xFF to 256 bytes, their CRC-8; named
// WRITE_RGB_<offset>(handle). Taken only with status 0 and its own offset echoed.
class Vove9275WriteRGBData final : public KbmCmd {
public:
    Vove9275WriteRGBData(uint16_t handle, uint32_t offset, uint16_t storeId, const uint8_t* data, size_t length);
    uint32_t offset() const { return mValues[0]; }

protected:
    bool keep() override;
};

// The close of a save: start 0, the store id, the padded length, the checksum, the host's byte.
class Vove9275RGBWriteBinCRC final : public KbmCmd {
public:
    Vove9275RGBWriteBinCRC(uint16_t handle, uint16_t storeId, uint16_t length, uint32_t checksum, uint8_t param);
};

// Asks for the store id; its completion callback checks the file.
class RU9275GetRGBProfileTask final : public KbmTask {
public:
    RU9275GetRGBProfileTask(uint16_t handle, std::shared_ptr<RgbSaveJob> job);
    // Its command keeps its own name.
    void genTaskCmdList() override;

    const std::shared_ptr<RgbSaveJob> mJob;

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override;
};

// Reads the file again and builds every block and the close before the first goes out.
class RU9275KBMouseRGBSaveTask final : public KbmTask {
public:
    RU9275KBMouseRGBSaveTask(uint16_t handle, std::shared_ptr<RgbSaveJob> job);
    void genTaskCmdList() override;

    const std::shared_ptr<RgbSaveJob> mJob;
    // Called, in place of any command, when the file no longer opens or no longer fits: the
    // failure record's message.
    std::function<void(const std::string&)> mOnFailure;

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override { return nullptr; }
};
