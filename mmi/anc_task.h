#pragma once
#include <cstdint>
#include <memory>

#include "engine/base_task.h"
#include "mmi/anc_cmd.h"
#include "mmi/anc_data.h"
#include "mmi/mmi_task.h"

// Reading and changing the noise-cancellation setting, and the audio feature capability query.

inline constexpr TaskRow kGetAncSettingsTaskRow = {"GetAncSettingsTask", 30, kMmiPriorityLow, 1003};
inline constexpr TaskRow kSetAncSettingsTaskRow = {"SetAncSettingsTask", 31, kMmiPriorityHigh, 1003};
inline constexpr TaskRow kGetAudioFeatureCapabilityTaskRow = {"GetAudioFeatureCapabilityTask", 77, kMmiPriorityHigh,
                                                              9000};

// The agent's status, passthrough gain and stored image; once all three are answered they
// replace the settings part of the handle's AncData. No values.
class GetAncSettingsTask final : public DazaruBaseTask {
public:
    explicit GetAncSettingsTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetAncStatusCmd> mStatusCmd;
    std::shared_ptr<GetPassThruGainCmd> mPassThruCmd;
    std::shared_ptr<ReadAncNvCmd> mNvCmd;
};

// The settings the device reported: filter, gains and parameter, and the image read.
AncSettings ancSettingsFromAnswers(const VoveBaseResult* status, const VoveBaseResult* passThru,
                                   const VoveBaseResult* image);

// Stores the request in the handle's AncData before anything is sent, then switches off, or
// on with the mode's filter and gain; a save writes the record's image to the agent and, when
// it exists, the partner. No values.
class SetAncSettingsTask final : public DazaruBaseTask {
public:
    SetAncSettingsTask(uint16_t handle, const AncSettings& settings, bool save);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
    // The record takes the mode, its filter and its gain; the other settings stay. The filter.
    int32_t updateAncData(uint32_t mode);

    const AncSettings mSettings;
    const bool mSave;
    int32_t mFilterId = -1;
};

// 0x0E30: answer data from byte 8 (none in a 7- or 8-byte answer).
class GetAudioFeatureCapabilityCmd final : public BaseVovePacket {
public:
    explicit GetAudioFeatureCapabilityCmd(uint16_t handle);
    void genPacket(std::vector<uint8_t>& out);
    bool respParser(const std::vector<uint8_t>& frame) override;
};

// The first eight data bytes become the capability part of the handle's AncData. No values.
class GetAudioFeatureCapabilityTask final : public DazaruBaseTask {
public:
    explicit GetAudioFeatureCapabilityTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetAudioFeatureCapabilityCmd> mCmd;
};
