#pragma once
// The EQ read: the audio path (which NV key holds the group list), the subset list with the
// running group, then the UI data of each custom group. The last two report, one of them: the
// UI task is filed under the PEQ_UI skip stage and dropped when there is no custom group.
#include <cstdint>
#include <memory>

#include "audio/peq_packets.h"
#include "engine/base_task.h"

// The skip stage the UI task is filed under.
constexpr int32_t kPeqUiSkipStage = 9;

// clang-format off
inline constexpr TaskRow kGetAudioPathTaskRow = {"GetAudioPathTask", 23, 0, -1};
inline constexpr TaskRow kGetEqSettingsTaskRow = {"GetEqSettingsTask", 23, 0, 3001};
inline constexpr TaskRow kGetEqUiSettingsTaskRow = {"GetEqUiSettingsTask", 24, 0, 3001};
// clang-format on
// Result types of the read: all settings, or the running one.
constexpr int32_t kAllEqSettingsResult = 3001;
constexpr int32_t kRunningEqSettingResult = 3002;

// Starts every read from PeqData::init and stores the key of the group list of the path the
// device is on: its entry of the audio-path record, or the base record's key when there is none.
class GetAudioPathTask final : public DazaruBaseTask {
public:
    explicit GetAudioPathTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    // The audio-group base record's key, by the handle's KVFS version.
    const uint16_t mNvKey;
    std::shared_ptr<ReadAudioPathCmd> mCmd;
};

// Reads the subset list and the running group; records the presets. With a custom group it
// leaves the report to the UI task, else it asks for the UI task to be skipped.
class GetEqSettingsTask final : public DazaruBaseTask {
public:
    // allSettings 1: result 3001 with the number of records; 0: 3002 with the running group.
    explicit GetEqSettingsTask(uint16_t handle, uint8_t allSettings = 1);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const uint8_t mAllSettings;
};

// One UI-data read per custom group, in subset order; their answers store the records.
class GetEqUiSettingsTask final : public DazaruBaseTask {
public:
    explicit GetEqUiSettingsTask(uint16_t handle, uint8_t allSettings = 1);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const uint8_t mAllSettings;
};
