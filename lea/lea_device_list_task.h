// The tasks that keep the dongle's remote-device list in step with the dongle: its lists of one
// link type or of the three HID link types, and the names and agent channels of its connected
// remote devices. They reach the list through the device directory.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "lea/lea_device_list_cmd.h"
#include "engine/lea_status_result.h"

// Result type and texts of the list records.
constexpr int32_t kLeaDeviceListResultType = 15001;
inline constexpr const char* kLeaConnectedListText = "LEA get connected devices list.";
inline constexpr const char* kLeaDeviceStatusText = "LEA update device status.";

inline constexpr TaskRow kLEAGetConnDeviceListTaskRow = {"LEAGetConnDeviceListTask", 84, 0, kLeaDeviceListResultType};
inline constexpr TaskRow kLEAGetAllDeviceInfoListTaskRow = {"LEAGetAllDeviceInfoListTask", 90, 0, -1};
inline constexpr TaskRow kLEAGetAllDeviceNameTaskRow = {"LEAGetAllDeviceNameTask", 95, 0, -1};
inline constexpr TaskRow kLEAGetAllDeviceChannelTaskRow = {"LEAGetAllDeviceChannelTask", 21, 0,
                                                          kLeaDeviceListResultType};
inline constexpr TaskRow kLEAGetConnDeviceList3in1TaskRow = {"LEAGetConnDeviceList3in1Task", 142, 0,
                                                            kLeaDeviceListResultType};

// What the two list tasks hold: the link type their lists are about and their two commands.
class LeaListTask : public DazaruBaseTask {
public:
    LeaListTask(uint16_t handle, const TaskRow& row) : DazaruBaseTask(handle, row) {}

    uint8_t mLinkType = 0;
    std::shared_ptr<VoveLEAGetConnDeviceList> mConnected;
    std::shared_ptr<VoveLEAGetDevicePairedList> mPaired;
};

// The connected and then the paired list; the paired records reconcile the list by address
// when there are fewer of them than entries, else they are applied one by one; the connected
// records are applied after them. Reports the list's size.
class LEAGetConnDeviceListTask final : public LeaListTask {
public:
    explicit LEAGetConnDeviceListTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

// The paired and then the connected list; the paired records reconcile the list by link type
// when there are none or fewer than entries. Reports the list's size only when no entry is
// connected afterwards.
class LEAGetAllDeviceInfoListTask final : public LeaListTask {
public:
    explicit LEAGetAllDeviceInfoListTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

// Per connected entry: its link type selected, then its name asked and stored in its record.
// With no connected entry it reports at once through the LE Audio control (below).
class LEAGetAllDeviceNameTask final : public DazaruBaseTask {
public:
    explicit LEAGetAllDeviceNameTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

// Per connected entry its agent channel, asked of the remote device itself and stored in its
// record. With no connected entry it reports at once through the LE Audio control.
class LEAGetAllDeviceChannelTask final : public DazaruBaseTask {
public:
    explicit LEAGetAllDeviceChannelTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

// The connected and paired lists of the mouse, keyboard and headset link types, merged in that
// order and applied as LEAGetConnDeviceListTask applies one link type's.
class LEAGetConnDeviceList3in1Task final : public DazaruBaseTask {
public:
    explicit LEAGetConnDeviceList3in1Task(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};
