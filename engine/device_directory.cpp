#include "engine/device_directory.h"

#include <atomic>

namespace {

// Stands in until the SDK manager exists: no devices, but a relay destination that the
// manager takes over, so a destination set before it was made is not lost.
class EmptyDirectory : public IDeviceDirectory {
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

EmptyDirectory& emptyDirectory() {
    static EmptyDirectory directory;
    return directory;
}

std::atomic<IDeviceDirectory*> gDirectory{nullptr};

}  // namespace

IDeviceDirectory& deviceDirectory() {
    IDeviceDirectory* directory = gDirectory.load();
    return directory ? *directory : emptyDirectory();
}

void installDeviceDirectory(IDeviceDirectory* directory) {
    const std::array<uint8_t, 2> destination = deviceDirectory().relayDestination();
    IDeviceDirectory& next = directory ? *directory : emptyDirectory();
    next.setRelayDestination(destination[0], destination[1]);
    gDirectory.store(directory);
}
