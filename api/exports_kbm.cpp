// Request and RGB exports of the keyboard/mouse chip. The requests queue one API record each on
// the device; the RGB exports drive the device's real-time RGB sender directly, and the RGB save
// runs on its chip-update control.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/api_info.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "api/request_records.h"
#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "keyboard_mouse/ru9275_control.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/host/general_host.h"

namespace {

using exports::withDevice;

constexpr int32_t kMouse = 3;
constexpr int32_t kKeyboard = 4;
constexpr size_t kMacroNameBlock = 16;
constexpr size_t kMacroNameMaxChars = 15;

// A record built here rather than by a request method of the device; the same record either way.
void queueKbmRecord(DazaruBaseDevice& device, ApiId apiId, double param1 = 0, double param2 = 0,
                    std::vector<uint8_t> block = {}) {
    auto record = std::make_shared<BaseApiScheduleData>();
    record->priority = kApiRequestPriority;
    record->lockerKey = device.mRU9275ControlKey;
    record->apiInfo.apiId = apiIdValue(apiId);
    record->apiInfo.handle = device.mHandle;
    record->apiInfo.param1 = param1;
    record->apiInfo.param2 = param2;
    record->apiInfo.data = std::move(block);
    device.addApi(std::move(record));
}

void queueKbm(const char* name, uint16_t handle, ApiId apiId, double param1 = 0, double param2 = 0) {
    withDevice(name, handle, [&](DazaruBaseDevice& device) { queueKbmRecord(device, apiId, param1, param2); });
}

}  // namespace

// ---- report rate and power saving: one function under two names each ----

void KBSetReportRate(uint16_t handle, uint16_t rate) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.setReportRate(rate); });
}
extern "C" void MouseSetReportRate(uint16_t, uint16_t) __attribute__((alias("KBSetReportRate")));

void KBGetReportRate(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getReportRate(); });
}
extern "C" void MouseGetReportRate(uint16_t) __attribute__((alias("KBGetReportRate")));

void KBSetPowerSaving(uint16_t handle, uint32_t idle1timeout, uint32_t idle2timeout, uint32_t standbytimeout) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.setPowerSaving(idle1timeout, idle2timeout, standbytimeout); });
}
extern "C" void MouseSetPowerSaving(uint16_t, uint32_t, uint32_t, uint32_t) __attribute__((alias("KBSetPowerSaving")));

void KBGetPowerSaving(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.getPowerSaving(); });
}
extern "C" void MouseGetPowerSaving(uint16_t) __attribute__((alias("KBGetPowerSaving")));

// ---- keys ----

void MouseGetKeyCount(uint16_t handle) { queueKbm(__func__, handle, ApiId::RU9275_GET_KEYCOUNT); }

void MouseSetKeyReMap(uint16_t handle, MouseKeyReMapInfo remap) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.setKeyReMap(remap); });
}

void MouseGetKeyReMap(uint16_t handle, uint8_t key) { queueKbm(__func__, handle, ApiId::RU9275_GET_KEYREMAP, key); }

void KBSetKeyReMap(uint16_t handle, KBKeyReMapInfo remap) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(sizeof remap);
        std::memcpy(block.data(), &remap, sizeof remap);
        queueKbmRecord(d, ApiId::UNNAMED_142, remap.keyid, remap.keytype, std::move(block));
    });
}

void KBGetKeyReMap(uint16_t handle, uint8_t key) { queueKbm(__func__, handle, ApiId::UNNAMED_143, key); }
void KBGetKeyReMapID(uint16_t handle) { queueKbm(__func__, handle, ApiId::UNNAMED_144); }

void MouseDeleteMarco(uint16_t handle, const char* name) {
    if (!name) return;
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(kMacroNameBlock, 0);
        const size_t n = strnlen(name, kMacroNameMaxChars);
        std::memcpy(block.data(), name, n);
        queueKbmRecord(d, ApiId::MOUSE_DELETE_MARCO, 0, 0, std::move(block));
    });
}

// ---- DPI, profiles, debounce, lift-off distance ----

void MouseSetDPI(uint16_t handle, uint8_t stage, uint16_t dpi) {
    queueKbm(__func__, handle, ApiId::RU9275_SET_DPI, stage, dpi);
}
void MouseGetDPI(uint16_t handle) { queueKbm(__func__, handle, ApiId::RU9275_GET_DPI); }
void MouseSetDPILoopRange(uint16_t handle, uint8_t count) {
    queueKbm(__func__, handle, ApiId::MOUSE_SET_DPILOOPRANGE, count);
}
void MouseSetDPICurrent(uint16_t handle, uint8_t stage) { queueKbm(__func__, handle, ApiId::MOUSE_SET_DPICURRENT, stage); }

