// The UC feature tasks: one command each (two for the host names), a row each for their
// name, type, result type, route and result.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "custom/custom_tasks.h"
#include "custom/uc_cmds.h"
#include "engine/base_task.h"
#include "engine/common_queries.h"

// Where a task's command goes: the device (route 1 when its connected-device type is not 0,
// else 0, fixed when the task is made), always the device itself (0), or the host's byte
// (the device's until the handler writes it).
enum class UcRoute : uint8_t { Device, Local, Host };

// What a task reports: the default record (type -1), the answer byte as value 1, the kept
// bytes (value 1 their count), or the echoed selector as value 1 and the bytes after it.
enum class UcResult : uint8_t { Default, FirstByte, Bytes, EchoThenBytes };

struct UcTaskRow {
    TaskRow task;
    UcRoute route;
    UcResult result;
};

// The handler's values, each command taking those it has: the value byte (or sub id,
// telemetry id, information type), the 16-bit value and the last byte.
void fillUcCmd(BaseVovePacket& cmd, uint8_t value, uint16_t word, uint8_t last);
void fillUcCmd(ValuePacket& cmd, uint8_t value, uint16_t word, uint8_t last);
void fillUcCmd(SetNotificationActivationPacket& cmd, uint8_t value, uint16_t word, uint8_t last);
void fillUcCmd(SetLoopbackDataPacket& cmd, uint8_t value, uint16_t word, uint8_t last);

// The route type a task of that route starts with.
uint32_t ucRouteType(UcRoute route, uint16_t handle, const std::string& taskName);
// The record of the row's result from the command's record.
std::shared_ptr<BaseMessage> ucResult(const DazaruBaseTask& task, UcResult result, const VoveBaseResult* record);

template <class Cmd, const UcTaskRow& Row>
class UcTask final : public DazaruBaseTask {
public:
    explicit UcTask(uint16_t handle)
        : DazaruBaseTask(handle, Row.task), mRouteType(ucRouteType(Row.route, handle, mName)) {}
    std::shared_ptr<BaseMessage> getResult() override {
        return ucResult(*this, Row.result, Row.result == UcResult::Default ? nullptr : queries::recordOrWarn(*this, mCmd));
    }
    void genTaskCmdList() override {
        mCmd = appendTaskCmd<Cmd>(*this, mRouteType, [this](Cmd& cmd) { fillUcCmd(cmd, mValue, mWord, mLast); });
    }

    uint32_t mRouteType;
    uint8_t mValue = 0;
    uint16_t mWord = 0;
    uint8_t mLast = 0;
    std::shared_ptr<Cmd> mCmd;
};

// clang-format off
inline constexpr UcTaskRow kSetWearDetectionMicOnoffTaskRow = {{"SetWearDetectionMicOnoffTask", 105, 0, -1}, UcRoute::Device, UcResult::Default};
inline constexpr UcTaskRow kGetWearDetectionMicOnoffTaskRow = {{"GetWearDetectionMicOnoffTask", 106, 0, 20008}, UcRoute::Device, UcResult::FirstByte};
inline constexpr UcTaskRow kSetBusyLightStatusTaskRow = {{"SetBusyLightStatusTask", 107, 0, -1}, UcRoute::Device, UcResult::Default};
inline constexpr UcTaskRow kGetBusyLightStatusTaskRow = {{"GetBusyLightStatusTask", 108, 0, 20009}, UcRoute::Device, UcResult::FirstByte};
inline constexpr UcTaskRow kSetUcProfileTaskRow = {{"SetUcProfileTask", 109, 0, -1}, UcRoute::Device, UcResult::Default};
inline constexpr UcTaskRow kGetUcProfileTaskRow = {{"GetUcProfileTask", 110, 0, 20010}, UcRoute::Device, UcResult::FirstByte};
inline constexpr UcTaskRow kGetUcAppStatusTaskRow = {{"GetUcAppStatusTask", 111, 0, 20011}, UcRoute::Device, UcResult::FirstByte};
inline constexpr UcTaskRow kSetNotificationActivationTaskRow = {{"SetNotificationActivationTask", 112, 0, -1}, UcRoute::Device, UcResult::Default};
inline constexpr UcTaskRow kGetNotificationActivationTaskRow = {{"GetNotificationActivationTask", 113, 0, 20012}, UcRoute::Device, UcResult::EchoThenBytes};
inline constexpr UcTaskRow kGetNotificationMapTaskRow = {{"GetNotificationMapTask", 114, 0, 20013}, UcRoute::Host, UcResult::Bytes};
inline constexpr UcTaskRow kGetTelemetryDataTaskRow = {{"GetTelemetryDataTask", 115, 0, 20014}, UcRoute::Device, UcResult::Bytes};
inline constexpr UcTaskRow kSetLoopbackDataTaskRow = {{"SetLoopbackDataTask", 116, 0, -1}, UcRoute::Local, UcResult::Default};
inline constexpr UcTaskRow kSetVoiceGuidanceTaskRow = {{"SetVoiceGuidanceTask", 117, 0, -1}, UcRoute::Device, UcResult::Default};
inline constexpr UcTaskRow kGetVoiceGuidanceTaskRow = {{"GetVoiceGuidanceTask", 118, 0, 20016}, UcRoute::Local, UcResult::FirstByte};
inline constexpr UcTaskRow kSetAinrStatusTaskRow = {{"SetAinrStatusTask", 119, 0, -1}, UcRoute::Local, UcResult::Default};
inline constexpr UcTaskRow kGetDisInformationTaskRow = {{"GetDisInformationTask", 120, 0, 20017}, UcRoute::Local, UcResult::Bytes};
inline constexpr TaskRow kGetMultiHostNameTaskRow = {"GetMultiHostNameTask", 121, 0, 20018};
// clang-format on

