#include "relay_fota/relay_fota_control.h"

#include "engine/hex_util.h"

DazaruRelayFotaControl::DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruRelayFotaControl(handle, listener, std::move(host), "DazaruRelayFotaControl", "RelayFotaControlKey") {}

DazaruRelayFotaControl::DazaruRelayFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host,
                      const char* className, const char* key)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = key;
    mTag = std::string(className) + "(" + uint16ToHex(handle, false) + ")";
    // Update commands answer slowly; the window is checked less often.
    mRspTimerInterval = 4000;
}

DazaruRelayFotaControl::~DazaruRelayFotaControl() = default;
