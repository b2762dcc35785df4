#include "relay_fota/lea_relay_fota_control.h"

#include "engine/codes.h"
#include "engine/connection_state.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "lea/lea_remote_cmd.h"
#include "engine/lea_status_result.h"
#include "relay_fota/dual_tasks.h"

namespace {

constexpr int kReconnectTimerDelayMs = 1000;
constexpr uint32_t kReconnectPeriodMs = 5000;
constexpr int kStateQueryDelayMs = 5000;
// The second status byte of the earbud whose record is shared.
constexpr uint8_t kSharingEarbud = 0x20;
constexpr uint8_t kNoRemoteId = 0xFF;

}  // namespace

DazaruLEARelayFotaControl::DazaruLEARelayFotaControl(uint16_t handle, IApiScheduleListener* listener,
                                                     std::shared_ptr<AbstractHost> host)
    : DazaruRelayFotaControl(handle, listener, std::move(host), "DazaruLEARelayFotaControl",
                             controlKey(ControlKind::LEARelayFota)),
      mRemoteAddress(deviceDirectory().remoteDeviceAddress(handle)),
      mLeaReconnectTimer(handle) {}

// The base's destruction stops only the base's timers; from this timer's own tick the stop
// does not wait for it.
DazaruLEARelayFotaControl::~DazaruLEARelayFotaControl() { mLeaReconnectTimer.stop(); }

// ---- start ----

void DazaruLEARelayFotaControl::startDataTransfer(FotaSettings settings) {
    DazaruRelayFotaControl::startDataTransfer(std::move(settings));
    mLeaReconnectCount = 0;
    shareRecordWithPartner();
}

void DazaruLEARelayFotaControl::shareRecordWithPartner() {
    const std::vector<LEAStatusResult> list = deviceDirectory().remoteDeviceStatusList(mHandle);
    const LEAStatusResult* own = nullptr;
    for (const LEAStatusResult& entry : list)
        if (entry.remote_handle_id == mHandle) {
            own = &entry;
            break;
        }
    if (!own) return;
    for (const LEAStatusResult& entry : list) {
        if (entry.group_id != own->group_id || entry.group_extra != kSharingEarbud) continue;
        const uint16_t other = static_cast<uint16_t>((mHandle & 0xFF00) | (entry.remote_handle_id & 0xFF));
        // This earbud itself: its record is its own already.
        if (other != mHandle) FotaDataMap::getInstance().shareRecord(mHandle, other);
        return;
    }
}

void DazaruLEARelayFotaControl::queryFwVersion() {
    mIsDeviceCancelled = false;
    mIsUserCancelled = false;
    if (routeType() == 1) {
        auto connection = std::make_shared<GetLEATwsConnectionStatusTask>(mHandle);
        connection->mIsReportResult = true;
        addTask(connection);
    }
    auto version = std::make_shared<DualQueryFwVersionTask>(mHandle);
    version->mIsReportResult = true;
    addTask(version);
}

// ---- the dongle's notices ----

bool DazaruLEARelayFotaControl::isNotifyFromDevice(const std::vector<uint8_t>& frame) {
    return takeLeConnectionNotice(frame, mRemoteAddress);
}

// ---- reconnection ----

void DazaruLEARelayFotaControl::startReconnect() {
    logStep("Start to check reconnection");
    // Not through the dongle: the link itself is re-opened, as for the pair on its own link.
    if (routeType() != 1) {
        DazaruRelayFotaControl::startReconnect();
        return;
    }
    const uint64_t since = stopCount();
    mReconnecting = true;
    report(FotaResultType::Reconnect, EngineStatus::Reconnect, "Start to reconnect");
    // Until the dongle reports it again, the rebooting earbud is not there.
    deviceDirectory().markRemoteDeviceDisconnected(mHandle);
    if (!waitUnlessStopped(kReconnectTimerDelayMs) || stopCount() != since) return;
    StartReconnectTimerTask();
}

void DazaruLEARelayFotaControl::StartReconnectTimerTask() {
    logStep("StartReconnectTimerTask()");
    mLeaReconnectTimer.start(*this, &DazaruLEARelayFotaControl::checkReconnectCount, kReconnectPeriodMs);
}

void DazaruLEARelayFotaControl::StopReconnectTimerTask() {
    logStep("StopReconnectTimerTask()");
    mLeaReconnectTimer.stop();
}

void DazaruLEARelayFotaControl::checkReconnectCount() {
    const int32_t count = ++mLeaReconnectCount;
    logStep("CounterOfReconnect=" + std::to_string(count));
    // The error line counts from zero.
    if (endsReconnection(static_cast<uint32_t>(count), static_cast<uint32_t>(count - 1))) return;
    queueLeDeviceStatus(mRemoteAddress, [](FotaControlBase& self) {
        static_cast<DazaruLEARelayFotaControl&>(self).onRemoteDeviceStatus();
    });
}

void DazaruLEARelayFotaControl::onRemoteDeviceStatus() {
    mIsReconnected = isRemoteDeviceConnected();
    report(FotaResultType::Reconnect, EngineStatus::Notify,
           "Reconnect " + std::to_string(mLeaReconnectCount.load()) + "...");
}

void DazaruLEARelayFotaControl::notifyConnected() {
    logStep("notifyConnected");
    if (!waitUnlessStopped(kStateQueryDelayMs)) return;
    if (routeType() == 1) {
        auto connection = std::make_shared<GetLEATwsConnectionStatusTask>(mHandle);
        connection->mIsReportResult = true;
        addTask(connection);
    }
    uint16_t handle = deviceDirectory().remoteDeviceHandle(mHandle, mRemoteAddress);
    // No earbud with the address: a handle naming no device would ask the dongle itself.
    if ((handle & 0xFF) == kNoRemoteId) handle = mHandle;
    queueReconnectInfo(handle);
}
