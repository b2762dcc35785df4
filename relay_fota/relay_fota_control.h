#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fota/fota_control_base.h"
#include "fota/fota_settings.h"

// Firmware update of an earbud pair from two images, the agent's and the partner's, in one
// resumable chain; driven directly by the firmware-update entry points.
class DazaruRelayFotaControl : public FotaControlBase {
public:
    DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruRelayFotaControl() override;

    void notifyAppListenerProgress(int kind, std::shared_ptr<DazaruBaseTask> task, int completed, int total) override;

    // One commit serves both the classic and the LE Audio pair.
    void startCommitProcess(int32_t batteryThrd) override;
    void queryFwVersion() override;
    void notifyConnected() override;

    void startResumableEraseProgramFotaV2StorageExt() override;
    // Both earbuds' states at the end of the transfer, or after the reboot.
    void handleQueriedStates();
    // The battery check, then the commit.
    void queueCommitTasks();

    // Where a task's progress stands within the whole pair update, in percent; a base below 0:
    // none.
    struct ProgressSpan {
        int32_t base = -1;
        int32_t span = 0;
    };
    ProgressSpan getProgressSpan(const std::shared_ptr<DazaruBaseTask>& task);

protected:
    // For the variants: their own class name (log tag) and key.
    DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                           const char* className, const char* key);
    // Both earbuds' versions and states from the device at that handle, then the evaluation.
    void queueReconnectInfo(uint16_t handle);

private:
    // Behind the agent: the earbud's role, then the pair's connection.
    void queueRoleAndConnection(bool reportConnection);
};
