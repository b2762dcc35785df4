// Start-up, shut-down, handle and callback exports.
#include <memory>
#include <string>

#include "DazaruHidCoreLib.h"
#include "api/api_info.h"
#include "api/base_device.h"
#include "api/crash_dump.h"
#include "api/export_guard.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr uint8_t kTargetKeyboardMouse = 12;

DazaruSdkManager& manager() { return DazaruSdkManager::getInstance(); }

using exports::guarded;
using exports::guardedVoid;
using exports::withOlderDevice;

// Steps of the start-up from taking the entry's device on.
int32_t openEntry(int32_t handle, const InitParams& params) {
    std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(static_cast<uint16_t>(handle));
    if (!device) return -1;
    if (params.logCallback) LogSinkRegistry::setSink(handle >> 8, params.logCallback);
    device->mConnectedDeviceType = static_cast<int32_t>(params.connectedDeviceType & 0xFF);
    // Kept when the open fails: the requests such a device cannot run end through it.
    if (params.apiResultCallback) device->mApiResultCallback = params.apiResultCallback;
    if (device->open() != 1) return -1;
    device->mTarget = static_cast<uint8_t>(params.targetDevice & 0xFF);
    if (params.targetDevice == kTargetKeyboardMouse) {
        device->getRU9275Control();
    } else {
        auto record = std::make_shared<BaseApiScheduleData>();
        record->priority = kApiRequestPriority;
        record->lockerKey = device->mCommonControlKey;
        record->apiInfo.apiId = apiIdValue(ApiId::GET_PRODUCT_CATEGORY);
        record->apiInfo.handle = static_cast<uint16_t>(handle);
        device->addApi(record);
        device->getLEAControl();
    }
    return handle;
}

}  // namespace

int32_t InitializeDazaruSDKEx(InitParams params) {
    return guarded(__func__, 0, int32_t{-1}, [&]() -> int32_t {
        installCrashDumpFilter();
        if (params.vid == 0xFFFF || params.pid == 0xFFFF) return -3;
        if (params.connectedDeviceType == 0xFFFFFFFFu) return -4;
        if (params.targetDevice == 0xFFFFFFFFu) return -5;
        int32_t handle = manager().findOrCreateDevice(params.vid, params.pid);
        if (handle == -1) return -1;  // no handle left
        if (handle == -2) {
            handle = manager().getHandle(params.vid, params.pid);
            std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(static_cast<uint16_t>(handle));
            // A known, opened device keeps its callbacks and target; one whose open failed is
            // opened again rather than handed out unopened.
            if (!device || device->isOpened()) return handle;
        }
        return openEntry(handle, params);
    });
}

int32_t initializeDazaruSDK(uint16_t vid, uint16_t pid) {
    return guarded(__func__, 0, int32_t{-1}, [&] {
        installCrashDumpFilter();
        manager().oldApiVid = vid;
        manager().oldApiPid = pid;
        return manager().initializeByIds(vid, pid);
    });
}

int32_t GetDeviceHandleEx(uint32_t ids) {
    return guarded(__func__, 0, int32_t{-256}, [&] {
        return manager().getHandle(static_cast<uint16_t>(ids & 0xFFFF), static_cast<uint16_t>(ids >> 16));
    });
}

void CloseDazaruSDKEx(void) {
    guardedVoid(__func__, 0, [] { manager().closeAllDevices(); });
}

// The same function under the older name.
extern "C" void closeDazaruSDK(void) __attribute__((alias("CloseDazaruSDKEx")));

void RegisterSetLogEnqueueCallbackEx(uint16_t handle, DzLogCallback callback) {
    guardedVoid(__func__, handle, [&] { LogSinkRegistry::setSink(handle >> 8, callback); });
}

void registerSetLogEnqueueCallback(DzLogCallback callback) {
    guardedVoid(__func__, 0, [&] { manager().oldApiLogCallback = callback; });
}

void RegisterUpdateResultCallbackEx(uint16_t handle, DzUpdateResultCallback callback) {
    guardedVoid(__func__, handle, [&] {
        if (std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(handle))
            device->setUpdateResultCallback(callback);
    });
}

void registerUpdateResultCallback(DzUpdateResultCallback callback) {
    withOlderDevice(__func__, [&](DazaruBaseDevice& device) { device.setUpdateResultCallback(callback); });
}

void registerUpdateApiResultCallback(DzApiResultCallback callback) {
    withOlderDevice(__func__, [&](DazaruBaseDevice& device) { device.mApiResultCallback = callback; });
}

void SetTargetDeviceEx(uint16_t handle, uint8_t target) {
    guardedVoid(__func__, handle, [&] {
        if (std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(handle)) device->mTarget = target;
    });
}

int32_t GetTargetDeviceEx(uint16_t handle) {
    return guarded(__func__, handle, int32_t{-1}, [&]() -> int32_t {
        std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(handle);
        return device ? int32_t{device->mTarget.load()} : -1;
    });
}

void setTargetDevice(uint8_t target) {
    withOlderDevice(__func__, [&](DazaruBaseDevice& device) { device.mTarget = target; });
}

void SetConnectedDeviceTypeEx(uint16_t handle, uint8_t type) {
    guardedVoid(__func__, handle, [&] {
        if (std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(handle)) device->mConnectedDeviceType = type;
    });
}

void setConnectedDeviceType(uint8_t type) {
    guardedVoid(__func__, 0, [&] { manager().oldApiConnectedDeviceType = type; });
}

int32_t getConnectedDeviceType(void) {
    return withOlderDevice(__func__, int32_t{-1},
                           [](DazaruBaseDevice& device) { return device.mConnectedDeviceType.load(); });
}

void SetConnectiontMode(uint16_t handle, uint8_t mode) {
    guardedVoid(__func__, handle, [&] {
        if (std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(handle)) device->mConnectionMode = mode;
    });
}

uint8_t GetConnectiontMode(uint16_t handle) {
    return guarded(__func__, handle, uint8_t{0xFF}, [&]() -> uint8_t {
        std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(handle);
        return device ? static_cast<uint8_t>(device->mConnectionMode.load() & 0xFF) : uint8_t{0xFF};
    });
}

void ClearResourceEx(uint16_t handle) {
    guardedVoid(__func__, handle, [&] {
        if (std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(handle)) device->clearResource();
    });
}

void clearResource(void) {
    withOlderDevice(__func__, [](DazaruBaseDevice& device) { device.clearResource(); });
}