using SetWearDetectionMicOnoffTask = UcTask<VoveSetWearDetectionMicOnOff, kSetWearDetectionMicOnoffTaskRow>;
using GetWearDetectionMicOnoffTask = UcTask<VoveGetWearDetectionMicOnOff, kGetWearDetectionMicOnoffTaskRow>;
using SetBusyLightStatusTask = UcTask<VoveSetBusyLightStatus, kSetBusyLightStatusTaskRow>;
using GetBusyLightStatusTask = UcTask<VoveGetBusyLightStatus, kGetBusyLightStatusTaskRow>;
using SetUcProfileTask = UcTask<VoveSetUcProfile, kSetUcProfileTaskRow>;
using GetUcProfileTask = UcTask<VoveGetUcProfile, kGetUcProfileTaskRow>;
using GetUcAppStatusTask = UcTask<VoveGetUcAppStatus, kGetUcAppStatusTaskRow>;
using SetNotificationActivationTask = UcTask<VoveSetNotificationActivation, kSetNotificationActivationTaskRow>;
using GetNotificationActivationTask = UcTask<VoveGetNotificationActivation, kGetNotificationActivationTaskRow>;
using GetNotificationMapTask = UcTask<VoveGetNotificationMap, kGetNotificationMapTaskRow>;
using GetTelemetryDataTask = UcTask<VoveGetTelemetryData, kGetTelemetryDataTaskRow>;
using SetLoopbackDataTask = UcTask<VoveSetLoopbackData, kSetLoopbackDataTaskRow>;
using SetVoiceGuidanceTask = UcTask<VoveSetVoiceGuidance, kSetVoiceGuidanceTaskRow>;
using GetVoiceGuidanceTask = UcTask<VoveGetVoiceGuidance, kGetVoiceGuidanceTaskRow>;
using SetAinrStatusTask = UcTask<VoveSetAinrStatus, kSetAinrStatusTaskRow>;
using GetDisInformationTask = UcTask<VoveGetDisInformation, kGetDisInformationTaskRow>;

// The host names of the LE link, then of the EDR link. The message is the count of host-name
// records in the joined answer bytes, then those bytes (the first 1023 of them); value 1 their
// count + 1.
class GetMultiHostNameTask final : public DazaruBaseTask {
public:
    explicit GetMultiHostNameTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mRouteType;
    std::shared_ptr<VoveGetLEDeviceName> mLeCmd;
    std::shared_ptr<VoveGetEDRDeviceName> mEdrCmd;
};

// Host-name records in bytes: 7 header bytes, a u32 name length, the name. A record with
// fewer than 11 bytes left at its start, or whose name runs past the end, is counted and ends
// the walk.
uint32_t countHostNameRecords(const std::vector<uint8_t>& bytes);
