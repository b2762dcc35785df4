#include "api/sdk_manager.h"

#include "api/base_device.h"
#include "api/local_device.h"
#include "api/remote_device.h"

DazaruSdkManager& DazaruSdkManager::getInstance() {
    static DazaruSdkManager manager;
    return manager;
}

std::shared_ptr<DazaruBaseDevice> DazaruSdkManager::getDevice(uint16_t handle) const {
    const size_t index = handle >> 8;
    if (index >= mEntries.size()) return nullptr;
    if ((handle & 0xFF) == 0) return mEntries[index].device;
    auto local = std::dynamic_pointer_cast<DazaruLocalDevice>(mEntries[index].device);
    if (!local) return nullptr;
    return local->getRemoteDevice(handle);
}

std::shared_ptr<DazaruBaseDevice> DazaruSdkManager::getLocalDevice(uint16_t handle) const {
    const size_t index = handle >> 8;
    if (index >= mEntries.size()) return nullptr;
    return mEntries[index].device;
}

int32_t DazaruSdkManager::addEntry(std::shared_ptr<GeneralHost> host,
                                   std::shared_ptr<DazaruBaseDevice> device) {
    if (mEntries.size() >= 256) return -1;
    mEntries.push_back(SdkDeviceEntry{std::move(host), std::move(device)});
    return static_cast<int32_t>((mEntries.size() - 1) << 8);
}

void DazaruSdkManager::removeAll() { mEntries.clear(); }

std::array<uint8_t, 2> DazaruSdkManager::relayDestination() const {
    const uint16_t v = mRelayDestination.load();
    return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
}

void DazaruSdkManager::setRelayDestination(uint8_t type, uint8_t id) {
    mRelayDestination.store(static_cast<uint16_t>(type | id << 8));
}
