// The dongle mode (the device setting of config 18, on the setting commands 0x2C83/0x2C82) and
// the LE stream mode (0x2206/0x2205) of a dongle.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "engine/row_cmd.h"
#include "lea/lea_dongle_cmd.h"
#include "mmi/module_setting_cmd.h"

constexpr uint16_t kDongleModeConfig = 18;
// The dongle mode in which bonded devices are listed by the dongle's link mode.
constexpr uint8_t kDongleLinkMode = 12;

inline constexpr LeaCmdRow kVoveGetDongleModeRow = {"VoveGetDongleMode", kGetModuleSettingCmdId, 10, 2000};
inline constexpr LeaCmdRow kVoveSetDongleModeRow = {"VoveSetDongleMode", kSetModuleSettingCmdId, 7, 2000};

// The stream mode is read with this id, and the dongle reports a change of it unasked with it.
constexpr uint16_t kLeaStreamModeCmdId = 0x2206;
constexpr uint16_t kSetLeaStreamModeCmdId = 0x2205;

// Payload: the config id; the answer names it (bytes 7-8, which must be 18) and holds the mode
// at byte 9.
class VoveGetDongleMode final : public LeaDongleCmd {
public:
    explicit VoveGetDongleMode(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);

    const uint16_t mConfig = kDongleModeConfig;
};

// Payload: the config id and the mode; the status alone answers.
class VoveSetDongleMode final : public LeaDongleCmd {
public:
    explicit VoveSetDongleMode(uint16_t handle);
    void genPacket(std::vector<uint8_t>& out);

    const uint16_t mConfig = kDongleModeConfig;
    uint8_t mValue = 0;
};

// The stream-mode packets keep the base check's own result codes.
inline constexpr CmdRow kGetLeaDongleStreamModeCmdRow = {"GetLeaDongleStreamModeCmd", kLeaStreamModeCmdId, 0x5B, 8, 6, 2000, 3,
                                                         CmdPayload::None, CmdRecord::ByteAt7, -1, 0, 0};
using GetLeaDongleStreamModeCmd = RowCmd<BaseVovePacket, kGetLeaDongleStreamModeCmdRow>;

// Payload: the mode; the status alone answers.
class SetLeaDongleStreamModeCmd final : public BaseVovePacket {
public:
    SetLeaDongleStreamModeCmd(uint16_t handle, uint8_t mode);
    void genPacket(std::vector<uint8_t>& out);

    const uint8_t mMode;
};

inline constexpr TaskRow kGetDongleModeTaskRow = {"GetDongleModeTask", 93, 0, 15009};
inline constexpr TaskRow kSetDongleModeTaskRow = {"SetDongleModeTask", 94, 0, 15010};
inline constexpr TaskRow kGetLeaDongleStreamModeTaskRow = {"GetLeaDongleStreamModeTask", 79, 0, 14000};
inline constexpr TaskRow kSetLeaDongleStreamModeTaskRow = {"SetLeaDongleStreamModeTask", 78, 0, 14000};

// Value 1 the mode; the device's mIsDongleLinkMode follows it (1 for mode 12, else 0).
class GetDongleModeTask final : public DazaruBaseTask {
public:
    explicit GetDongleModeTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<VoveGetDongleMode> mCmd;
};

// Leaves mIsDongleLinkMode to the next read.
class SetDongleModeTask final : public DazaruBaseTask {
public:
    explicit SetDongleModeTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint8_t mMode = 0;
};

class GetLeaDongleStreamModeTask final : public DazaruBaseTask {
public:
    explicit GetLeaDongleStreamModeTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<GetLeaDongleStreamModeCmd> mCmd;
};

// Value 1 the mode written; the answer carries none.
class SetLeaDongleStreamModeTask final : public DazaruBaseTask {
public:
    SetLeaDongleStreamModeTask(uint16_t handle, uint8_t mode);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    const uint8_t mMode;
};
