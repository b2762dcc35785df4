#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fota/bt_hid_lea_reconnect_timer.h"

// Firmware update of a device reached over LE Audio, above all a remote device behind a
// dongle: the update runs as on a single device; after the commit's reboot the dongle is asked
// for the device's status until it reports it connected again, and a dongle notice that the
// device dropped off stops a running transfer.
class DazaruLEAFotaControl : public OwnTimerFotaControl {
public:
    DazaruLEAFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruLEAFotaControl() override;

    // The dongle's status notices (0x2C92, 0x2CB1) for this device's address.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    void startReconnect() override;
    void queryFwVersion() override;
    void checkReconnectCount() override;
    // Asks the dongle for the device's status.
    void reOpenRemoteDevice();
    // The status answer has reached the remote-device list.
    void onDeviceStatus();

protected:
    OwnReconnectTimer& ownReconnectTimer() override { return mLeaReconnectTimer; }

private:
    const std::vector<uint8_t> mRemoteAddress;  // as the remote-device list held it at construction
    OwnReconnectTimer mLeaReconnectTimer;
};
