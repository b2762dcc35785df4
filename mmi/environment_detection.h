#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/vove_packet.h"
#include "mmi/handle_records.h"
#include "mmi/mmi_task.h"

// Environment detection: 0x0E15 reads the information, 0x0E17 reads and switches the
// detection. Every payload starts with the type byte 3, which the answer echoes at 7.

constexpr uint16_t kEdInfoCmdId = 0x0E15;
constexpr uint16_t kEdStatusCmdId = 0x0E17;
constexpr uint8_t kEdTypeByte = 3;
constexpr uint8_t kEdStatusQuery = 2;

struct EdCmdRow {
    const char* name;  // the class name; the command is named name(handle)
    uint16_t cmdId;
    uint32_t minRespLength;
    bool hasSubCommand;   // a second payload byte: the query's 2, or the on/off value
    size_t recordLength;  // bytes kept from 8; 0: no record
};

// Every packet of the family.
class EdPacket : public BaseVovePacket {
public:
    EdPacket(uint16_t handle, const EdCmdRow& row, uint8_t subCommand);
    // The type byte, then the sub-command when the row has one.
    void genPacket(std::vector<uint8_t>& out);
    // Base check, echoed type byte ("check type fail!"), then the row's record.
    bool respParser(const std::vector<uint8_t>& frame) override;

    const uint8_t mTypeByte = kEdTypeByte;
    const bool mHasSubCommand;
    const uint8_t mSubCommand;
    const size_t mRecordLength;
};

template <const EdCmdRow& Row>
class EdCmd final : public EdPacket {
public:
    // The set command takes the on/off value; the status query sends 2.
    explicit EdCmd(uint16_t handle, uint8_t onOff = kEdStatusQuery) : EdPacket(handle, Row, onOff) {}
};

// clang-format off
inline constexpr EdCmdRow kGetEnvironmentDetectionInfoCmdRow = {"GetEnvironmentDetectionInfoCmd", kEdInfoCmdId, 17,
                                                                false, 9};
inline constexpr EdCmdRow kGetEnvironmentDetectionStatusCmdRow = {"GetEnvironmentDetectionStatusCmd", kEdStatusCmdId, 9,
                                                                  true, 1};
inline constexpr EdCmdRow kSetEnvironmentDetectionStatusCmdRow = {"SetEnvironmentDetectionStatusCmd", kEdStatusCmdId, 9,
                                                                  true, 0};
// clang-format on

using GetEnvironmentDetectionInfoCmd = EdCmd<kGetEnvironmentDetectionInfoCmdRow>;
using GetEnvironmentDetectionStatusCmd = EdCmd<kGetEnvironmentDetectionStatusCmdRow>;
using SetEnvironmentDetectionStatusCmd = EdCmd<kSetEnvironmentDetectionStatusCmdRow>;

// The information of a handle's last successful query; all zero until one.
struct EdData {
    uint32_t mEdByte = 0;
    int32_t mChannel0Value = 0;  // the first signed value when the agent is on channel 0
    int32_t mChannel1Value = 0;
    double mEdValue1 = 0.0;  // hundredths read as units
    double mEdValue2 = 0.0;
};

// The records by handle. Tasks replace a record on the receive thread while host threads copy
// it: both go through the store's lock, so a copy is never half of one answer.
class EdDataMap {
public:
    static EdDataMap& getInstance();
    std::shared_ptr<EdData> getEdData(uint32_t handle) { return mRecords.find(handle); }
    void replace(EdData& record, const EdData& values);
    EdData copyOf(const EdData& record) const;

    EdDataMap(const EdDataMap&) = delete;
    EdDataMap& operator=(const EdDataMap&) = delete;

private:
    EdDataMap() = default;
    HandleRecords<EdData> mRecords;
};

// The record an information answer's nine bytes make, the signed values ordered by the
// agent's channel.
EdData edDataFromAnswer(const std::vector<uint8_t>& record, uint8_t agentChannel);

inline constexpr TaskRow kGetEnvironmentDetectionInfoTaskRow = {"GetEnvironmentDetectionInfoTask", 58, kMmiPriorityHigh,
                                                                7002};
inline constexpr TaskRow kGetEnvironmentDetectionStatusTaskRow = {"GetEnvironmentDetectionStatusTask", 59,
                                                                  kMmiPriorityHigh, 7003};
inline constexpr TaskRow kSetEnvironmentDetectionStatusTaskRow = {"SetEnvironmentDetectionStatusTask", 60,
                                                                  kMmiPriorityLow, 7004};

// The status query, then the information; the answer replaces the handle's EdData. No values.
class GetEnvironmentDetectionInfoTask final : public DazaruBaseTask {
public:
    explicit GetEnvironmentDetectionInfoTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetEnvironmentDetectionInfoCmd> mInfoCmd;
};

// Value 1 is the detection state.
using GetEnvironmentDetectionStatusTask =
    AgentCmdTask<kGetEnvironmentDetectionStatusTaskRow, GetEnvironmentDetectionStatusCmd, AgentCmdValue::RecordByte>;
using SetEnvironmentDetectionStatusTask =
    AgentCmdTask<kSetEnvironmentDetectionStatusTaskRow, SetEnvironmentDetectionStatusCmd, AgentCmdValue::None, uint8_t>;
