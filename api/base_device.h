#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/api_info.h"
#include "api/request_records.h"
#include "audio/eq_records.h"
#include "audio/gain_chat_settings.h"
#include "dazaru_result.h"
#include "engine/api_handler.h"
#include "engine/api_ids.h"
#include "engine/api_schedule_listener.h"
#include "engine/control_keys.h"
#include "engine/device_state.h"
#include "engine/result.h"
#include "keyboard_mouse/rgb/realtime_rgb_control.h"
#include "mmi/device_info.h"

class AbstractHost;
class DazaruApiScheduler;
class DazaruCommonControl;
class DazaruMmiControl;
class DazaruPeqControl;
class DazaruDspControl;
class DazaruLEAControl;
class DazaruLogDumpControl;
class DazaruCustomProgramControl;
class DazaruFotaControl;
class DazaruBtHidFotaControl;
class DazaruLEAFotaControl;
class DazaruRelayFotaControl;
class DazaruLEARelayFotaControl;
class DazaruRU9275Control;
class DazaruRU9275FotaControl;
struct DfuBinPackageHeader;
struct FotaSettings;

// The control that serves an API id; none for an id outside every route.
std::optional<ControlKind> apiRoute(int32_t apiId);

// The object behind a device handle: its connection, its controls (made on first use), its
// API records; the per-device state that queries, packets and exports share is its DeviceState.
//
// Devices are owned by shared pointers: the API schedule listener reaches its device through
// a weak pointer, so a record never runs on a device that is gone.
//
// Locks: each control slot has a recursive creation mutex, held while a control is made and
// initialised; mStateMutex is a leaf guarding the host, scheduler, listener, tag and control
// pointers, never held while calling out. Neither is held while a control runs a record.
class DazaruBaseDevice : public DeviceState, public std::enable_shared_from_this<DazaruBaseDevice> {
public:
    class ApiScheduleListener : public IApiScheduleListener {
    public:
        ApiScheduleListener(std::weak_ptr<DazaruBaseDevice> device, uint16_t handle);
        void onScheduleUpdated(ApiInfo info) override;
        void onScheduleTimeout(ApiInfo info) override;
        void onScheduleComplete(const std::string& lockerKey, ApiRecordId recordId) override;
        void onScheduleClear(const std::string& lockerKey) override;

        const std::string mName = "ApiScheduleListener";

    private:
        void log(const std::string& text) const;
        std::weak_ptr<DazaruBaseDevice> mDevice;
        uint16_t mHandle;
    };

    // The controls, in member order.
    using ControlKind = ::ControlKind;
    static constexpr size_t kControlKindCount = ::kControlKindCount;

    DazaruBaseDevice(uint16_t handle, std::shared_ptr<AbstractHost> host);
    virtual ~DazaruBaseDevice();

    DazaruBaseDevice(const DazaruBaseDevice&) = delete;
    DazaruBaseDevice& operator=(const DazaruBaseDevice&) = delete;

    virtual int open();
    virtual void close();
    void stop();
    void initControl();
    void destroyControl();

    std::shared_ptr<DazaruFotaControl> getFotaControl();
    std::shared_ptr<DazaruLEAFotaControl> getLEAFotaControl();
    std::shared_ptr<DazaruRelayFotaControl> getRelayFotaControl();
    std::shared_ptr<DazaruLEARelayFotaControl> getLEARelayFotaControl();
    std::shared_ptr<DazaruCustomProgramControl> getCustomProgramControl();
    std::shared_ptr<DazaruBtHidFotaControl> getBtHidFotaControl();
    std::shared_ptr<DazaruCommonControl> getCommonControl();
    std::shared_ptr<DazaruMmiControl> getMmiControl();
    std::shared_ptr<DazaruPeqControl> getPeqControl();
    std::shared_ptr<DazaruDspControl> getDspControl();
    std::shared_ptr<DazaruLEAControl> getLEAControl();
    std::shared_ptr<DazaruLogDumpControl> getLogDumpControl();
    std::shared_ptr<DazaruRU9275Control> getRU9275Control();
    std::shared_ptr<DazaruRU9275FotaControl> getRU9275FotaControl();

