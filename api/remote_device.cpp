#include "api/remote_device.h"

#include <algorithm>

#include "engine/common_control.h"
#include "libLinker/common/log_sink_registry.h"

DazaruRemoteDevice::DazaruRemoteDevice(uint16_t handle, std::shared_ptr<ApiScheduleListener> listener,
                                       std::shared_ptr<DazaruApiScheduler> scheduler,
                                       std::shared_ptr<AbstractHost> host)
    : DazaruBaseDevice(handle, std::move(host)) {
    setTag(makeLogTag("DazaruRemoteDevice", handle));
    adoptScheduler(std::move(listener), std::move(scheduler));
}

DazaruRemoteDevice::~DazaruRemoteDevice() {
    // The controls leave the shared host now: no listener or offer of theirs stays behind.
    destroyControl();
    mApiResultCallback = nullptr;
}

void DazaruRemoteDevice::setStoredChannel(uint8_t channel) {
    std::shared_ptr<std::recursive_mutex> mutex = mStatusMutex;
    std::lock_guard<std::recursive_mutex> lock(*mutex);
    mRemoteStatus.channel = channel;
}

void DazaruRemoteDevice::setStoredName(const std::vector<uint8_t>& name) {
    std::shared_ptr<std::recursive_mutex> mutex = mStatusMutex;
    std::lock_guard<std::recursive_mutex> lock(*mutex);
    char* block = mRemoteStatus.name;
    const size_t n = std::min(name.size(), sizeof mRemoteStatus.name);
    std::fill(block, block + sizeof mRemoteStatus.name, '\0');
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), block);
}

void DazaruRemoteDevice::shareScheduler(std::shared_ptr<ApiScheduleListener> listener,
                                        std::shared_ptr<DazaruApiScheduler> scheduler) {
    adoptScheduler(std::move(listener), std::move(scheduler));
}

int DazaruRemoteDevice::open() { return 1; }

void DazaruRemoteDevice::close() {}

void DazaruRemoteDevice::updateHandle(uint16_t handle) {
    static const struct {
        ControlKind kind;
        const char* className;
    } kRenamed[] = {
        {ControlKind::Fota, "DazaruFotaControl"},
        {ControlKind::LEAFota, "DazaruLEAFotaControl"},
        {ControlKind::RelayFota, "DazaruRelayFotaControl"},
        {ControlKind::LEARelayFota, "DazaruLEARelayFotaControl"},
        {ControlKind::CustomProgram, "DazaruCustomProgramControl"},
        {ControlKind::Common, "DazaruCommonControl"},
        {ControlKind::Mmi, "DazaruMmiControl"},
        {ControlKind::Peq, "DazaruPeqControl"},
        {ControlKind::Dsp, "DazaruDspControl"},
        {ControlKind::LEA, "DazaruLEAControl"},
    };
    mHandle = handle;
    setTag(makeLogTag("DazaruRemoteDevice", handle));
    for (const auto& entry : kRenamed)
        if (std::shared_ptr<DazaruCommonControl> control = existingControl(entry.kind))
            control->setHandle(handle, entry.className);
}
