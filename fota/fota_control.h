#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fota/fota_control_base.h"
#include "fota/fota_settings.h"

// Resumable firmware update of one device from one image; driven directly by the
// firmware-update entry points.
class DazaruFotaControl : public FotaControlBase {
public:
    DazaruFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruFotaControl() override;

    void notifyAppListenerProgress(int kind, std::shared_ptr<DazaruBaseTask> task, int completed, int total) override;

    void startCommitProcess(int32_t batteryThrd) override;
    void queryFwVersion() override;
    void notifyConnected() override;

    void startResumableEraseProgramFotaV2StorageExt() override;
    // The state the device reported at the end of the transfer, or after the reboot.
    void handleQueriedStates();

    // Where a task's progress stands within the whole update, in percent; a base below 0: none.
    struct ProgressSpan {
        int32_t base = -1;
        int32_t span = 0;
    };
    ProgressSpan getProgressSpan(const std::shared_ptr<DazaruBaseTask>& task);

protected:
    // For the variants: their own class name (log tag) and key.
    DazaruFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                      const char* className, const char* key);
};