    // The control of that kind if it was made and not destroyed; makes none.
    std::shared_ptr<DazaruCommonControl> existingControl(ControlKind kind) const;

    // Queues one API record. A device that was never opened (its start-up failed) ends it at
    // once as an unserved one; a closed device drops it, its host hears no more of it.
    void addApi(std::shared_ptr<BaseApiScheduleData> record);
    // Ends the current record when it is the record `recordId` with that locker key.
    void completeApi(const std::string& lockerKey, ApiRecordId recordId);
    void clearApi(const std::string& lockerKey);
    void execApi(ApiInfo info);
    // A record that nothing runs: logs and reports the failure through the API-result callback
    // and ends the record, so the next one runs.
    void endUnservedRecord(const ApiInfo& info);

    static std::string deviceTypeName(int deviceType);
    static std::string linkTypeName(int linkType);
    // What the common control runs: the engine's common queries, then the host's raw channels
    // and the UC features.
    static const std::vector<ApiHandlerRow>& commonControlApiHandlers();

    // Queues one API record for the control that serves it, with priority High and that
    // control's key, as the exports that build their records themselves do.
    void queueApiRecord(ApiId apiId, ControlKind control, double param1, double param2, std::vector<uint8_t> data);

    // Request methods: each queues one API record.
    void getDeviceType();
    void getTwsConnectStatus();
    void getAgentChannel();
    void getBatteryInfo();
    void checkRemoteStatus();
    void getDeviceInfo();
    void setDeviceName(std::string name);
    void getAllEQSettings();
    void getRunningEQSetting();
    void setEQSetting(int32_t eq_categoryId, uint8_t eq_saveOrNot, EqPayload payload);
    void getAncSettings();
    void setAncSettings(int32_t anc_saveOrNot, AncSettingsRecord settings);
    void getGameChatBalanceSettings();
    // Thresholds outside -9600..9600 are refused through the DSP control's result path (6001,
    // STATUS_FAIL) and queue nothing; otherwise words 0, 1 and 3 of the stored record are set.
    void setGameChatBalanceSettings(GameChatBalanceSettings settings);
    void getGameChatMixRatio();
    void setGameChatMixRatio(uint32_t ratio);
    void getGameMicVolume();
    void setGameMicVolume(uint8_t volume);
    void getGestureStatus();
    void setGestureStatus(GestureSettingsRecord settings);
    void getMmiState();
    void handlePhone(uint32_t action);
    void stopScanRemoteDevice();
    void getLEADeviceList();
    void setDevLinkType(uint8_t linkType);
    void setDongleBisName(std::string text);
    void setDongleBisQos(std::string text);
    void setDongleBisCode(std::string text);
    void setReportRate(uint16_t rate);
    void getReportRate();
    void setPowerSaving(uint32_t idle1timeout, uint32_t idle2timeout, uint32_t standbytimeout);
    void getPowerSaving();
    void setKeyReMap(MouseKeyReMapInfo remap);
    void mouseChangeProfile(int32_t deviceType, uint8_t profile);
    void mouseGetProfile(int32_t deviceType);
    void mouseRestoreSetting(int32_t deviceType);
    void mouseGetBattery(int32_t deviceType);

    // One real-time RGB data frame of the bytes the hexadecimal text holds (two digits a byte,
    // at most byteCount bytes), on the caller's thread. False without a host, for a group without
    // a digit, or when the frame cannot be written.
    bool setRealtimeRGB(uint32_t byteCount, const std::string& text);
    // The channel real-time RGB writes on: the chip's (0x90) for the keyboard/mouse target, else
    // the device handle.
    uint32_t realtimeRGBChannel() const;
    // Real-time RGB frames of this device; made and destroyed with it.
    RealtimeRGBControl mRealtimeRGBControl;

