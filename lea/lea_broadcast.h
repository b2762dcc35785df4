// The dongle's four broadcast settings: the broadcast-device bytes, the BIS name, QoS and code.
// Each has one command id; a read and a write are told apart by the operation byte that the
// dongle echoes. The BIS code is a secret: its packets are sensitive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "lea/lea_dongle_cmd.h"

enum class LeaBroadcastSetting : uint8_t { Device, BisName, BisQos, BisCode };

// The broadcast device goes as a length byte and at most this many bytes.
constexpr size_t kLeaBroadcastDeviceMax = 255;

struct LeaBroadcastRow {
    LeaBroadcastSetting setting;
    uint16_t cmdId;
    // The written field: a zero-filled field of this width, or 0 for a length byte and the bytes.
    size_t width;
    bool sensitive;
    const char* readCmd;
    const char* writeCmd;
    TaskRow readTask;   // its result type is the read's
    TaskRow writeTask;  // reports the default record
};

// clang-format off
inline constexpr LeaBroadcastRow kLeaBroadcastRows[] = {
    {LeaBroadcastSetting::Device, 0x2207, 0, false, "VoveLEAGetBroadcastDev", "VoveLEASetBroadcastDev",
     {"LEAGetBroadcastDevTask", 88, 0, 15006}, {"LEASetBroadcastDevTask", 89, 0, -1}},
    {LeaBroadcastSetting::BisName, 0x2220, 34, false, "VoveLEAGetDongleBisName", "VoveLEASetDongleBisName",
     {"LEAGetDongleBisNameTask", 96, 0, 15011}, {"LEASetDongleBisNameTask", 97, 0, -1}},
    {LeaBroadcastSetting::BisQos, 0x2221, 3, false, "VoveLEAGetDongleBisQos", "VoveLEASetDongleBisQos",
     {"LEAGetDongleBisQosTask", 98, 0, 15012}, {"LEASetDongleBisQosTask", 99, 0, -1}},
    {LeaBroadcastSetting::BisCode, 0x2222, 16, true, "VoveLEAGetDongleBisCode", "VoveLEASetDongleBisCode",
     {"LEAGetDongleBisCodeTask", 100, 0, 15013}, {"LEASetDongleBisCodeTask", 101, 0, -1}},
};
// clang-format on

constexpr const LeaBroadcastRow& leaBroadcastRow(LeaBroadcastSetting s) {
    return kLeaBroadcastRows[static_cast<size_t>(s)];
}

constexpr bool leaBroadcastRowsInOrder() {
    for (size_t i = 0; i < sizeof kLeaBroadcastRows / sizeof kLeaBroadcastRows[0]; ++i)
        if (static_cast<size_t>(kLeaBroadcastRows[i].setting) != i) return false;
    return true;
}
static_assert(leaBroadcastRowsInOrder(), "a row per setting, in the order of LeaBroadcastSetting");

// Read: the operation byte 0x00; the answer echoes it and holds the setting from byte 8 on.
class LeaBroadcastReadPacket : public LeaDongleCmd {
public:
    LeaBroadcastReadPacket(uint16_t handle, const LeaBroadcastRow& row);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);
};

// Write: the operation byte 0x01 and the field; the answer echoes the operation byte.
class LeaBroadcastWritePacket : public LeaDongleCmd {
public:
    LeaBroadcastWritePacket(uint16_t handle, const LeaBroadcastRow& row);
    bool respParser(const std::vector<uint8_t>& frame) override;
    // At most the field's width is sent (255 bytes of a broadcast device).
    void genPacket(std::vector<uint8_t>& out);

    // The setting's data: empty for the broadcast device, else the field's width of zeros.
    std::vector<uint8_t> mData;

private:
    const size_t mWidth;
};

template <LeaBroadcastSetting S>
class LeaBroadcastReadCmd final : public LeaBroadcastReadPacket {
public:
    explicit LeaBroadcastReadCmd(uint16_t handle) : LeaBroadcastReadPacket(handle, leaBroadcastRow(S)) {}
};

template <LeaBroadcastSetting S>
class LeaBroadcastWriteCmd final : public LeaBroadcastWritePacket {
public:
    explicit LeaBroadcastWriteCmd(uint16_t handle) : LeaBroadcastWritePacket(handle, leaBroadcastRow(S)) {}
};

using VoveLEAGetBroadcastDev = LeaBroadcastReadCmd<LeaBroadcastSetting::Device>;
using VoveLEASetBroadcastDev = LeaBroadcastWriteCmd<LeaBroadcastSetting::Device>;
using VoveLEAGetDongleBisName = LeaBroadcastReadCmd<LeaBroadcastSetting::BisName>;
using VoveLEASetDongleBisName = LeaBroadcastWriteCmd<LeaBroadcastSetting::BisName>;
using VoveLEAGetDongleBisQos = LeaBroadcastReadCmd<LeaBroadcastSetting::BisQos>;
using VoveLEASetDongleBisQos = LeaBroadcastWriteCmd<LeaBroadcastSetting::BisQos>;
using VoveLEAGetDongleBisCode = LeaBroadcastReadCmd<LeaBroadcastSetting::BisCode>;
using VoveLEASetDongleBisCode = LeaBroadcastWriteCmd<LeaBroadcastSetting::BisCode>;

// One read; the setting's bytes, as read, at the start of the message (at most 1023, so the
// message stays terminated).
class LeaBroadcastReadTask : public DazaruBaseTask {
public:
    LeaBroadcastReadTask(uint16_t handle, LeaBroadcastSetting setting);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<LeaBroadcastReadPacket> mCmd;

private:
    const LeaBroadcastSetting mSetting;
};

// One write of mData, which the LE Audio control fills before it queues the task.
class LeaBroadcastWriteTask : public DazaruBaseTask {
public:
    LeaBroadcastWriteTask(uint16_t handle, LeaBroadcastSetting setting);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::vector<uint8_t> mData;

private:
    const LeaBroadcastSetting mSetting;
};

template <LeaBroadcastSetting S>
class LeaBroadcastReadTaskOf final : public LeaBroadcastReadTask {
public:
    explicit LeaBroadcastReadTaskOf(uint16_t handle) : LeaBroadcastReadTask(handle, S) {}
};

template <LeaBroadcastSetting S>
class LeaBroadcastWriteTaskOf final : public LeaBroadcastWriteTask {
public:
    explicit LeaBroadcastWriteTaskOf(uint16_t handle) : LeaBroadcastWriteTask(handle, S) {}
};

using LEAGetBroadcastDevTask = LeaBroadcastReadTaskOf<LeaBroadcastSetting::Device>;
using LEASetBroadcastDevTask = LeaBroadcastWriteTaskOf<LeaBroadcastSetting::Device>;
using LEAGetDongleBisNameTask = LeaBroadcastReadTaskOf<LeaBroadcastSetting::BisName>;
using LEASetDongleBisNameTask = LeaBroadcastWriteTaskOf<LeaBroadcastSetting::BisName>;
using LEAGetDongleBisQosTask = LeaBroadcastReadTaskOf<LeaBroadcastSetting::BisQos>;
using LEASetDongleBisQosTask = LeaBroadcastWriteTaskOf<LeaBroadcastSetting::BisQos>;
using LEAGetDongleBisCodeTask = LeaBroadcastReadTaskOf<LeaBroadcastSetting::BisCode>;
using LEASetDongleBisCodeTask = LeaBroadcastWriteTaskOf<LeaBroadcastSetting::BisCode>;
