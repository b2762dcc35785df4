// The older exports, which take no handle: they act on the device of the ids last given to
// initializeDazaruSDK, looked up afresh at every call. A request queues what its Ex counterpart
// queues, through the same request method of the device; a fetch is its Ex counterpart on the
// handle of those ids.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "api/export_records.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "audio/gain_chat_settings.h"

namespace {

using exports::guarded;
using exports::guardedVoid;

DazaruSdkManager& manager() { return DazaruSdkManager::getInstance(); }

// The one way an older request reaches a device: the request (a request method of the device,
// or one of the two below) runs on the device of the older ids with the converted arguments;
// without such a device nothing is queued.
template <class Request, class... Args>
void queueOnOlderDevice(const char* name, Request request, const Args&... args) {
    exports::withOlderDevice(name, [&](DazaruBaseDevice& device) { std::invoke(request, device, args...); });
}

// The sidetone level has no request method on the device: its records are built here, with the
// key of the control that serves the ids.
void getSidetoneLevel(DazaruBaseDevice& device) {
    device.queueApiRecord(ApiId::GET_SIDETONE_LEVEL, ControlKind::Mmi, 0, 0, {});
}
void setSidetoneLevel(DazaruBaseDevice& device, int32_t level) {
    device.queueApiRecord(ApiId::SET_SIDETONE_LEVEL, ControlKind::Mmi, level, 0, {});
}

GameChatBalanceSettings toBalanceSettings(const DzGameChatBalanceSettings& in) {
    GameChatBalanceSettings out;
    out.word = static_cast<uint32_t>(in.word);
    out.effective_threshold = in.effective_threshold;
    out.failure_threshold = in.failure_threshold;
    return out;
}

// The handle of the older ids' device; none when no device has them (getHandle's -256 would
// otherwise read as handle 0xFF00, which may be another device's) or when its start-up failed:
// such a device has stored nothing.
std::optional<uint16_t> olderHandle() {
    const std::shared_ptr<DazaruLocalDevice> device = manager().oldApiDevice();
    if (!device || !device->isOpened()) return std::nullopt;
    return device->mHandle.load();
}

// Runs the fetch on the older handle; noDevice without one.
template <class R, class Fetch>
R fetchOnOlderHandle(const char* name, R noDevice, Fetch fetch) {
    return guarded(name, 0, noDevice, [&]() -> R {
        const std::optional<uint16_t> handle = olderHandle();
        return handle ? fetch(*handle) : noDevice;
    });
}

template <class Fetch>
void fetchOnOlderHandle(const char* name, Fetch fetch) {
    fetchOnOlderHandle(name, 0, [&](uint16_t handle) {
        fetch(handle);
        return 0;
    });
}

}  // namespace

// ---- requests: export -> the request that builds its record, and its arguments ----

void GetDeviceType(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getDeviceType); }
void GetTwsConnectStatus(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getTwsConnectStatus); }
void GetAgentChannel(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getAgentChannel); }
void GetAllEQSettings(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getAllEQSettings); }
void GetRunningEQSetting(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getRunningEQSetting); }
void SetEQSetting(int32_t eq_categoryId, DzEqPayload payload, uint8_t eq_saveOrNot) {
    queueOnOlderDevice(__func__, &DazaruBaseDevice::setEQSetting, eq_categoryId, eq_saveOrNot, toEqPayload(payload));
}
void GetDeviceInfo(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getDeviceInfo); }
void GetBatteryInfo(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getBatteryInfo); }
void GetAncSettings(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getAncSettings); }
void SetAncSettings(DzAncSettings settings, int32_t anc_saveOrNot) {
    queueOnOlderDevice(__func__, &DazaruBaseDevice::setAncSettings, anc_saveOrNot, toAncSettingsRecord(settings));
}
void GetGestureStatus(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getGestureStatus); }
void SetGestureStatus(DzGestureSettings settings) {
    queueOnOlderDevice(__func__, &DazaruBaseDevice::setGestureStatus, toGestureSettingsRecord(settings));
}
void GetMmiState(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getMmiState); }
void HandlePhone(uint32_t value) { queueOnOlderDevice(__func__, &DazaruBaseDevice::handlePhone, value); }
void CheckRemoteStatus(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::checkRemoteStatus); }
void GetSidetoneLevel(void) { queueOnOlderDevice(__func__, &getSidetoneLevel); }
void SetSidetoneLevel(int32_t level) { queueOnOlderDevice(__func__, &setSidetoneLevel, level); }
void GetGameChatBalanceSettings(void) {
    queueOnOlderDevice(__func__, &DazaruBaseDevice::getGameChatBalanceSettings);
}
// The device's method checks the thresholds, reports a refusal and stores the words.
void SetGameChatBalanceSettings(const DzGameChatBalanceSettings* settings) {
    if (settings == nullptr) return;
    queueOnOlderDevice(__func__, &DazaruBaseDevice::setGameChatBalanceSettings, toBalanceSettings(*settings));
}
void GetGameChatMixRatio(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getGameChatMixRatio); }
void SetGameChatMixRatio(uint32_t value) { queueOnOlderDevice(__func__, &DazaruBaseDevice::setGameChatMixRatio, value); }
void GetGameMicVolume(void) { queueOnOlderDevice(__func__, &DazaruBaseDevice::getGameMicVolume); }
void SetGameMicVolume(uint8_t value) { queueOnOlderDevice(__func__, &DazaruBaseDevice::setGameMicVolume, value); }

// ---- values and results ----

int32_t getProductCategory(void) {
    return fetchOnOlderHandle(__func__, kUnknownProductCategory,
                              [](uint16_t handle) { return GetProductCategoryEx(handle); });
}

// The balance words live in the SDK manager, not with a device.
void GetGameChatBalanceSettingsResult(DzGameChatBalanceSettings* settings) {
    if (settings == nullptr) return;
    guardedVoid(__func__, 0, [&] {
        const GameChatBalanceSettings words = manager().gainChatSettings().hostWords();
        settings->word = static_cast<int32_t>(words.word);
        settings->effective_threshold = words.effective_threshold;
        settings->failure_threshold = words.failure_threshold;
    });
}

void GetDeviceInfoResult(DzDeviceInfoResult* agent, DzDeviceInfoResult* partner) {
    fetchOnOlderHandle(__func__, [&](uint16_t handle) { GetDeviceInfoResultEx(handle, agent, partner); });
}

int32_t GetEqSettingsBySeqNum(uint32_t seq, DzEqSettingsResult* out) {
    return fetchOnOlderHandle(__func__, int32_t{-1},
                              [&](uint16_t handle) { return GetEqSettingsBySeqNumEx(handle, seq, out); });
}

int32_t GetEqSettingsByCategoryId(int32_t categoryId, DzEqSettingsResult* out) {
    return fetchOnOlderHandle(__func__, int32_t{-1},
                              [&](uint16_t handle) { return GetEqSettingsByCategoryIdEx(handle, categoryId, out); });
}

void GetAncSettingsResult(DzAncSettings* settings) {
    fetchOnOlderHandle(__func__, [&](uint16_t handle) { GetAncSettingsResultEx(handle, settings); });
}

int32_t GetGestureStatusResult(DzGestureSettings* settings) {
    return fetchOnOlderHandle(__func__, int32_t{-1},
                              [&](uint16_t handle) { return GetGestureStatusResultEx(handle, settings); });
}
