#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fota/bt_hid_lea_reconnect_timer.h"

// Firmware update of a device reached over Bluetooth HID (target 7). The update runs as on a
// single device; after the commit's reboot a timer of its own re-opens the link at every tick
// and checks the device's MMI state until it is back.
class DazaruBtHidFotaControl : public OwnTimerFotaControl {
public:
    DazaruBtHidFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruBtHidFotaControl() override;

    // Its frames are answers only: indications, the MMI-state notice among them, are left to
    // the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    void startReconnect() override;
    void checkReconnectCount() override;
    // Queues one MMI-state check of the device.
    void CheckBtHidDevice();
    void onBtHidMmiState(uint8_t state);

protected:
    OwnReconnectTimer& ownReconnectTimer() override { return mBtHidReconnectTimer; }

private:
    OwnReconnectTimer mBtHidReconnectTimer;
};
