#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/common_control.h"

// Firmware update of the keyboard/mouse chip; not driven through API records.
class DazaruRU9275FotaControl : public DazaruCommonControl {
public:
    DazaruRU9275FotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruRU9275FotaControl() override;

    // Set by the device's cancel; a running transfer that sees it stops.
    std::atomic<bool> mIsUserCancelled{false};
};
