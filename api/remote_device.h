#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "api/base_device.h"
#include "engine/lea_status_result.h"

// A device reached through a local device acting as a dongle. It runs on the local device's
// host, API scheduler and schedule listener, with controls of its own.
class DazaruRemoteDevice : public DazaruBaseDevice {
public:
    DazaruRemoteDevice(uint16_t handle, std::shared_ptr<ApiScheduleListener> listener,
                       std::shared_ptr<DazaruApiScheduler> scheduler, std::shared_ptr<AbstractHost> host);
    ~DazaruRemoteDevice() override;

    // The connection belongs to the local device.
    int open() override;
    void close() override;

    // Takes the new handle and renames the controls that exist; makes none.
    void updateHandle(uint16_t handle);
    // Runs on these from now on: the local device's, when it made new ones.
    void shareScheduler(std::shared_ptr<ApiScheduleListener> listener, std::shared_ptr<DazaruApiScheduler> scheduler);

    // Keeps the agent channel in the stored status.
    void setStoredChannel(uint8_t channel) override;
    // Keeps at most the block's 64 bytes of the name and zeroes the rest of the block, so a
    // shorter name leaves nothing of a longer one behind; a full block stays unterminated.
    void setStoredName(const std::vector<uint8_t>& name) override;

    // The last status reported for the device; read and written under the local device's
    // list mutex only, which the local device hands over with the device.
    LEAStatusResult mRemoteStatus;
    std::shared_ptr<std::recursive_mutex> mStatusMutex = std::make_shared<std::recursive_mutex>();
};
