// The reconnect timer that the BT-HID and the LE Audio update controls keep besides the base
// control's, and what their ticks share.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "fota/fota_control.h"

class TimerThread;

// One timer at a time, stopped from any thread, from its own tick too (no join there and no
// tick after), and when its owner goes.
class OwnReconnectTimer {
public:
    explicit OwnReconnectTimer(uint16_t handle);
    ~OwnReconnectTimer();
    OwnReconnectTimer(const OwnReconnectTimer&) = delete;
    OwnReconnectTimer& operator=(const OwnReconnectTimer&) = delete;

    // Stops a running timer, then runs tick every periodMs until stopped.
    void start(std::function<void()> tick, uint32_t periodMs);
    // The same with the control's member as the tick; a tick after the control is gone does
    // nothing.
    template <class Control>
    void start(Control& control, void (Control::*tick)(), uint32_t periodMs) {
        const std::weak_ptr<DazaruCommonControl> weak = control.weak_from_this();
        start(
            [weak, tick] {
                if (auto self = weak.lock()) (static_cast<Control&>(*self).*tick)();
            },
            periodMs);
    }
    // True when a timer was running.
    bool stop();

private:
    const uint16_t mHandle;
    std::mutex mMutex;  // leaf lock: held around the pointer only
    std::unique_ptr<TimerThread> mTimer;
};

// An update control that waits for the rebooted device on a timer of its own.
class OwnTimerFotaControl : public DazaruFotaControl {
public:
    void StopReconnectTimerTask() override;
    void StartReconnectTimerTask();
    // The tick, every 5000 ms.
    virtual void checkReconnectCount() = 0;

protected:
    OwnTimerFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                        const char* className, const char* key);
    virtual OwnReconnectTimer& ownReconnectTimer() = 0;
    // The tick's attempt count, logged.
    uint32_t countAttempt();
    // "Reconnect n..." with the attempt count.
    void reportAttempt();
};
