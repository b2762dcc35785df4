// What the single-device and the earbud-pair update controls share: the send window, the
// flags the engine steers them by, the clean-up, the cancel, the device's own stop request, its
// role hand-over and MMI-state notices, the ping timer and the reconnection after the commit.
// The two controls differ in their chains, their progress, their state evaluation and commit,
// and in a few values of the shared steps (the Variant).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/common_control.h"
#include "fota/fota_settings.h"

class TimerThread;

class FotaControlBase : public DazaruCommonControl {
public:
    ~FotaControlBase() override;

    // The next frame for the Tx scheduler, after choosing the window: 4 in active mode or on
    // an LE Audio dongle link, else 1 with a 200-ms pause per frame.
    std::vector<uint8_t> getData() override;
    // The engine's clean-up, then the handle's block lists and counters.
    void clearResource() override;
    void destroy() override;
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    bool isDeviceRhoDone(const std::vector<uint8_t>& frame) override;
    void stop() override;
    void stopOnFail() override;
    bool isDeviceCancelRequest(const std::vector<uint8_t>& frame) override;
    void setCancelFlag(bool flag) override;
    void setCommitFlag(bool flag) override;
    bool isDoingCommit() override;
    bool isDeviceCancelled() override;
    bool isUserCancelled() override;
    void cancelFota() override;

    // Stores the update's settings, resets counters, flags and window, and queues the chain
    // when the image paths are set.
    virtual void startDataTransfer(FotaSettings settings);
    // Builds and queues the update's tasks.
    virtual void startResumableEraseProgramFotaV2StorageExt() = 0;
    virtual void startCommitProcess(int32_t batteryThrd) = 0;
    virtual void queryFwVersion() = 0;
    // The host's cancel.
    virtual void userCancel();
    // The commit was accepted: wait for the rebooting device.
    virtual void startReconnect();
    // The commit task's callback: the commit is the device's now, then startReconnect.
    void onCommitAccepted();
    virtual void StopReconnectTimerTask();
    // The device is back after the reboot: ask for its state.
    virtual void notifyConnected() = 0;

    void clearCounter();
    void startPingTimerTask();
    void stopPingTimerTask();
    void StartReconnectTimerTask();
    // Re-opens the link until the device answers or the attempts run out; blocks its caller.
    void checkReconnectTask();
    bool reOpenDevice();
    void reOpenRemoteDevice();
    // The connection check of the version query: state 3 is a connected remote device.
    void onQueryMmiState(uint8_t state);
    // The check after the reboot.
    void onReconnectMmiState(uint8_t state);

    std::atomic<bool> mIsDeviceCancelled{false};
    std::atomic<bool> mIsUserCancelled{false};
    uint32_t mMaxReconnectCount = 30;
    std::atomic<bool> mIsReconnected{false};
    std::atomic<bool> mIsDoingCommit{false};
    std::atomic<bool> mIsFotaRunning{false};
    uint32_t mReopenInterval = 3000;
    uint32_t mMaxPingNoRespCount = 3;
    uint32_t mPingInterval = 9000;
    std::atomic<bool> mPingTimerFlag{true};

    // What the shared steps do differently for one device and for an earbud pair.
    struct Variant {
        uint8_t pingRole;            // the earbud the ping asks
        bool cancelBothRoles;        // the cancel names agent and partner
        int reconnectTimerDelayMs;   // before the reconnect timer starts (route 1)
        int firstReopenDelayMs;      // before the first re-open (other routes)
        bool countsFromZero;         // the out-of-expectation lines show count - 1
        bool logsStopDfu;            // "Stop DFU." when a notice stops the transfer
        bool twoImages;              // the agent's and the partner's image
    };

protected:
    void logWindowPick(size_t windowSize, WindowPick pick) const override;
    FotaControlBase(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                    const std::string& className, const char* key, const Variant& variant);

    void logStep(const std::string& message) const;
    // A report through the engine's result delivery.
    void report(int type, int status, const std::string& message);
    // The handle's route type (mCmdRecipient).
    uint32_t routeType() const;
    // Waits for the library interval; false when the control was stopped meanwhile.
    bool waitUnlessStopped(int ms);
    // A dongle's LE connection notice (0x2C92, 0x2CB1) about the device with that address:
    // reported, and a transfer on route 1 stopped when the device dropped off. False for any
    // other frame and for another device's notice.
    bool takeLeConnectionNotice(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& address);
    // Asks the dongle for the status of the remote device with that address; `onStatus` runs on
    // this control, while it lives, once the answer has reached the remote-device list.
    void queueLeDeviceStatus(const std::vector<uint8_t>& address, void (*onStatus)(FotaControlBase&));
    // Whether the dongle's remote-device list holds this handle connected.
    bool isRemoteDeviceConnected() const;
    // The stop count at the start of a wait sequence.
    uint64_t stopCount() const { return mStops.load(); }
    // The image is verified: "APP_INTEGRITY_CHECK_SUCCESS", with the ping timer started first
    // (a host that commits from its callback stops it) unless a commit is under way.
    void reportIntegrityChecked();
    // What both commits do before their tasks are queued: the ping and response timers
    // stopped, the scheduler released, action Commit, the threshold stored, the flags set.
    void beginCommit(int32_t batteryThrd);
    // The commit's evaluation (or its end by a clean-up): flags, paths and action reset, no
    // ping.
    void endCommit();
    // From the commit's acceptance to the end of the reconnection: a clean-up keeps the count.
    std::atomic<bool> mReconnecting{false};
    // A reconnect tick's end of the reconnection: past the attempts allowed "REBOOT_FAIL" (the
    // error line shows shownCount), with the device back "Connect OK" and the state query; either
    // stops the reconnect timer. False when the tick goes on to another attempt.
    bool endsReconnection(uint32_t count, uint32_t shownCount);
    // The image file is gone: "FOTA_BIN_FILE_NOT_FOUND", and the update stops.
    void onImageMissing();
    // Gives a start chain's tasks a chain id of their own: a decision of the chain leaves out
    // tasks of this chain only.
    uint64_t markChain(const std::vector<std::shared_ptr<DazaruBaseTask>>& chain);
    // Queues the chain; behind a dongle not yet in update mode its link-type query goes first.
    void queueChain(const std::vector<std::shared_ptr<DazaruBaseTask>>& chain, uint64_t id);

private:
    std::unique_ptr<TimerThread> startedTimer(void (FotaControlBase::*tick)(), uint32_t periodMs);
    // A clean-up drops a commit the device has not taken yet: the update is back where the
    // host may commit, cancel or start again. False when there was none.
    bool dropPendingCommit();
    void sendPingReqTask();
    void checkReconnectCount();
    void endWaits();

    const Variant mVariant;
    std::unique_ptr<TimerThread> mFotaPingTimer;
    std::unique_ptr<TimerThread> mReconnectTimer;
    std::mutex mTimerMutex;  // leaf lock of the two timers
    std::atomic<uint64_t> mStops{0};
    std::atomic<uint64_t> mChains{0};
    // From the commit's start until the device takes it (or a clean-up drops it).
    std::atomic<bool> mCommitPending{false};
    std::mutex mWaitMutex;
    std::condition_variable mWaitCondition;
};
