#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/base_task.h"
#include "engine/result.h"
#include "engine/vove_packet.h"

// What the MMI tasks share: names, the device fields that decide a command list, the two
// forms of that list and the result record.

constexpr int32_t kMmiPriorityHigh = 0;
constexpr int32_t kMmiPriorityLow = 2;

// Route types: the agent (or the device itself) directly or through the dongle, and the
// partner through the agent.
constexpr uint32_t kRouteLocal = 0;
constexpr uint32_t kRouteRemote = 1;
constexpr uint32_t kRoutePartnerRelay = 3;

// "Class(0x0100)", "Class_Agent(0x0100)", "Class_Partner(0x0100)".
std::string mmiName(const std::string& className, uint16_t handle);
std::string mmiAgentName(const std::string& className, uint16_t handle);
std::string mmiPartnerName(const std::string& className, uint16_t handle);

// The device fields a task reads, with the values of a device never set up when the handle
// names no device (a remote device removed while its request waited).
struct MmiDeviceFields {
    int32_t connectedDeviceType = -1;
    uint8_t partnerExisting = 0;
    uint8_t agentChannel = 0;
    int32_t deviceType = -1;
    int32_t kvfsVersion = -1;
};
MmiDeviceFields readMmiDeviceFields(uint16_t handle);

// Connected-device type 0 talks to the agent directly; anything else, the unset value
// included, goes through route 1.
uint32_t agentRouteType(const MmiDeviceFields& fields);

// Earbuds (device type 1) whose partner is missing: the requests that change both earbuds
// are refused then.
bool earbudPartnerMissing(const MmiDeviceFields& fields);

// The record's first byte, or 0 when there is no record or it is empty.
double mmiRecordByte(const VoveBaseResult* record);
// The record's first two bytes as a little-endian u16, or 0 when it holds fewer.
double mmiRecordU16(const VoveBaseResult* record);

// Agent-only form: makes the command with the task's handle and args, sets the agent route,
// builds its frame and appends it. The command keeps the name its constructor gave it.
template <class Cmd, class... Args>
std::shared_ptr<Cmd> appendAgentCmd(DazaruBaseTask& task, const MmiDeviceFields& fields, Args&&... args) {
    auto cmd = std::make_shared<Cmd>(static_cast<uint16_t>(task.mHandle), std::forward<Args>(args)...);
    cmd->mCmdRecipient = agentRouteType(fields);
    std::vector<uint8_t> frame;
    cmd->genPacket(frame);
    task.mTaskCmdList.push_back(cmd);
    return cmd;
}

// Agent-and-partner form.
enum class MmiSide : uint8_t { Agent, Partner };

struct MmiCmdCopies {
    std::string className;
    // Makes the copy for one side with its name and route already set and its frame built.
    std::function<std::shared_ptr<BaseVovePacket>(MmiSide side, const std::string& name, uint32_t route)> make;
    // The side is named in the payload and the agent answers for its partner.
    bool partnerOnAgentRoute = false;
    // Names without the handle text ("Class_Agent").
    bool nameWithoutHandle = false;
};

// A copy made: named, routed, its frame built.
template <class Cmd>
std::shared_ptr<BaseVovePacket> mmiCopy(std::shared_ptr<Cmd> cmd, const std::string& name, uint32_t route) {
    cmd->mName = name;
    cmd->mCmdRecipient = route;
    std::vector<uint8_t> frame;
    cmd->genPacket(frame);
    return cmd;
}

// Copies of a command whose construction does not depend on the side.
template <class Cmd, class... Args>
MmiCmdCopies mmiCmdCopies(uint16_t handle, std::string className, Args... args) {
    MmiCmdCopies copies;
    copies.className = std::move(className);
    copies.make = [=](MmiSide, const std::string& name, uint32_t route) {
        return mmiCopy(std::make_shared<Cmd>(handle, args...), name, route);
    };
    return copies;
}

