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
