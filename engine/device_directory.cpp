#include "engine/device_directory.h"

#include <atomic>

namespace {

EmptyDeviceDirectory& emptyDirectory() {
    static EmptyDeviceDirectory directory;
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
