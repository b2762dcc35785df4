// Firmware-update exports: the settings stores, and the actions that reach the update control
// of the device's target.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "engine/fota_data.h"
#include "fota/fota_settings.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

using exports::guardedVoid;
using exports::withDevice;
using exports::withOlderDevice;

DazaruSdkManager& manager() { return DazaruSdkManager::getInstance(); }
FotaSettingsMap& settings() { return FotaSettingsMap::getInstance(); }

// The older exports' settings need no device; their lines go to its slot when there is one.
template <class Body>
void withOlderSettings(const char* name, Body&& body) {
    exports::withOlderHandle(name, 0, [&](const std::shared_ptr<DazaruLocalDevice>& device) {
        body(device ? device->mHandle.load() : uint16_t{0});
        return 0;
    });
}

void warn(uint16_t handle, const char* name, const char* warning) {
    LogSinkRegistry::log(handle, 0, std::string("tag = DazaruSDK, step = ") + name + ", warning = " + warning);
}

// A null path is stored as empty text.
std::string pathText(uint16_t handle, const char* name, const char* path) {
    if (path) return path;
    warn(handle, name, "path is null");
    return std::string();
}

void setHandlePath(const char* name, uint16_t handle, const char* path, std::string FotaSettings::*field) {
    guardedVoid(name, handle, [&] {
        std::string text = pathText(handle, name, path);
        settings().update(handle, [&](FotaSettings& s) { s.*field = std::move(text); });
    });
}

void setOlderPath(const char* name, const char* path, std::string FotaSettings::*field) {
    withOlderSettings(name, [&](uint16_t handle) {
        std::string text = pathText(handle, name, path);
        settings().updateOlder([&](FotaSettings& s) { s.*field = std::move(text); });
    });
}

void setMode(uint16_t handle, int32_t mode) {
    if (const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(handle)) {
        fota->mIsDfuModeSet = true;
        fota->mFotaMode = static_cast<uint32_t>(mode);
    }
}

}  // namespace

// ---- settings ----

void setBatteryLevel(int32_t level) {
    withOlderSettings(__func__,
                      [&](uint16_t) { settings().updateOlder([&](FotaSettings& s) { s.mBatteryLevelThrd = level; }); });
}

void SetBatteryLevelEx(uint16_t handle, int32_t level) {
    guardedVoid(__func__, handle,
                [&] { settings().update(handle, [&](FotaSettings& s) { s.mBatteryLevelThrd = level; }); });
}

void setDfuAgentFilepath(const char* path) { setOlderPath(__func__, path, &FotaSettings::mAgentFilepath); }
void setDfuPartnerFilepath(const char* path) { setOlderPath(__func__, path, &FotaSettings::mPartnerFilepath); }

void SetDfuAgentFilepathEx(uint16_t handle, const char* path) {
    setHandlePath(__func__, handle, path, &FotaSettings::mAgentFilepath);
}
void SetDfuPartnerFilepathEx(uint16_t handle, const char* path) {
    setHandlePath(__func__, handle, path, &FotaSettings::mPartnerFilepath);
}
void SetDfuDeviceFilepathEx(uint16_t handle, const char* path) {
    setHandlePath(__func__, handle, path, &FotaSettings::mDeviceFilepath);
}

void setDfuMode(int32_t mode) {
    const char* name = __func__;
    withOlderSettings(name, [&](uint16_t) {
        const int32_t handle = manager().getHandle(manager().oldApiVid.load(), manager().oldApiPid.load());
        // Without a device for the older ids there is no handle: -256 would name another record.
        if (handle < 0) {
            warn(0, name, "no device for the older ids, mode not set");
            return;
        }
        setMode(static_cast<uint16_t>(handle), mode);
    });
}

void SetDfuModeEx(uint16_t handle, int32_t mode) {
    guardedVoid(__func__, handle, [&] { setMode(handle, mode); });
}

void setPingTimerFlag(int32_t flag) {
    withOlderDevice(__func__, [&](DazaruBaseDevice& d) { d.setPingTimerFlag(static_cast<uint8_t>(flag & 0xFF)); });
}

void SetPingTimerFlagEx(uint16_t handle, int32_t flag) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.setPingTimerFlag(static_cast<uint8_t>(flag & 0xFF)); });
}

// ---- actions ----

void requestDFUInfo(void) {
    withOlderDevice(__func__, [](DazaruBaseDevice& d) { d.requestDFUInfo(); });
}

void RequestDFUInfoEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.requestDFUInfo(); });
}

void startDataTransfer(void) {
    withOlderDevice(__func__, [](DazaruBaseDevice& d) { d.startDataTransfer(settings().older()); });
}

void StartDataTransferEx(uint16_t handle) {
    guardedVoid(__func__, handle, [&] {
        const std::shared_ptr<DazaruBaseDevice> device = manager().getDevice(handle);
        if (!device) return;
        if (std::optional<FotaSettings> copy = settings().startCopy(handle, device->mTarget.load()))
            device->startDataTransfer(std::move(*copy));
    });
}

void applyNewFirmware(int32_t batteryThrd) {
    withOlderDevice(__func__, [&](DazaruBaseDevice& d) { d.applyNewFirmware(batteryThrd); });
}

void ApplyNewFirmwareEx(uint16_t handle, int32_t batteryThrd) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.applyNewFirmware(batteryThrd); });
}

void StopDataTransfer(void) {
    withOlderDevice(__func__, [](DazaruBaseDevice& d) { d.CancelDfu(); });
}

void StopDataTransferEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.CancelDfu(); });
}
