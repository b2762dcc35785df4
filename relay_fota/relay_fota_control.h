#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"
#include "fota/fota_settings.h"

// Earbud-pair firmware update; driven directly by the firmware-update entry points.
class DazaruRelayFotaControl : public DazaruCommonControl {
public:
    DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruRelayFotaControl() override;

    void clearResource() override;
    void setCommitFlag(bool flag) override;
    bool isDoingCommit() override;
    // Claims no indication yet: every frame is left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;

    virtual void startDataTransfer(FotaSettings settings);
    // One commit serves both the classic and the LE Audio pair.
    void startCommitProcess(int32_t batteryThrd);
    void userCancel();
    virtual void queryFwVersion();

    // Whether the ping timer starts during an update.
    std::atomic<bool> mPingTimerFlag{true};

protected:
    // For the variants: their own class name (log tag) and key.
    DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                      const char* className, const char* key);
    void logStep(const std::string& message) const;

    std::atomic<bool> mIsDoingCommit{false};
};
