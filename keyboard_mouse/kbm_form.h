// The one form of every keyboard/mouse task and command: a task builds one command on the
// handle's route, the command checks the answer and keeps its data, the task turns that data
// into one record. A member of the family is a command row and a task row; the templates make
// their classes.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/vove_packet.h"

// The values a task hands its command, in the order of the command's payload.
using KbmValues = std::array<uint32_t, 3>;
using KbmBytes = std::vector<uint8_t>;

// Device types of the Mouse and KB exports of one operation.
constexpr int32_t kKbmMouse = 3;
constexpr int32_t kKbmKeyboard = 4;

// How a command's values become its payload; its constructor logs the same values.
enum class KbmPayload : uint8_t {
    None,
    Byte,            // value 0
    Word,            // value 0, u16
    StageAndWord,    // value 0 as a byte, then value 1 as a u16 (the constructor logs value 1)
    ThreeWords,      // values 0-2, u32 each (logged "a,b,c")
    ByteAndTwoWords, // value 0 as a byte, values 1 and 2 as u32
    TwoWords,        // values 0 and 1 as u32
    ByteWordBytes,   // value 0 as a byte, value 1 as a u32, then the bytes
    Bytes,           // the command's bytes (logged as text)
    IdTypeAndBytes,  // value 0, value 1, then the bytes (logged "id,keytype:type"; the frame
                     // line shows the bytes in lower-case hexadecimal)
};

// What the answer check keeps as the command's one record.
enum class KbmKeep : uint8_t {
    Whole,   // the pure answer, status byte included: the task reads the status itself
    Data,    // the data bytes, from offset 7 to the end
    Data12,  // the data bytes present, at most 12
    Status,  // the status byte alone
    None,    // nothing: the task needs no record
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
    KbmCmd(uint16_t handle, const KbmCmdRow& row, KbmValues values = {}, KbmBytes bytes = {});
    // The base check; any failure leaves result code 3. Then the answer line and the record.
    bool respParser(const std::vector<uint8_t>& frame) override;
    // The payload of the row's form, then the raw frame.
    virtual void genVovePacket();

    const KbmCmdRow& mRow;
    const KbmValues mValues;
    const KbmBytes mBytes;

protected:
    // After the base check and the answer line: what the command keeps; false refuses the answer.
    virtual bool keep();
};

template <const KbmCmdRow& Row>
class KbmRowCmd final : public KbmCmd {
public:
    explicit KbmRowCmd(uint16_t handle, KbmValues values = {}, KbmBytes bytes = {})
        : KbmCmd(handle, Row, values, std::move(bytes)) {}
};

// What getResult makes of the data the command kept (a missing byte counts as 0).
enum class KbmDecode : uint8_t {
    None,              // the record only
    ReportRateStatus,  // the answer's status byte chooses status and message
    Word,              // value 1: data bytes 0-1, u16
    Byte,              // value 1: data byte 0
    Low7Bits,          // value 1: bits 0-6 of data byte 0; value 2: the task's value 0
    Battery,           // value 1: data byte 0 (charging), value 2: data byte 1 (level)
    Dpi,               // value 1: bit 7 of data byte 1; message: the data with that bit cleared
    Raw,               // message: the data bytes
    FirstAndRest,      // value 1: data byte 0; message: the bytes after it
    Quiet,             // the record only, without the data line
    McuVersion,        // message: the answer's text from offset 6 to its first zero; a failure
                       // without an answer
};

// The getResult line that names the device kind before the values.
enum class KbmKindLine : uint8_t {
    None,
    ByDeviceType,  // " getResults(keyboard)" for device type 4, " getResults(mouse)" otherwise
    Keyboard,      // " getResults(keyboard)" whatever the device type
    Plain,         // " getResults"
};

struct KbmTaskRow {
    TaskRow task;                // class name, type, priority, the record's type
    int32_t keyboardResultType;  // the record's type for device type 4; 0: the task has no device type
    uint16_t keyboardCmdId;      // the command id for device type 4; 0: the row's
    const char* ctorLine;        // the text after the class name when it is made; null: none
    const char* genLine;         // after the class name and " genTaskCmdList()" when it builds its
                                 // command; null: no line
    KbmDecode decode;
    KbmKindLine kindLine;
    bool localRoute;             // sent to the local device (route 0), whatever the handle's route
};

// One keyboard/mouse task: one command, the data it keeps, one record.
class KbmTask : public DazaruBaseTask {
public:
    KbmTask(uint16_t handle, const KbmTaskRow& row, KbmValues values = {}, KbmBytes bytes = {});
    // The record; the completion callback, when set, is its last step.
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    // The data kept under the task's name, or null.
    const std::vector<uint8_t>* keptData() const;
    // The class name, without the handle.
    const char* className() const { return mRow.task.name; }
    bool isKeyboard() const { return mDeviceType == kKbmKeyboard; }

    const KbmTaskRow& mRow;
    const KbmValues mValues;
    const KbmBytes mBytes;
    // 3 mouse, 4 keyboard; the handler sets it where the operation has both.
    int32_t mDeviceType = kKbmMouse;
    // Called once as the last step of getResult, which runs only after every answer was taken.
    std::function<void()> mCompletion;

protected:
    // The task's command; genTaskCmdList names and routes it.
    virtual std::shared_ptr<KbmCmd> makeCmd() const = 0;
    // The line genTaskCmdList starts with, after the class name.
    virtual std::string genLine() const;
    // Fills the record (type and status set) from the kept data, by the row's decoding.
    virtual void decode(BaseMessage& record, const std::vector<uint8_t>& data);
    // Runs the completion callback once, when one is set.
    void complete();
    void logLine(const std::string& text) const;
};

template <const KbmTaskRow& Row, class Cmd>
class KbmRowTask final : public KbmTask {
public:
    explicit KbmRowTask(uint16_t handle, KbmValues values = {}, KbmBytes bytes = {})
        : KbmTask(handle, Row, values, std::move(bytes)) {}

protected:
    std::shared_ptr<KbmCmd> makeCmd() const override {
        return std::make_shared<Cmd>(static_cast<uint16_t>(mHandle), mValues, mBytes);
    }
};

// The route of the keyboard/mouse commands: the handle's FotaData route.
uint32_t kbmRoute(uint16_t handle);
// Names the command after its task and gives it the handle's route (or the local one).
void routeKbmCmd(BaseVovePacket& cmd, const std::string& name, uint16_t handle, bool local = false);
