#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "api/base_device.h"
#include "engine/lea_status_result.h"

class DazaruRemoteDevice;

// The device on the USB link. As a dongle it keeps the remote devices behind it, named by
// the remote ids of the dongle's reports.
//
// Every operation on the list holds mListMutex for its whole length. Remote devices that
// leave the list are released after the mutex, so their controls never go under it.
class DazaruLocalDevice : public DazaruBaseDevice {
public:
    DazaruLocalDevice(uint16_t handle, std::shared_ptr<AbstractHost> host);
    ~DazaruLocalDevice() override;

    // The base device's open; an open that makes a new API scheduler (the device opened again)
    // hands it to the remote devices, which always run on the local device's current one.
    int open() override;

    std::shared_ptr<DazaruRemoteDevice> getRemoteDevice(uint16_t handle);
    std::vector<uint8_t> QueryRemoteDeviceAddress(uint16_t handle);
    uint16_t QueryRemoteDeviceHandle(std::vector<uint8_t> address);
    uint8_t QueryRemoteDeviceGroupId(std::vector<uint8_t> address);
    bool isRemoteDeviceActive(uint16_t handle);
    // Every remote device stored with the handle: connected flag 0.
    void markRemoteDeviceDisconnected(uint16_t handle);
    std::vector<std::shared_ptr<DazaruRemoteDevice>> getRemoteDeviceList();

    // What the report does not carry (by its source) keeps its stored value; an unknown-status
    // report adds no device.
    void UpdateRemoteDeviceStatus(LEAStatusResult& report, LeaReport source = LeaReport::Full);
    // A connected device stays, named by the records or not.
    void CheckBoundedDeviceStatus(std::vector<LEAStatusResult> bonded);
    void syncRemoteDeviceList(std::vector<LEAStatusResult> connected);
    // Removes the remote device with that address, if there is one.
    void removeRemoteDevice(const std::vector<uint8_t>& address);

    std::shared_ptr<DazaruBaseDevice> findRemoteDevice(uint16_t handle) const override;
    bool hasRemoteDevices() const override;
    std::vector<uint8_t> remoteDeviceAddress(uint16_t handle) const override;
    void reportConnectedRemoteDevice(uint8_t remoteId) override;

    // Copies of stored statuses, taken under the list mutex.
    bool copyRemoteDeviceStatus(uint16_t handle, LEAStatusResult& out);
    std::vector<LEAStatusResult> copyRemoteDeviceStatusList();

private:
    using RemoteList = std::vector<std::shared_ptr<DazaruRemoteDevice>>;

    void logStep(const std::string& text) const;
    void logListEntry(const DazaruRemoteDevice& device) const;
    // Under mListMutex: moves every unlisted device into `removed`, the connected ones too
    // unless keepConnected.
    void removeUnlisted(RemoteList& removed, bool keepConnected);

    RemoteList remote_device_list_;
    // Shared with the remote devices, whose stored statuses it guards as well.
    std::shared_ptr<std::recursive_mutex> mListMutexPtr = std::make_shared<std::recursive_mutex>();
    std::recursive_mutex& mListMutex = *mListMutexPtr;
};
