#include "fota/lea_fota_control.h"

#include <algorithm>

#include "engine/codes.h"
#include "engine/connection_state.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "fota/update_tasks.h"
#include "lea/lea_remote_cmd.h"

namespace {

constexpr int kReconnectTimerDelayMs = 1000;
constexpr uint8_t kIndication = 0x5D;
constexpr uint16_t kConnectionNotice = 0x2C92;
constexpr uint16_t kStatusNotice = 0x2CB1;
// Routing byte, then the frame: the later notice's address ends at byte 16.
constexpr size_t kNoticeMinLength = 18;
constexpr size_t kAddressLength = 7;

uint16_t le16(const std::vector<uint8_t>& f, size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); }

// What the host reads from a status notice: 1 (connected) as "3", 0 (gone) as "1".
std::string noticeText(uint8_t status) {
    switch (status) {
    case 1: return "3";
    case 0: return "1";
    default: return "";
    }
}

}  // namespace

DazaruLEAFotaControl::DazaruLEAFotaControl(uint16_t handle, IApiScheduleListener* listener,
                                           std::shared_ptr<AbstractHost> host)
    : OwnTimerFotaControl(handle, listener, std::move(host), "DazaruLEAFotaControl", controlKey(ControlKind::LEAFota)),
      mRemoteAddress(deviceDirectory().remoteDeviceAddress(handle)),
      mLeaReconnectTimer(handle) {}

// The base's destruction stops only the base's timers.
DazaruLEAFotaControl::~DazaruLEAFotaControl() { mLeaReconnectTimer.stop(); }

void DazaruLEAFotaControl::queryFwVersion() {
    mIsDeviceCancelled = false;
    mIsUserCancelled = false;
    if (routeType() == 1) addTask(std::make_shared<GetLEAConnectionStatusTask>(mHandle));
    auto version = std::make_shared<QueryFwVersionTask>(mHandle);
    version->mIsReportResult = true;
    addTask(version);
}

void DazaruLEAFotaControl::startReconnect() {
    // Not through the dongle: the link itself is re-opened, as on a single device.
    if (routeType() != 1) {
        OwnTimerFotaControl::startReconnect();
        return;
    }
    const uint64_t since = stopCount();
    mReconnecting = true;
    report(FotaResultType::Reconnect, EngineStatus::Reconnect, "Start to reconnect");
    if (!waitUnlessStopped(kReconnectTimerDelayMs) || stopCount() != since) return;
    StartReconnectTimerTask();
}

void DazaruLEAFotaControl::checkReconnectCount() {
    if (!endsAttempts(countAttempt())) reOpenRemoteDevice();
}

void DazaruLEAFotaControl::reOpenRemoteDevice() {
    logStep("reOpenRemoteDevice()");
    auto status = std::make_shared<LEAGetDeviceStatusTask>(mHandle);
    status->mAddress = mRemoteAddress;
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    status->mOnDeviceStatus = [weak] {
        if (auto self = weak.lock()) static_cast<DazaruLEAFotaControl&>(*self).onDeviceStatus();
    };
    addTask(status);
}

void DazaruLEAFotaControl::onDeviceStatus() {
    bool active = false;
    for (const LEAStatusResult& entry : deviceDirectory().remoteDeviceStatusList(mHandle))
        if (entry.remote_handle_id == mHandle) active = entry.state == 1;
    mIsReconnected = active;
    reportAttempt();
}

bool DazaruLEAFotaControl::isNotifyFromDevice(const std::vector<uint8_t>& frame) {
    if (frame.size() < kNoticeMinLength || frame[2] != kIndication) return false;
    size_t statusAt;
    switch (le16(frame, 5)) {
    case kConnectionNotice: statusAt = 8; break;
    case kStatusNotice: statusAt = 9; break;
    default: return false;
    }
    logStep("Get notify for status update from device.");
    logStep("notify packet = " + toPrefixedHex(frame));
    const auto from = frame.begin() + static_cast<std::ptrdiff_t>(statusAt + 1);
    if (!std::equal(from, from + static_cast<std::ptrdiff_t>(kAddressLength), mRemoteAddress.begin(),
                    mRemoteAddress.end()))
        return false;
    const uint8_t status = frame[statusAt];
    int engineStatus = EngineStatus::Notify;
    if (mIsFotaRunning && !mIsDoingCommit && routeType() == 1 && status == 0) {
        logStep("Stop DFU.");
        stopOnFail();
        engineStatus = EngineStatus::Cancel;
    }
    report(0, engineStatus, noticeText(status));
    return true;
}