// Copies of an NV write that sends these bytes after its key.
template <class Cmd>
MmiCmdCopies mmiNvWriteCopies(uint16_t handle, std::string className, std::vector<uint8_t> data) {
    MmiCmdCopies copies;
    copies.className = std::move(className);
    copies.make = [handle, data](MmiSide, const std::string& name, uint32_t route) {
        auto cmd = std::make_shared<Cmd>(handle);
        cmd->mData = data;
        return mmiCopy(cmd, name, route);
    };
    return copies;
}

// The copies appendAgentAndPartnerCmds made, each side in the order of the commands given; no
// partner copies without a partner.
struct MmiSideCmds {
    std::vector<std::shared_ptr<BaseVovePacket>> agent;
    std::vector<std::shared_ptr<BaseVovePacket>> partner;
};

// Copies of a command that names the side it asks about: Cmd(handle, role), role 0 for the
// agent and 1 for the partner. The agent answers for its partner, so both go the agent's way.
template <class Cmd>
MmiCmdCopies mmiSideQueryCopies(uint16_t handle, std::string className) {
    MmiCmdCopies copies;
    copies.className = std::move(className);
    copies.partnerOnAgentRoute = true;
    copies.make = [handle](MmiSide side, const std::string& name, uint32_t route) {
        return mmiCopy(std::make_shared<Cmd>(handle, side == MmiSide::Agent ? 0 : 1), name, route);
    };
    return copies;
}

// Appends every agent copy in order, then, when the partner exists, every partner copy
// (relayed, route 3, unless partnerOnAgentRoute) in the same order, and returns them.
MmiSideCmds appendAgentAndPartnerCmds(DazaruBaseTask& task, const MmiDeviceFields& fields,
                                      const std::vector<MmiCmdCopies>& cmds);

// The checks of a field the answer echoes (after the base check accepted it): the byte or the
// little-endian word at `at` must be `expected`; otherwise failText is logged as a step of the
// packet and the answer refused. A field past the answer's end refuses it with code 34.
bool answerByteIs(BaseVovePacket& packet, size_t at, uint8_t expected, const char* failText);
bool answerWordIs(BaseVovePacket& packet, size_t at, uint16_t expected, const char* failText);

// Files bytes [from, from + most) of the answer, those of them it holds, as the packet's record.
void keepAnswerBytes(BaseVovePacket& packet, size_t from, size_t most);

// The shape of the tasks that send one command to the agent (or the device itself), made
// with the task's inputs: value 1 is the first byte of its record, or 0 without one.
enum class AgentCmdValue : uint8_t { None, RecordByte };

template <const TaskRow& Row, class Cmd, AgentCmdValue Value, class... Inputs>
class AgentCmdTask final : public DazaruBaseTask {
public:
    explicit AgentCmdTask(uint16_t handle, Inputs... inputs) : DazaruBaseTask(handle, Row), mInputs(inputs...) {}
    std::shared_ptr<BaseMessage> getResult() override {
        return makeResult(Value == AgentCmdValue::RecordByte ? mmiRecordByte(resultOf(mCmd)) : 0.0);
    }
    void genTaskCmdList() override {
        mTaskCmdList.clear();
        const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
        mCmd = std::apply([&](const Inputs&... in) { return appendAgentCmd<Cmd>(*this, fields, in...); }, mInputs);
    }

    std::shared_ptr<Cmd> mCmd;
    const std::tuple<Inputs...> mInputs;
};

// Where an NV-read answer's data begin: an empty item's answer ends there.
constexpr size_t kNvDataOffset = 11;

// The NV-read answer as the base check keeps it: NV key at 7-8, data length at 9-10, data
// from 11. Rejects with result code 34 an answer without the length field or one whose stated
// length is larger than the bytes present; on success copies the data into *data when given.
bool checkNvAnswerLength(BaseVovePacket& packet, std::vector<uint8_t>* data = nullptr);
