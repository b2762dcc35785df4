#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fota/bt_hid_lea_reconnect_timer.h"
#include "relay_fota/relay_fota_control.h"

// Earbud-pair firmware update over LE Audio, each earbud a remote device of a dongle: the pair
// update, with the other earbud sharing this handle's record; after the commit the dongle is
// asked for the earbud's status on a timer of its own until it reports it connected again, and
// the dongle's connection notices take the place of the earbud's MMI-state notice.
class DazaruLEARelayFotaControl : public DazaruRelayFotaControl {
public:
    DazaruLEARelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruLEARelayFotaControl() override;

    // The dongle's connection notices (0x2C92, 0x2CB1) for this earbud's address.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    void notifyConnected() override;
    void startReconnect() override;
    void StopReconnectTimerTask() override;
    void queryFwVersion() override;
    void startDataTransfer(FotaSettings settings) override;

    void StartReconnectTimerTask();
    // The tick, every 5000 ms.
    void checkReconnectCount();
    // The status answer has reached the remote-device list.
    void onRemoteDeviceStatus();

    // The address as the remote-device list held it at construction; empty for none.
    const std::vector<uint8_t> mRemoteAddress;
    std::atomic<int32_t> mLeaReconnectCount{0};

private:
    // The other earbud of the group takes this handle's record.
    void shareRecordWithPartner();

    OwnReconnectTimer mLeaReconnectTimer;
};
