// The chip's firmware status (0x3000) read into its chip-update record, and the tasks built on
// it: the status read, the version of the running image, the update-information query that
// opens an update, and the readiness query of the CIS-to-BLE wait.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "keyboard_mouse/kbm_form.h"

namespace kbm_rows {

// clang-format off
inline constexpr KbmCmdRow kGetStatusCmd = {"Vove9275GetStatus", 0x3000, 0x5B, false, 2000, 3,
    KbmPayload::None, KbmKeep::Whole, "Vove9275GetStatus()", nullptr, nullptr};
inline constexpr KbmCmdRow kFotaQueryReadyCmd = {"Vove9275FotaQueryReady", 0x1C1D, 0x5B, false, 1000, 0,
    KbmPayload::None, KbmKeep::Status, nullptr, nullptr, nullptr};

inline constexpr KbmTaskRow kGetStatusTask = {{"RU9275GetStatusTask", 125, 0, 1}, 0, 0, "()11", "22",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kGetVersionTask = {{"RU9275GetVersionTask", 124, 0, 30025}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kQueryFotaInfoTask = {{"RU9275QueryFotaInfoTask", 130, 0, -1}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
inline constexpr KbmTaskRow kFotaQueryReadyTask = {{"RU9275FotaQueryReadyTask", 160, 0, -1}, 0, 0, "()", "",
    KbmDecode::None, KbmKindLine::None, false};
// clang-format on

}  // namespace kbm_rows

// The whole answer of at least 122 bytes goes into the handle's chip-update record; a shorter
// one is refused and changes nothing.
class Vove9275GetStatus final : public KbmCmd {
public:
    explicit Vove9275GetStatus(uint16_t handle, KbmValues = {}, KbmBytes = {});

protected:
    bool keep() override;
};

// Keeps the status byte.
using Vove9275FotaQueryReady = KbmRowCmd<kbm_rows::kFotaQueryReadyCmd>;

// Record type 1; its handler leaves its report flag clear.
class RU9275GetStatusTask final : public KbmTask {
public:
    explicit RU9275GetStatusTask(uint16_t handle);

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override;
    void decode(BaseMessage& record, const std::vector<uint8_t>& data) override;
};

// "version,category" of the running area as the status answer left them: a bootloader chip's
// area 1, else area 2 when it runs, else area 1.
class RU9275GetVersionTask final : public KbmTask {
public:
    explicit RU9275GetVersionTask(uint16_t handle);
    void genTaskCmdList() override;

    // Not 0 for a reconnection probe: its query goes out once and waits this long, as the next
    // probe takes the place of a resend.
    uint32_t mProbeWaitMs = 0;

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override;
    void decode(BaseMessage& record, const std::vector<uint8_t>& data) override;
};

// The status read that opens a chip update ("GetStatus(handle)"); with mSendFotaStart also the
// update-start command ("START_FOTA(handle)"), which makes the device change its link.
class RU9275QueryFotaInfoTask final : public KbmTask {
public:
    explicit RU9275QueryFotaInfoTask(uint16_t handle);
    void genTaskCmdList() override;
    std::shared_ptr<BaseMessage> getResult() override;

    uint8_t mSendFotaStart = 0;

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override;
};

// Named "FotaQueryReadyTask(handle)"; an answer sets the handle's IsCIS2BLEReady.
class RU9275FotaQueryReadyTask final : public KbmTask {
public:
    explicit RU9275FotaQueryReadyTask(uint16_t handle);

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override;
    void decode(BaseMessage& record, const std::vector<uint8_t>& data) override;
};
