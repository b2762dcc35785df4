#include "fota/fota_control.h"

#include "engine/hex_util.h"

DazaruFotaControl::DazaruFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruFotaControl(handle, listener, std::move(host), "DazaruFotaControl", "FotaControlKey") {}

DazaruFotaControl::DazaruFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                      const char* className, const char* key)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = key;
    mTag = std::string(className) + "(" + uint16ToHex(handle, false) + ")";
    // Update commands answer slowly; the window is checked less often.
    mRspTimerInterval = 4000;
}

DazaruFotaControl::~DazaruFotaControl() = default;
