#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DazaruBaseDevice;
class GeneralHost;

// One initialised product: its connection and the local device that runs on it. Declared
// in this order so the device is released before the host it runs on.
struct SdkDeviceEntry {
    std::shared_ptr<GeneralHost> host;
    std::shared_ptr<DazaruBaseDevice> device;
};

// The process-wide way from a device handle to a device.
class DazaruSdkManager {
public:
    static DazaruSdkManager& getInstance();

    // Low byte 0: the local device of entry handle >> 8; otherwise the remote device with
    // that full handle. Empty when there is none.
    std::shared_ptr<DazaruBaseDevice> getDevice(uint16_t handle) const;
    // The local device of entry handle >> 8, whatever the low byte.
    std::shared_ptr<DazaruBaseDevice> getLocalDevice(uint16_t handle) const;

    // Appends an entry and returns its handle (index << 8), or -1 once 256 entries exist and
    // no further handle fits 16 bits. Start-up code and tests register devices through it;
    // like every change of the entries, it must not run alongside lookups.
    int32_t addEntry(std::shared_ptr<GeneralHost> host, std::shared_ptr<DazaruBaseDevice> device);
    // Drops every entry; the next entry gets index 0 again.
    void removeAll();

    // Relay destination of the partner earbud, shared by all devices: entry type, then id.
    std::array<uint8_t, 2> relayDestination() const;
    void setRelayDestination(uint8_t type, uint8_t id);

    // Both bytes in one value (type in the low byte, id in the high byte), so a reader never
    // sees one byte of an old destination with one of a new one.
    std::atomic<uint16_t> mRelayDestination{0};

private:
    DazaruSdkManager() = default;
    ~DazaruSdkManager() = default;
    DazaruSdkManager(const DazaruSdkManager&) = delete;
    DazaruSdkManager& operator=(const DazaruSdkManager&) = delete;

    std::string mName = "DazaruSDK";
    std::vector<SdkDeviceEntry> mEntries;
};
