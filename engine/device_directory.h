#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/api_record.h"
#include "engine/device_state.h"
#include "engine/result.h"
#include "engine/lea_status_result.h"

// How packets, tasks and controls reach the devices behind handles. The SDK manager
// implements it and installs itself when it is made; until then every look-up finds nothing.
//
// A handle's high byte names a local device, its low byte 0 that device itself or the id of
// a remote device behind it (a dongle's remote-device list).
class IDeviceDirectory {
public:
    virtual ~IDeviceDirectory() = default;

    // The device the handle names: the local device for low byte 0, else the remote device
    // with that full handle. Empty when there is none.
    virtual std::shared_ptr<DeviceState> stateOf(uint16_t handle) const = 0;
    // The local device of the handle, whatever the low byte.
    virtual std::shared_ptr<DeviceState> localStateOf(uint16_t handle) const = 0;
    // The device that receives a frame sent on the handle with routing byte `id`: the remote
    // device (handle & 0xFF00) | id of the handle's local device. Empty when there is none.
    virtual std::shared_ptr<DeviceState> receiverOf(uint16_t handle, uint8_t id) const = 0;

    // Whether the handle's local device has remote devices behind it.
    virtual bool hasRemoteDevices(uint16_t handle) const = 0;
    // The stored address of the remote device with that handle; empty when there is none.
    virtual std::vector<uint8_t> remoteDeviceAddress(uint16_t handle) const = 0;
    // Adds or updates the remote device of that id behind the handle's local device as connected.
    virtual void reportConnectedRemoteDevice(uint16_t handle, uint8_t remoteId) = 0;
    // Keeps the agent channel in the stored status of the remote device with that handle.
    virtual void setStoredChannel(uint16_t handle, uint8_t channel) = 0;
    // The handle's local device as a dongle: its remote-device list and what keeps it in step
    // with the dongle. A handle without a local device finds an empty list and changes nothing.
    // Copies of the stored LE statuses, in list order.
    virtual std::vector<LEAStatusResult> remoteDeviceStatusList(uint16_t handle) const = 0;
    // Applies one report of the dongle (adds, updates or replaces an entry), of that source.
    virtual void updateRemoteDeviceStatus(uint16_t handle, const LEAStatusResult& report, LeaReport source) = 0;
    // Keeps the entries whose address is among the records'; removes the others.
    virtual void syncRemoteDeviceList(uint16_t handle, const std::vector<LEAStatusResult>& records) = 0;
    // Among the entries of the records' link types keeps those matching a record by address and
    // link type; removes every entry left unbonded that is not connected.
    virtual void checkBondedDeviceStatus(uint16_t handle, const std::vector<LEAStatusResult>& records) = 0;
    // Removes the entry with that address, if there is one.
    virtual void removeRemoteDevice(uint16_t handle, const std::vector<uint8_t>& address) = 0;
    // Writes a name into the stored name block of the remote device with that handle.
    virtual void setStoredName(uint16_t handle, const std::vector<uint8_t>& name) = 0;
    // Delivers a record through the LE Audio control of the handle's local device (made when it
    // has none), as a result of the API record recordId.
    virtual void deliverLeaResult(uint16_t handle, BaseMessage& record, ApiRecordId recordId) = 0;
    // The requests the LE Audio control's follow-ups make of the handle's device: the dev link type
    // stored and SET_DEV_LINK_TYPE queued with it; LEA_GET_DEVICE_LIST with the stored one;
    // LEA_GET_ALL_DEVICE_INFO_LIST. A handle without a device queues nothing.
    virtual void setDevLinkType(uint16_t handle, uint8_t linkType) = 0;
    virtual void getLEADeviceList(uint16_t handle) = 0;
    virtual void getAllDeviceInfoList(uint16_t handle) = 0;
    // Whether the firmware-update control that the device's target selects is committing.
    virtual bool isDoingCommit(uint16_t handle) const = 0;

    // The earbud pair behind a dongle: every remote device stored with the handle counts as
    // disconnected until the dongle reports it again; and the handle under which the handle's
    // local device now holds the address (its high byte with the remote id, 0xFF for none).
    virtual void markRemoteDeviceDisconnected(uint16_t handle) = 0;
    virtual uint16_t remoteDeviceHandle(uint16_t handle, const std::vector<uint8_t>& address) const = 0;

    // Relay destination of the partner earbud, shared by all devices: entry type, then id.
    virtual std::array<uint8_t, 2> relayDestination() const = 0;
    virtual void setRelayDestination(uint8_t type, uint8_t id) = 0;
};

// A directory without devices; it keeps a relay destination, which a directory installed later
// takes over. It stands in until the SDK manager exists, and is a base for directories that
// answer a few look-ups only.
class EmptyDeviceDirectory : public IDeviceDirectory {
public:
    std::shared_ptr<DeviceState> stateOf(uint16_t) const override { return nullptr; }
    std::shared_ptr<DeviceState> localStateOf(uint16_t) const override { return nullptr; }
    std::shared_ptr<DeviceState> receiverOf(uint16_t, uint8_t) const override { return nullptr; }
    bool hasRemoteDevices(uint16_t) const override { return false; }
    std::vector<uint8_t> remoteDeviceAddress(uint16_t) const override { return {}; }
    void reportConnectedRemoteDevice(uint16_t, uint8_t) override {}
    void setStoredChannel(uint16_t, uint8_t) override {}
    std::vector<LEAStatusResult> remoteDeviceStatusList(uint16_t) const override { return {}; }
    void updateRemoteDeviceStatus(uint16_t, const LEAStatusResult&, LeaReport) override {}
    void syncRemoteDeviceList(uint16_t, const std::vector<LEAStatusResult>&) override {}
    void checkBondedDeviceStatus(uint16_t, const std::vector<LEAStatusResult>&) override {}
    void removeRemoteDevice(uint16_t, const std::vector<uint8_t>&) override {}
    void setStoredName(uint16_t, const std::vector<uint8_t>&) override {}
    void deliverLeaResult(uint16_t, BaseMessage&, ApiRecordId) override {}
    void setDevLinkType(uint16_t, uint8_t) override {}
    void getLEADeviceList(uint16_t) override {}
    void getAllDeviceInfoList(uint16_t) override {}
    bool isDoingCommit(uint16_t) const override { return false; }
    void markRemoteDeviceDisconnected(uint16_t) override {}
    uint16_t remoteDeviceHandle(uint16_t handle, const std::vector<uint8_t>&) const override {
        return static_cast<uint16_t>((handle & 0xFF00) | 0xFF);
    }
    std::array<uint8_t, 2> relayDestination() const override {
        const uint16_t v = mDestination.load();
        return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    }
    void setRelayDestination(uint8_t type, uint8_t id) override {
        mDestination.store(static_cast<uint16_t>(type | id << 8));
    }

private:
    std::atomic<uint16_t> mDestination{0};
};

// The installed directory, or one that finds no device.
IDeviceDirectory& deviceDirectory();
// Installs a directory (nullptr: none). The relay destination carries over to it.
void installDeviceDirectory(IDeviceDirectory* directory);