void MouseChangeProfile(uint16_t handle, uint8_t profile) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.mouseChangeProfile(kMouse, profile); });
}
void KBChangeProfile(uint16_t handle, uint8_t profile) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.mouseChangeProfile(kKeyboard, profile); });
}
void MouseGetProfile(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.mouseGetProfile(kMouse); });
}
void KBGetProfile(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.mouseGetProfile(kKeyboard); });
}

void MouseSetDebounce(uint16_t handle, uint8_t time, uint8_t flag) {
    queueKbm(__func__, handle, ApiId::MOUSE_SET_DEBOUNCE, time, flag);
}
void MouseGetDebounce(uint16_t handle, uint8_t query) { queueKbm(__func__, handle, ApiId::MOUSE_GET_DEBOUNCE, query); }
void MouseSetSensorLOD(uint16_t handle, uint8_t distance) {
    queueKbm(__func__, handle, ApiId::MOUSE_SET_SENSORLOD, distance);
}
void MouseGetSensorLOD(uint16_t handle) { queueKbm(__func__, handle, ApiId::MOUSE_GET_SENSORLOD); }

// ---- motion sync, angle snapping, ripple control, gaming mode ----

void MouseSetMotionSync(uint16_t handle, uint8_t onoff) { queueKbm(__func__, handle, ApiId::UNNAMED_127, onoff); }
void MouseGetMotionSync(uint16_t handle) { queueKbm(__func__, handle, ApiId::UNNAMED_128); }
void MouseSetAngleSnapping(uint16_t handle, uint8_t onoff) { queueKbm(__func__, handle, ApiId::UNNAMED_129, onoff); }
void MouseGetAngleSnapping(uint16_t handle) { queueKbm(__func__, handle, ApiId::UNNAMED_130); }
void MouseSetRippleCtrl(uint16_t handle, uint8_t onoff) { queueKbm(__func__, handle, ApiId::UNNAMED_131, onoff); }
void MouseGetRippleCtrl(uint16_t handle) { queueKbm(__func__, handle, ApiId::UNNAMED_132); }
void KBSetGamingMode(uint16_t handle, uint8_t mode) { queueKbm(__func__, handle, ApiId::UNNAMED_140, mode); }
void KBGetGamingMode(uint16_t handle) { queueKbm(__func__, handle, ApiId::UNNAMED_141); }

// ---- restore, battery, test mode, reconnection ----

void MouseRestoreSetting(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.mouseRestoreSetting(kMouse); });
}
void KBRestoreSetting(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.mouseRestoreSetting(kKeyboard); });
}
void MouseGetBattery(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.mouseGetBattery(kMouse); });
}
void KBGetBattery(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.mouseGetBattery(kKeyboard); });
}
void KBMouseEnterLabtestMode(uint16_t handle) { queueKbm(__func__, handle, ApiId::RU9275_ENTER_DTM); }
void ReConnectRemoteDevice(uint16_t handle) { queueKbm(__func__, handle, ApiId::RE_CONNECT_REMOTE_DEVICE); }

// ---- RGB ----

bool KBMouseRGBSet(uint16_t handle, uint32_t count, const char* text) {
    if (!text) return false;
    return withDevice(__func__, handle, false, [&](DazaruBaseDevice& d) { return d.setRealtimeRGB(count, text); });
}

void KBMouseRGBStart(uint16_t handle, uint32_t maxPendingFrames, uint8_t useModeSwitch) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::shared_ptr<DazaruRU9275Control> control = d.getRU9275Control();
        d.mRealtimeRGBControl.start(d.realtimeRGBChannel(), maxPendingFrames, useModeSwitch,
                                    std::dynamic_pointer_cast<GeneralHost>(d.host()), std::move(control));
    });
}

void KBMouseRGBStop(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.mRealtimeRGBControl.stop(); });
}

int32_t KBMouseRGBGetSpeed(uint16_t handle) {
    return withDevice(__func__, handle, int32_t{0},
                      [](DazaruBaseDevice& d) { return d.mRealtimeRGBControl.speedFlag(); });
}

bool KBMouseRGBSave(uint16_t handle, uint32_t rgbParam, const char* path) {
    if (!path) return false;
    return withDevice(__func__, handle, false, [&](DazaruBaseDevice& d) {
        std::shared_ptr<DazaruRU9275FotaControl> control = d.getRU9275FotaControl();
        return control && control->saveRGB(rgbParam, path);
    });
}
