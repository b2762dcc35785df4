// The one form of every keyboard/mouse task and command: a task builds one command on the
// handle's route, the command checks the answer and keeps its data, the task turns that data
// into one record. A member of the family is a command row and a task row; the templates make
// their classes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/vove_packet.h"

// The values a task hands its command, in the order of the command's payload.
using KbmValues = std::array<uint32_t, 3>;

// Device types of the Mouse and KB exports of one operation.
constexpr int32_t kKbmMouse = 3;
constexpr int32_t kKbmKeyboard = 4;

// How a command's values become its payload; what its constructor logs is the same values.
enum class KbmPayload : uint8_t {
    None,
    Byte,          // value 0
    Word,          // value 0, u16
    StageAndWord,  // value 0 as a byte, then value 1 as a u16 (the constructor logs value 1)
    ThreeWords,    // values 0-2, u32 each (logged "a,b,c")
};

// What the answer check keeps as the command's one record.
enum class KbmKeep : uint8_t {
    Whole,   // the pure answer, status byte included: the task reads the status itself
    Data,    // the data bytes, from offset 7 to the end
    Data12,  // the data bytes present, at most 12
};

struct KbmCmdRow {
    const char* name;  // the class name; the command is named name(handle) until its task renames it
    uint16_t cmdId;
    uint8_t respType;
    bool noStatus;
    uint32_t timeout;  // ms
    uint32_t maxRetry;
    KbmPayload payload;
    KbmKeep keep;
    const char* valueLine;   // the constructor's line before its values ("... val:"), or null
    const char* frameLine;   // the line of the command's own frame builder, or null
    const char* parserLine;  // the answer line's label; null: name + " respParser="
};

// One keyboard/mouse command.
class KbmCmd : public BaseVovePacket {
public:
    KbmCmd(uint16_t handle, const KbmCmdRow& row, KbmValues values = {});
    // The base check; any failure leaves result code 3. Then the row's record is kept.
    bool respParser(const std::vector<uint8_t>& frame) override;
    // The payload of the row's form, then the raw frame.
    void genVovePacket();

    const KbmCmdRow& mRow;
    const KbmValues mValues;
};

template <const KbmCmdRow& Row>
class KbmRowCmd final : public KbmCmd {
public:
    explicit KbmRowCmd(uint16_t handle, KbmValues values = {}) : KbmCmd(handle, Row, values) {}
};

// What getResult makes of the data the command kept (a missing byte counts as 0).
enum class KbmDecode : uint8_t {
    None,              // writes: the record only
    ReportRateStatus,  // the answer's status byte chooses status and message
    Word,              // value 1: data bytes 0-1, u16
    Byte,              // value 1: data byte 0
    Low7Bits,          // value 1: bits 0-6 of data byte 0; value 2: the task's value 0
    Battery,           // value 1: data byte 0 (charging), value 2: data byte 1 (level)
    Dpi,               // value 1: bit 7 of data byte 1; message: the data with that bit cleared
    Raw,               // message: the data bytes
};

// The getResult line that names the device kind before the values.
enum class KbmKindLine : uint8_t {
    None,
    ByDeviceType,  // " getResults(keyboard)" for device type 4, " getResults(mouse)" otherwise
    Keyboard,      // " getResults(keyboard)" whatever the device type
};

struct KbmTaskRow {
    TaskRow task;                // class name, type, priority, the record's type
    int32_t keyboardResultType;  // the record's type for device type 4; 0: the task has no device type
    const char* genLine;         // the text after the class name when it builds its command
    KbmDecode decode;
    KbmKindLine kindLine;
};

// One keyboard/mouse task: one command, the data it keeps, one record.
class KbmTask : public DazaruBaseTask {
public:
    KbmTask(uint16_t handle, const KbmTaskRow& row, KbmValues values = {});
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    // The data kept under the task's name, or null.
    const std::vector<uint8_t>* keptData() const;
    // The class name, without the handle.
    const char* className() const { return mRow.task.name; }

    const KbmTaskRow& mRow;
    const KbmValues mValues;
    // 3 mouse, 4 keyboard; the handler sets it where the operation has both.
    int32_t mDeviceType = kKbmMouse;

protected:
    // The task's command, named after the task and routed as the handle's FotaData says.
    virtual std::shared_ptr<KbmCmd> makeCmd() const = 0;
    // The record of the kept data, by the row's decoding.
    virtual void decode(BaseMessage& record, const std::vector<uint8_t>& data);
    void logLine(const std::string& text) const;
};

template <const KbmTaskRow& Row, class Cmd>
class KbmRowTask final : public KbmTask {
public:
    explicit KbmRowTask(uint16_t handle, KbmValues values = {}) : KbmTask(handle, Row, values) {}

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override {
        return std::make_shared<Cmd>(static_cast<uint16_t>(mHandle), mValues);
    }
};

// The route of every keyboard/mouse command but the USB MCU's: the handle's FotaData route.
uint32_t kbmRoute(uint16_t handle);
