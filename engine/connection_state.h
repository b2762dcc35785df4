#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/common_queries.h"
#include "engine/row_cmd.h"
#include "engine/vove_packet.h"

// Connection-state probe (0x2C80); the answer's byte 6 is the state and becomes the record.
inline constexpr CmdRow kVoveCheckConnStateRow = {"VoveCheckConnState", 0x2C80, 0x5B, 7, kNoStatusByte, 9000, 3,
                                                  CmdPayload::None, CmdRecord::ByteAt6, -1, 0, 0};
using VoveCheckConnState = RowCmd<BaseFotaVovePacket, kVoveCheckConnStateRow>;

// LE device status (0x2C93) of the remote device at mAddress. Status 0xFF: not connected.
class VoveLEACheckDeviceStatus : public BaseVovePacket {
public:
    explicit VoveLEACheckDeviceStatus(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);

    std::vector<uint8_t> mAddress;
};

inline constexpr TaskRow kGetTwsConnectionStatusTaskRow = {"GetTwsConnectionStatusTask", 20, 0, 1009};
inline constexpr TaskRow kGetLEATwsConnectionStatusTaskRow = {"GetLEATwsConnectionStatusTask", 20, 0, 1009};
inline constexpr TaskRow kGetLEAConnectionStatusTaskRow = {"GetLEAConnectionStatusTask", 83, 0, -1};

// Earbud-pair state over USB HID; learns the relay destination and the partner flag.
class GetTwsConnectionStatusTask : public DazaruBaseTask {
public:
    explicit GetTwsConnectionStatusTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::function<void(uint8_t)> mConnStateCallback;
    std::shared_ptr<VoveCheckConnState> mProbe;  // only towards a dongle
    std::shared_ptr<GetAvaDstCmd> mQuery;
};

// The same over LE Audio.
class GetLEATwsConnectionStatusTask : public DazaruBaseTask {
public:
    explicit GetLEATwsConnectionStatusTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetAvaDstCmd> mQuery;
};

// Whether the remote LE device of the handle is connected to its dongle; the probe's
// acceptance or failure is the outcome.
class GetLEAConnectionStatusTask : public DazaruBaseTask {
public:
    explicit GetLEAConnectionStatusTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};
