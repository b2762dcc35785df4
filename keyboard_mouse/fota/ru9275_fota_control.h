// The keyboard/mouse chip's firmware update: a control of its own that chains the update's
// tasks through their completion callbacks (information query, image check and erase,
// programming, checksum; on the host's commit the area switch and the reconnection), reports its
// steps and the programming's progress, and cancels. With the settings' link-change flag it first
// waits for the device to come back on its new link.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/common_control.h"
#include "fota/fota_settings.h"
#include "libLinker/common/timer_thread.h"

struct RgbSaveJob;

class DazaruRU9275FotaControl : public DazaruCommonControl {
public:
    DazaruRU9275FotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruRU9275FotaControl() override;

    void notifyAppListenerProgress(int kind, std::shared_ptr<DazaruBaseTask> task, int completed, int total) override;
    // Drops the queued and outstanding work; reports nothing.
    void cancelFota() override;
    // The callback of the area switch: the reconnection.
    virtual void startReconnect();
    // The running image's version and product category (record 30025).
    virtual void queryFwVersion();

    void startDataTransfer(FotaSettings settings);
    void startCommitProcess(int32_t batteryThrd);

    // The steps the tasks' completion callbacks run, on the receive thread.
    void handleQueriedStates();
    void startCisBleTimerTask();
    void startSingleFota9275();
    void handleQueriedStatesChecksumPass();

    // What the planning and the programming call when they stop the update: the control drops its
    // work and delivers {10013, STATUS_FAIL, text}.
    std::function<void(const std::string&)> writeFailureHandler();

    // The lighting data save: the store id query, the file check (saveRGBData), the save task,
    // its success record (saveRGBFinished). Each save carries its own path, parameter and id.
    bool saveRGB(uint32_t rgbParam, const char* path);
    void saveRGBData(const std::shared_ptr<RgbSaveJob>& job);
    void saveRGBFinished();

    // The reconnection after the area switch: a timer probes the restarting chip with version
    // queries until it answers (10008 "Connect OK", "DFU SUCCESS") or ten probes went out
    // (10007 "REBOOT_FAIL"). Each tick's probe takes the place of one still unanswered, and a
    // stop drops it too.
    void StartReconnectTimerTask();
    void StopReconnectTimerTask();
    void reOpenRemoteDevice();
    void checkReconnection();
    // The wait for the link change: a timer asks the device whether it is ready, then starts the
    // writing ("LE connection OK") or gives up after ten queries ("Change_CIS2LE_FAIL").
    void stopCisBleTimerTask();

    std::atomic<uint8_t> mIsUserCancel{0};
    std::atomic<uint8_t> mIsDoingCommit{0};
    std::unique_ptr<TimerThread> mCisBleTimer;
    std::atomic<uint8_t> mIsReconnected{0};
    std::unique_ptr<TimerThread> mReconnectTimer;

private:
    void logStep(const std::string& message) const;
    void deliver(int32_t type, int32_t status, const std::string& message);
    // Runs body under the control mutex, between the three lock lines of `name`; an exception
    // is logged as a step and ends the body.
    void locked(const char* name, const std::function<void()>& body);
    void lockLine(const char* name, const char* suffix) const;
    // A member bound to this control for a task's completion callback; nothing once it is gone.
    std::function<void()> callback(void (DazaruRU9275FotaControl::*step)());

    // The ticks of the two timers. A tick runs under the control mutex and only while its timer
    // is the current one: a stop never waits for a tick under way, so a tick that was waiting
    // for the mutex when its timer was stopped or replaced must not act.
    void onReconnectTick(uint64_t timer);
    void checkCis2BleOK(uint64_t timer);
    // A started timer whose ticks reach this control through a weak pointer.
    std::unique_ptr<TimerThread> startedTimer(void (DazaruRU9275FotaControl::*tick)(uint64_t), uint64_t timer,
                                              uint32_t periodMs);
    // Drops the last probe when it is still the current task, with whatever waits behind it.
    void dropProbe();
    // Guarded by the control mutex: the last probe of the reconnection.
    std::weak_ptr<DazaruBaseTask> mProbe;
    // Guarded by the control mutex: the identity of the running timer, 0 when none.
    uint64_t mReconnectTimerId = 0;
    uint64_t mCisBleTimerId = 0;
    uint64_t mLastTimerId = 0;

    // Set when "APP_INTEGRITY_CHECK_SUCCESS" went out, cleared by the next start: only a
    // verified image is committed.
    std::atomic<bool> mImageVerified{false};
};
