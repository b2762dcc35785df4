#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"
#include "fota/fota_settings.h"

// Firmware update of the keyboard/mouse chip; not driven through API records.
class DazaruRU9275FotaControl : public DazaruCommonControl {
public:
    DazaruRU9275FotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruRU9275FotaControl() override;

    void cancelFota() override;

    void startDataTransfer(FotaSettings settings);
    // What the planning and the programming call when they stop the update: the control drops its
    // work and delivers {10013, STATUS_FAIL, text}.
    std::function<void(const std::string&)> writeFailureHandler();
    void startCommitProcess(int32_t batteryThrd);
    virtual void queryFwVersion();

    // Set by the device's cancel; a running transfer task that sees it stops.
    std::atomic<bool> mIsUserCancelled{false};

private:
    void logStep(const std::string& message) const;

    // Set once the commit has begun; a commit is not cancelled.
    std::atomic<bool> mIsDoingCommit{false};
};
