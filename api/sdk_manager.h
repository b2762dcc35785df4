#pragma once
#include <shared_mutex>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/gain_chat_settings.h"
#include "engine/device_directory.h"

class DazaruBaseDevice;
class DazaruLocalDevice;
class GeneralHost;

// One initialised product: its connection and the local device that runs on it. Declared
// in this order so the device is released before the host it runs on. An entry without a
// host is a free slot.
struct SdkDeviceEntry {
    std::shared_ptr<GeneralHost> host;
    std::shared_ptr<DazaruBaseDevice> device;
};

// The process-wide way from vendor/product ids and device handles to devices, and the device
// directory of the engine (installed when the manager is made).
//
// Takes no lock: the start-up and close exports, which change the entries, must not overlap
// any other export; lookups only read.
class DazaruSdkManager : public IDeviceDirectory {
public:
    using LogCallback = void (*)(int level, const char* text);

    static DazaruSdkManager& getInstance();

    // Creates an unopened entry for the ids and returns its handle (index << 8); -2 when an
    // entry for the ids exists, -1 when no further handle fits 16 bits.
    int32_t findOrCreateDevice(uint16_t vid, uint16_t pid);
    // The handle of the entry for the ids; -256 when there is none.
    int32_t getHandle(uint16_t vid, uint16_t pid) const;
    std::shared_ptr<DazaruLocalDevice> getDeviceByIds(uint16_t vid, uint16_t pid) const;

    // Low byte 0: the local device of entry handle >> 8; otherwise the remote device with
    // that full handle. Empty when there is none.
    std::shared_ptr<DazaruBaseDevice> getDevice(uint16_t handle) const;
    // The local device of entry handle >> 8, whatever the low byte.
    std::shared_ptr<DazaruBaseDevice> getLocalDevice(uint16_t handle) const;

    // Start-up of the older exports: finds or creates the entry, hands it the older family's
    // log callback and connected-device type and opens it, also when it is open already.
    // 1 when opened, -1 when the bus did not open or no entry could be made.
    int32_t initializeByIds(uint16_t vid, uint16_t pid);
    // Closes every device and removes every entry; the next entry gets index 0 again.
    void closeAllDevices();

    // Appends an entry and returns its handle (index << 8), or -1 once 256 entries exist.
    // Tests register devices through it; like every change of the entries, it must not run
    // alongside lookups.
    int32_t addEntry(std::shared_ptr<GeneralHost> host, std::shared_ptr<DazaruBaseDevice> device);
    // Drops every entry without closing anything.
    void removeAll();

    // Relay destination of the partner earbud, shared by all devices: entry type, then id.
    std::array<uint8_t, 2> relayDestination() const override;
    void setRelayDestination(uint8_t type, uint8_t id) override;

    // The device directory, on the devices above.
    std::shared_ptr<DeviceState> stateOf(uint16_t handle) const override;
    std::shared_ptr<DeviceState> localStateOf(uint16_t handle) const override;
    std::shared_ptr<DeviceState> receiverOf(uint16_t handle, uint8_t id) const override;
    bool hasRemoteDevices(uint16_t handle) const override;
    std::vector<uint8_t> remoteDeviceAddress(uint16_t handle) const override;
    void reportConnectedRemoteDevice(uint16_t handle, uint8_t remoteId) override;
    void setStoredChannel(uint16_t handle, uint8_t channel) override;
    std::vector<LEAStatusResult> remoteDeviceStatusList(uint16_t handle) const override;
    void updateRemoteDeviceStatus(uint16_t handle, const LEAStatusResult& report, LeaReport source) override;
    void syncRemoteDeviceList(uint16_t handle, const std::vector<LEAStatusResult>& records) override;
    void checkBondedDeviceStatus(uint16_t handle, const std::vector<LEAStatusResult>& records) override;
    void removeRemoteDevice(uint16_t handle, const std::vector<uint8_t>& address) override;
    void setStoredName(uint16_t handle, const std::vector<uint8_t>& name) override;
    void deliverLeaResult(uint16_t handle, BaseMessage& record, ApiRecordId recordId) override;
    void setDevLinkType(uint16_t handle, uint8_t linkType) override;
    void getLEADeviceList(uint16_t handle) override;
    void getAllDeviceInfoList(uint16_t handle) override;
    bool isDoingCommit(uint16_t handle) const override;
    void markRemoteDeviceDisconnected(uint16_t handle) override;
    uint16_t remoteDeviceHandle(uint16_t handle, const std::vector<uint8_t>& address) const override;

    // Test seam: called at the start of every device look-up, with the handle (kLookupByIds for a
    // look-up by vendor and product id); a probe that throws stands for a look-up that fails.
    using LookupProbe = void (*)(uint16_t handle);
    static constexpr uint16_t kLookupByIds = 0xFFFF;
    std::atomic<LookupProbe> mLookupProbe{nullptr};

    // The device of the ids last given to the older start-up; empty when there is none.
    std::shared_ptr<DazaruLocalDevice> oldApiDevice() const;

    // Both bytes in one value (type in the low byte, id in the high byte), so a reader never
    // sees one byte of an old destination with one of a new one.
    std::atomic<uint16_t> mRelayDestination{0};

    // Connected-device type of the older exports; the device takes it at the older start-up.
    std::atomic<int32_t> oldApiConnectedDeviceType{-1};
    // Game/chat balance settings of the older exports; the save command sends it whole. One
    // record for the process, kept (with its lock) beside the tasks that read and write it.
    GainChatSettingsStore& gainChatSettings() const { return GainChatSettingsStore::instance(); }

    // The rest of the older family's state: the ids of its last start-up and the log
    // callback it hands to the device at the next one.
    std::atomic<uint16_t> oldApiVid{0};
    std::atomic<uint16_t> oldApiPid{0};
    std::atomic<LogCallback> oldApiLogCallback{nullptr};

private:
    DazaruSdkManager();
    ~DazaruSdkManager() override;
    DazaruSdkManager(const DazaruSdkManager&) = delete;
    DazaruSdkManager& operator=(const DazaruSdkManager&) = delete;

    // The handle's local device when it keeps a remote-device list, or empty.
    std::shared_ptr<DazaruLocalDevice> dongleOf(uint16_t handle) const;
    // The remote device (handle & 0xFF00) | id of the handle's local device, or empty.
    std::shared_ptr<DazaruBaseDevice> receivingDevice(uint16_t handle, uint8_t id) const;
    // Index of the first entry with a host for these ids; -1 when there is none. Under mEntriesMutex.
    int findIndex(uint16_t vid, uint16_t pid) const;
    // Empties the entry list and hands its entries to the caller, to be released outside the lock.
    std::vector<SdkDeviceEntry> takeEntries();

    std::string mName = "DazaruSDK";
    // The receive and timer threads look devices up while an application thread may add or
    // remove entries: lookups share the lock, changes take it alone. Devices are closed and
    // destroyed outside it (their threads look devices up while they stop).
    mutable std::shared_mutex mEntriesMutex;
    std::vector<SdkDeviceEntry> mEntries;
};
