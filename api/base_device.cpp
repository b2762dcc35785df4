#include "api/base_device.h"

#include "libLinker/common/log_sink_registry.h"

DazaruBaseDevice::DazaruBaseDevice(uint16_t handle, std::shared_ptr<AbstractHost> host)
    : mTag(makeLogTag("DazaruBaseDevice", handle)), mHandle(handle), mHost(std::move(host)) {}

DazaruBaseDevice::~DazaruBaseDevice() = default;

bool DazaruBaseDevice::isUsbHidLink() const {
    // Devices are only ever created on USB HID; a COM-port host reports itself once hosts
    // carry their link parameters here.
    return true;
}

std::shared_ptr<DazaruBaseDevice> DazaruBaseDevice::findRemoteDevice(uint16_t) const { return nullptr; }

bool DazaruBaseDevice::hasRemoteDevices() const { return false; }

std::vector<uint8_t> DazaruBaseDevice::remoteDeviceAddress(uint16_t) const { return {}; }

void DazaruBaseDevice::reportConnectedRemoteDevice(uint8_t) {}

void DazaruBaseDevice::setStoredChannel(uint8_t) {}
