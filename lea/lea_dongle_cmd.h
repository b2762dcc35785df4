// What the dongle's own commands share: they go to the dongle itself (route 0, prefix 0x00),
// never relayed, whatever device the handle names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/vove_packet.h"

struct LeaCmdRow {
    const char* name;  // the class name; the command is named name(handle)
    uint16_t cmdId;
    uint32_t minRespLength;
    uint32_t timeout;  // ms
};

// Any answer that fails the base check counts as a failed status (result code 3), whichever
// check failed, so the engine's texts name it ERROR_STATUS.
class LeaDongleCmd : public BaseVovePacket {
public:
    LeaDongleCmd(uint16_t handle, const LeaCmdRow& row);
    bool respParser(const std::vector<uint8_t>& frame) override;

protected:
    // Stores the payload and builds the frame into the packet and into out.
    void build(std::vector<uint8_t> payload, std::vector<uint8_t>& out);
    // Keeps bytes as the command's one record.
    void keep(std::vector<uint8_t> bytes);
    // Whether the 7 answer bytes from `at` are the address sent; a mismatch logs what + "
    // sendAddr=..., respAddr=..." under the command's name.
    bool echoesAddress(size_t at, const std::vector<uint8_t>& sent, const char* what);
    // Whether answer byte 7 repeats the operation byte: a missing byte is result code 34, another
    // value kLeaWrongEchoResultCode, and either leaves the command unsuccessful.
    bool echoesOperation(uint8_t operation);
};

// The length of every remote device's address.
constexpr size_t kLeaAddressLength = 7;

// An answer whose echo byte does not repeat the operation byte; above the named codes, so the
// engine's texts print it ERROR_STATUS.
constexpr int32_t kLeaWrongEchoResultCode = 38;

// Builds the command's frame and appends the command to the task's list.
template <class Cmd>
std::shared_ptr<Cmd> appendLeaCmd(DazaruBaseTask& task, std::shared_ptr<Cmd> cmd) {
    std::vector<uint8_t> frame;
    cmd->genPacket(frame);
    task.mTaskCmdList.push_back(cmd);
    return cmd;
}