    // Firmware-update entry points. Each picks the update control by mTarget and, for some
    // targets, by an LE Audio connection (mode 1 or 4), and calls it on the caller's thread;
    // a target without an update control leaves them without effect.
    void requestDFUInfo();
    void setUpdateResultCallback(UpdateResultCallback callback);
    void setPingTimerFlag(uint8_t flag);
    void startDataTransfer(FotaSettings settings);
    void applyNewFirmware(int32_t batteryThrd);
    void CancelDfu();
    void clearResource();
    // Whether the update control that the target selects is committing. The host state
    // listener asks it when the connection drops or fails.
    virtual bool isDoingCommit();
    // Reads the header of the firmware package file at path into header.
    void readDfuBinPackageHeader(DfuBinPackageHeader* header, const std::string& path);

    // The remote devices reached through this device as a dongle. A plain device has none; the
    // local device answers from its remote-device list.
    // The remote device whose handle is handle, or empty.
    virtual std::shared_ptr<DazaruBaseDevice> findRemoteDevice(uint16_t handle) const;
    virtual bool hasRemoteDevices() const;
    // The stored address of the remote device with that handle; empty when there is none.
    virtual std::vector<uint8_t> remoteDeviceAddress(uint16_t handle) const;
    // Adds or updates the remote device of this one-byte id as connected, from a default status
    // record with that id and state 1.
    virtual void reportConnectedRemoteDevice(uint8_t remoteId);
    // The agent channel kept in a remote device's stored status; nothing on other devices.
    virtual void setStoredChannel(uint8_t channel);
    // The name kept in a remote device's stored status; nothing on other devices.
    virtual void setStoredName(const std::vector<uint8_t>& name);

    std::string tag() const;
    std::shared_ptr<AbstractHost> host() const;
    std::shared_ptr<DazaruApiScheduler> apiScheduler() const;
    // Whether the device runs API records: opened, and not closed since (a remote device runs
    // on its local device's scheduler).
    bool isOpened() const;
    std::shared_ptr<ApiScheduleListener> apiScheduleListener() const;

    std::atomic<uint16_t> mHandle;

    const std::string mCommonControlKey = controlKey(ControlKind::Common);
    const std::string mMmiControlKey = controlKey(ControlKind::Mmi);
    const std::string mDspControlKey = controlKey(ControlKind::Dsp);
    const std::string mPeqControlKey = controlKey(ControlKind::Peq);
    const std::string mLEAControlKey = controlKey(ControlKind::LEA);
    const std::string mLogDumpControlKey = controlKey(ControlKind::LogDump);

    std::atomic<ApiResultCallback> mApiResultCallback{nullptr};

    const std::string mRU9275ControlKey = controlKey(ControlKind::RU9275);

protected:
    // For the derived devices, which share the local device's scheduler and listener.
    void adoptScheduler(std::shared_ptr<ApiScheduleListener> listener, std::shared_ptr<DazaruApiScheduler> scheduler);
    void setTag(std::string tag);
    void log(const std::string& text, int level = 2) const;

private:
    struct ControlSlot {
        std::recursive_mutex createMutex;
        std::shared_ptr<DazaruCommonControl> control;  // under mStateMutex
    };

    std::shared_ptr<DazaruCommonControl> obtainControl(ControlKind kind);
    std::shared_ptr<DazaruCommonControl> controlForApi(int32_t apiId);
    void queueRequest(ApiId apiId, double param1, double param2, std::vector<uint8_t> data);

    mutable std::mutex mStateMutex;
    std::atomic<bool> mClosed{false};
    std::string mTag;
    std::shared_ptr<AbstractHost> mHost;
    std::shared_ptr<DazaruApiScheduler> mApiScheduler;
    std::shared_ptr<ApiScheduleListener> mApiScheduleListener;
    std::array<ControlSlot, kControlKindCount> mControls;
};
