// Every command that reads device bytes, with the task that sends it and reads its records back:
// the table the device-answer fuzz target and its coverage test share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BaseVovePacket;
class DazaruBaseTask;

namespace answer_table {

constexpr uint16_t kHandle = 0x0100;

struct Row {
    const char* command;  // the command's class name, as the sources name it
    bool (*isCommand)(const BaseVovePacket& packet);
    // The task that sends the command; none where a control sends it without one, then makeCommand.
    std::function<std::shared_ptr<DazaruBaseTask>()> makeTask;
    std::function<std::shared_ptr<BaseVovePacket>()> makeCommand;
    // The name the task gives the command when it builds it as its family's class.
    const char* builtAs = nullptr;

    // Whether packet is the row's command: of its class, or named after it.
    bool sends(const BaseVovePacket& packet) const;
};

const std::vector<Row>& rows();

// A page program of two pages, as the write flow builds it.
std::shared_ptr<BaseVovePacket> pageProgramOfTwoPages(uint16_t handle = kHandle);

// The answer a device could send to the packet: its routing byte and relay wrapper when it has
// them, then the right type and command id, then body as the rest; with statusOk the status
// byte (when the answer has one inside body) is 0, so the answer passes the base check.
std::vector<uint8_t> answerFor(const BaseVovePacket& packet, const uint8_t* body, size_t size, bool statusOk);

// The device the commands are built for and answered as, one of kDeviceSetups (0: no device
// known; then an earbud with its partner, a device reached over LE Audio, a keyboard/mouse
// chip). A row's task may build its command for some of them only.
constexpr size_t kDeviceSetups = 4;

// Makes the handle's device the one of that setup (installs the table's own device view while
// the object lives; one at a time).
class DeviceSetup {
public:
    explicit DeviceSetup(size_t setup);
    ~DeviceSetup();
    DeviceSetup(const DeviceSetup&) = delete;
    DeviceSetup& operator=(const DeviceSetup&) = delete;
};

// What a row's command and task make of one answer: the task (or the bare command) is made,
// every command of the task gets the answer built for it, accepted records go to the task,
// and the task's record is built. Returns whether the row's command was among the task's.
bool offer(const Row& row, const uint8_t* body, size_t size, bool statusOk);

}  // namespace answer_table
