#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dazaru_result.h"
#include "mmi/device_info.h"

class AbstractHost;
class DazaruApiScheduler;

// The host application's API-result callback.
using ApiResultCallback = void (*)(Result);

// The object behind a device handle. The per-device state below is written by exports and
// queries on one thread and read by packets and tasks on others, so the scalars are atomic.
class DazaruBaseDevice {
public:
    class ApiScheduleListener;

    DazaruBaseDevice(uint16_t handle, std::shared_ptr<AbstractHost> host);
    virtual ~DazaruBaseDevice();

    DazaruBaseDevice(const DazaruBaseDevice&) = delete;
    DazaruBaseDevice& operator=(const DazaruBaseDevice&) = delete;

    // True when the device's connection is a USB HID link, whose transport takes the first
    // byte of every item as its channel.
    bool isUsbHidLink() const;
    // Whether the firmware-update control that the target selects is committing; the device's
    // firmware-update entry points answer it, the base has none.
    virtual bool isDoingCommit() { return false; }

    // The remote devices reached through this device as a dongle. A plain device has none; the
    // local device answers from its remote-device list.
    // The remote device whose handle is handle, or empty.
    virtual std::shared_ptr<DazaruBaseDevice> findRemoteDevice(uint16_t handle) const;
    virtual bool hasRemoteDevices() const;
    // The stored address of the remote device with that handle; empty when there is none.
    virtual std::vector<uint8_t> remoteDeviceAddress(uint16_t handle) const;
    // Adds or updates the remote device of this one-byte id as connected, from a default status
    // record with that id and state 1.
    virtual void reportConnectedRemoteDevice(uint8_t remoteId);
    // The agent channel kept in a remote device's stored status; nothing on other devices.
    virtual void setStoredChannel(uint8_t channel);

    std::string mTag;
    uint16_t mHandle;

    const std::string mCommonControlKey = "CommonControlKey";
    const std::string mMmiControlKey = "MmiControlKey";
    const std::string mDspControlKey = "DspControlKey";
    const std::string mPeqControlKey = "PeqControlKey";
    const std::string mLEAControlKey = "LEAControlKey";
    const std::string mLogDumpControlKey = "LogDumpControlKey";

    std::shared_ptr<AbstractHost> mHost;

    std::atomic<uint8_t> mTarget{0};
    std::shared_ptr<DazaruApiScheduler> mApiScheduler;
    std::shared_ptr<ApiScheduleListener> mApiScheduleListener;
    std::atomic<int32_t> mConnectedDeviceType{-1};
    std::atomic<ApiResultCallback> mApiResultCallback{nullptr};
    std::atomic<uint8_t> gIsPartnerExisting{0};
    std::atomic<uint8_t> mAgentChannelFlag{0};
    std::atomic<uint8_t> mPmxRole{0x80};
    std::atomic<uint8_t> mDevLinkType{0};
    std::atomic<int32_t> mChipCode{-1};
    std::atomic<int32_t> mDeviceType{-1};
    std::atomic<int32_t> mProductCategory{26};
    std::atomic<int32_t> mConnectionMode{0};
    std::atomic<int32_t> mDongleLinkMode{1};
    // Decides the NV key numbering; -1 until the product-category or KVFS query sets it.
    std::atomic<int32_t> mKvfsVersion{-1};

    // The records of the last completed device-information query, agent first. Replaced on
    // the receive thread and copied out by host threads, so both hold mDeviceInfoMutex.
    std::vector<DeviceInfo> mDeviceInfoList;
    mutable std::mutex mDeviceInfoMutex;

    const std::string mRU9275ControlKey = "YO8922UepqmekIkj";
};
