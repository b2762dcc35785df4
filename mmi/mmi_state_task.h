#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/vove_packet.h"

constexpr uint16_t kMmiStateCmdId = 0x2C80;

// MMI state (0x2C80): the answer's byte 6 is the state, not a status.
class GetMmiStateCmd final : public BaseVovePacket {
public:
    explicit GetMmiStateCmd(uint16_t handle);
    // No payload.
    void genPacket(std::vector<uint8_t>& out);
    bool respParser(const std::vector<uint8_t>& frame) override;
};

// Value 1 is the agent's (or the device's) state, 0 to 255.
class GetMmiStateTask final : public DazaruBaseTask {
public:
    explicit GetMmiStateTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};
