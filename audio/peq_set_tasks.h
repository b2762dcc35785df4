#pragma once
// Changing the device's EQ: selecting a stored group, sending fresh coefficients to the running
// audio, and saving a custom EQ into NV (on an earbud pair to the partner first, then the
// agent) before selecting it.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/eq_records.h"
#include "audio/peq_packets.h"
#include "engine/base_task.h"

// clang-format off
inline constexpr TaskRow kSetPeqGroupIndexTaskRow = {"SetPeqGroupIndexTask", 25, 0, 3003};
inline constexpr TaskRow kRealtimeUpdatePeqTaskRow = {"RealtimeUpdatePeqTask", 26, 0, 3004};
inline constexpr TaskRow kSavePeqDataTaskRow = {"SavePeqDataTask", 25, 0, 3005};
// clang-format on

// Selects the group of that sequence number; value 1 is its category, -1 when the subset list
// has no such group.
class SetPeqGroupIndexTask final : public DazaruBaseTask {
public:
    SetPeqGroupIndexTask(uint16_t handle, int32_t groupIndex);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const int32_t mGroupIndex;
};

// Sends the coefficient bytes to the running audio; nothing is stored.
class RealtimeUpdatePeqTask final : public DazaruBaseTask {
public:
    RealtimeUpdatePeqTask(uint16_t handle, std::vector<uint8_t> coefBytes);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const std::vector<uint8_t> mCoefBytes;
};

// Where a save's copies go: the device itself, or the partner earbud and then the agent.
enum class PeqCopyMode : int32_t { DeviceOnly = 0, PartnerThenAgent = 2 };

struct PeqSave {
    int32_t categoryId = 0;
    PeqUiData ui;
    PeqUiExtRecord ext;
    std::vector<uint8_t> coefBytes;
    PeqCopyMode copyMode = PeqCopyMode::DeviceOnly;
    int32_t seqNum = 0;  // the sequence number the saved group gets
};

// Stages the save's keys and records in PeqData, writes them in four phases (UI data,
// extended UI data, coefficients, subset list with the host audio status), each opened by a
// reclaim, then selects the saved group. Once every answer is in, PeqData holds the saved
// record and its subset entry.
class SavePeqDataTask final : public DazaruBaseTask {
public:
    SavePeqDataTask(uint16_t handle, PeqSave save);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    // The PEQ NV key base of the handle's KVFS version.
    const uint16_t mPeqNvKeyBase;
    PeqSave mSave;

private:
    void appendPhases(uint32_t route);
};
