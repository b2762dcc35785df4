#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/device_records.h"
#include "engine/locked_queue.h"

// The product category of a device that has not reported one.
constexpr int32_t kUnknownProductCategory = 26;

// What packets, tasks and controls read and write of a device: the fields its queries fill
// in and its routing depends on. The device classes derive from it; the engine reaches it
// by handle through the device directory.
class DeviceState {
public:
    DeviceState() = default;
    virtual ~DeviceState() = default;
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    // True when the device's connection is a USB HID link, whose transport takes the first
    // byte of every item as its channel. Devices are only ever created on USB HID; a COM-port
    // host reports itself once hosts carry their link parameters here.
    bool isUsbHidLink() const { return true; }

    std::atomic<uint8_t> mTarget{0};
    std::atomic<int32_t> mConnectedDeviceType{-1};
    std::atomic<uint8_t> gIsPartnerExisting{0};
    std::atomic<uint8_t> mAgentChannelFlag{0};
    // The routing byte of an earbud reached through the agent: 0x80 or 0x81.
    std::atomic<uint8_t> mPmxRole{0x80};
    std::atomic<uint8_t> mDevLinkType{0};
    std::atomic<int32_t> mChipCode{-1};
    std::atomic<int32_t> mDeviceType{-1};
    std::atomic<int32_t> mProductCategory{kUnknownProductCategory};
    // 1 and 4 are LE Audio connections.
    std::atomic<int32_t> mConnectionMode{0};
    std::atomic<int32_t> mDongleLinkMode{1};
    // 1 while the dongle's last mode read answered 12; decides how bonded lists are asked.
    std::atomic<int32_t> mIsDongleLinkMode{0};

    // The records of the last completed device-information query, agent first. Replaced on
    // the receive thread and copied out by host threads, so both hold mDeviceInfoMutex.
    std::vector<DeviceInfo> mDeviceInfoList;
    mutable std::mutex mDeviceInfoMutex;

    // The dump stores: the region range of each dump type (mini dump first), the regions found
    // (in query order), both under mDumpMutex; and the pages read, 256 bytes each followed by
    // the dump type and region bytes, handed to the dump writer.
    std::vector<DumpInfo> mDumpRegionList;
    std::vector<DumpInfo> mDumpInfoList;
    mutable std::mutex mDumpMutex;
    LockedQueue<std::vector<uint8_t>> mDumpPageQueue;
};
