// What every export runs its body through: nothing thrown may cross the C boundary into the
// host, and a failure is logged under the export's name.
#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "api/base_device.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "libLinker/common/log_sink_registry.h"

namespace exports {

// Runs body and returns what it returns; on an exception logs "tag = DazaruSDK, <name>,
// exception = ..." for the handle as it is then (body may name it once it knows the device)
// and returns onFailure.
template <class R, class Body>
R guarded(const char* name, const uint16_t& handle, R onFailure, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        LogSinkRegistry::log(handle, 0, std::string("tag = DazaruSDK, ") + name + ", exception = " + e.what());
    } catch (...) {
        LogSinkRegistry::log(handle, 0, std::string("tag = DazaruSDK, ") + name + ", exception = unknown");
    }
    return onFailure;
}

template <class Body>
void guardedVoid(const char* name, const uint16_t& handle, Body&& body) {
    guarded(name, handle, 0, [&] {
        body();
        return 0;
    });
}

// Runs body on the device the handle names and returns its value; noDevice when the handle
// names none or anything throws.
template <class R, class Body>
R withDevice(const char* name, uint16_t handle, R noDevice, Body&& body) {
    return guarded(name, handle, noDevice, [&]() -> R {
        const std::shared_ptr<DazaruBaseDevice> device = DazaruSdkManager::getInstance().getDevice(handle);
        if (!device) return noDevice;
        return body(*device);
    });
}

// The same for a body without a value: an unknown handle does nothing.
template <class Body>
void withDevice(const char* name, uint16_t handle, Body&& body) {
    guardedVoid(name, handle, [&] {
        if (const std::shared_ptr<DazaruBaseDevice> device = DazaruSdkManager::getInstance().getDevice(handle))
            body(*device);
    });
}

// The older exports' device, the one of the ids last given to the older start-up: body gets
// it (empty when there is none), looked up inside the guard; a failure is logged for its
// handle once it is known, else for the first slot.
template <class R, class Body>
R withOlderHandle(const char* name, R onFailure, Body&& body) {
    uint16_t logHandle = 0;
    return guarded(name, logHandle, onFailure, [&]() -> R {
        const std::shared_ptr<DazaruLocalDevice> device = DazaruSdkManager::getInstance().oldApiDevice();
        if (device) logHandle = device->mHandle;
        return body(device);
    });
}

// Runs body on the older exports' device and returns its value; noDevice without one.
template <class R, class Body>
R withOlderDevice(const char* name, R noDevice, Body&& body) {
    return withOlderHandle(name, noDevice, [&](const std::shared_ptr<DazaruLocalDevice>& device) -> R {
        return device ? body(static_cast<DazaruBaseDevice&>(*device)) : noDevice;
    });
}

template <class Body>
void withOlderDevice(const char* name, Body&& body) {
    withOlderDevice(name, 0, [&](DazaruBaseDevice& device) {
        body(device);
        return 0;
    });
}

}  // namespace exports
