#include "api/base_device.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "api/local_device.h"
#include "api/remote_device.h"
#include "audio/dsp_control.h"
#include "audio/game_chat_tasks.h"
#include "audio/peq_control.h"
#include "custom/custom_api.h"
#include "custom/custom_program_control.h"
#include "custom/log_dump_control.h"
#include "engine/api_scheduler.h"
#include "engine/codes.h"
#include "engine/common_control.h"
#include "engine/common_control_api.h"
#include "engine/name_tables.h"
#include "fota/bt_hid_fota_control.h"
#include "fota/fota_control.h"
#include "fota/lea_fota_control.h"
#include "keyboard_mouse/ru9275_control.h"
#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "lea/lea_control.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/host/abstract_host.h"
#include "libLinker/physical/abstract_physical.h"
#include "mmi/mmi_control.h"
#include "relay_fota/lea_relay_fota_control.h"
#include "relay_fota/relay_fota_control.h"

namespace {

constexpr const char* kSdkVersion = "3.10.1.5";

using ControlKind = DazaruBaseDevice::ControlKind;
using ControlFactory = std::shared_ptr<DazaruCommonControl> (*)(uint16_t, IApiScheduleListener*,
                                                                std::shared_ptr<AbstractHost>);

template <class T>
std::shared_ptr<DazaruCommonControl> makeControl(uint16_t handle, IApiScheduleListener* listener,
                                                 std::shared_ptr<AbstractHost> host) {
    return std::make_shared<T>(handle, listener, std::move(host));
}

std::shared_ptr<DazaruCommonControl> makeCommonControl(uint16_t handle, IApiScheduleListener* listener,
                                                       std::shared_ptr<AbstractHost> host) {
    auto control = std::make_shared<DazaruCommonControl>(handle, listener, std::move(host));
    control->setApiHandlers(DazaruBaseDevice::commonControlApiHandlers());
    return control;
}

struct ControlInfo {
    const char* className;
    const char* createStep;
    bool takesTarget;
    ControlFactory make;
};

// Indexed by ControlKind.
const ControlInfo kControlInfo[DazaruBaseDevice::kControlKindCount] = {
    {"DazaruFotaControl", ", step = create DazaruFotaControl", true, &makeControl<DazaruFotaControl>},
    {"DazaruLEAFotaControl", ", step = create DazaruLEAFotaControl", true, &makeControl<DazaruLEAFotaControl>},
    {"DazaruRelayFotaControl", ", step = create DazaruRelayFotaControl", true, &makeControl<DazaruRelayFotaControl>},
    {"DazaruLEARelayFotaControl", ", step = create mDazaruLEARelayFotaControl", true,
     &makeControl<DazaruLEARelayFotaControl>},
    {"DazaruCustomProgramControl", ", step = create DazaruCustomProgramControl", true,
     &makeControl<DazaruCustomProgramControl>},
    {"DazaruBtHidFotaControl", ", step = create DazaruBtHidFotaControl", true, &makeControl<DazaruBtHidFotaControl>},
    {"DazaruCommonControl", ", step = create DazaruCommonControl", false, &makeCommonControl},
    {"DazaruMmiControl", ", step = create DazaruMmiControl", false, &makeControl<DazaruMmiControl>},
    {"DazaruPeqControl", ", step = create DazaruPeqControl", false, &makeControl<DazaruPeqControl>},
    {"DazaruDspControl", ", step = create DazaruDspControl", false, &makeControl<DazaruDspControl>},
    {"DazaruLEAControl", ", step = create DazaruLEAControl", false, &makeControl<DazaruLEAControl>},
    {"DazaruLogDumpControl", ", step = create DazaruLogDumpControl", false, &makeControl<DazaruLogDumpControl>},
    {"DazaruRU9275Control", ", step = create DazaruRU9275Control", true, &makeControl<DazaruRU9275Control>},
    {"DazaruRU9275FotaControl", ", step = create DazaruRU9275FotaControl", true, &makeControl<DazaruRU9275FotaControl>},
};

// The order in which destroyControl destroys; the BT-HID update control is not among them.
const ControlKind kDestroyOrder[] = {
    ControlKind::Common,      ControlKind::Mmi,           ControlKind::Peq,          ControlKind::Fota,
    ControlKind::LEAFota,     ControlKind::RelayFota,     ControlKind::LEARelayFota, ControlKind::CustomProgram,
    ControlKind::Dsp,         ControlKind::LEA,           ControlKind::LogDump,      ControlKind::RU9275,
    ControlKind::RU9275Fota,
};

// Which control serves an API id; ids outside every range reach none.
struct ApiRoute {
    ApiId first;
    ApiId last;
    ControlKind control;
};

// clang-format off
const ApiRoute kApiRoutes[] = {
    {ApiId::GET_PRODUCT_CATEGORY, ApiId::GET_AGENT_CHANNEL, ControlKind::Common},
    {ApiId::CHECK_REMOTE_STATUS, ApiId::CHECK_REMOTE_STATUS, ControlKind::Common},
    {ApiId::UNNAMED_79, ApiId::UNNAMED_98, ControlKind::Common},
    {ApiId::GET_ALL_EQ_SETTINGS, ApiId::SET_EQ_SETTINGS, ControlKind::Peq},
    {ApiId::GET_DEVICE_INFO, ApiId::SET_MULTI_AI_STATUS, ControlKind::Mmi},
    {ApiId::SET_FIND_MY_BUDS, ApiId::SET_VOICE_PROMPTS_STATUS, ControlKind::Mmi},
    {ApiId::GET_ADVANCED_PASSTHROUGH_STATUS, ApiId::SET_ENVIRONMENT_DETECTION_STATUS, ControlKind::Mmi},
    {ApiId::GET_ANTENNA_INFO, ApiId::GET_ANTENNA_INFO, ControlKind::Mmi},
    {ApiId::GET_SIDETONE_LEVEL, ApiId::GET_AUDIO_FEATURE_CAPABILITY, ControlKind::Mmi},
    {ApiId::GET_GAME_CHAT_BALANCE_SETTINGS, ApiId::UNNAMED_58, ControlKind::Dsp},
    {ApiId::GET_LEA_DONGLE_STREAM_MODE, ApiId::GET_BONDED_DEV_INFO_LIST_BY_DONGLE_LINK_MODE, ControlKind::LEA},
    {ApiId::GET_DONGLE_BIS_NAME, ApiId::SET_DONGLE_BIS_CODE, ControlKind::LEA},
    {ApiId::START_LOG_DUMP, ApiId::TRIGGER_LOG_DUMP, ControlKind::LogDump},
    {ApiId::RU9275_GET_FW_VERSION, ApiId::MOUSE_DELETE_MARCO, ControlKind::RU9275},
    {ApiId::UNNAMED_140, ApiId::RE_CONNECT_REMOTE_DEVICE, ControlKind::RU9275},
};
// clang-format on

size_t indexOf(ControlKind kind) { return static_cast<size_t>(kind); }

int linkTypeOf(const AbstractHost& host) {
    const std::shared_ptr<LinkParam> param = host.getLinkParam();
    return param ? param->linkType : -1;
}

void putU32(std::vector<uint8_t>& block, size_t offset, uint32_t value) { std::memcpy(&block[offset], &value, 4); }

}  // namespace

// ---- listener ----

DazaruBaseDevice::ApiScheduleListener::ApiScheduleListener(std::weak_ptr<DazaruBaseDevice> device, uint16_t handle)
    : mDevice(std::move(device)), mHandle(handle) {}

void DazaruBaseDevice::ApiScheduleListener::log(const std::string& text) const {
    LogSinkRegistry::log(mHandle, 2, "tag = " + mName + text);
}

void DazaruBaseDevice::ApiScheduleListener::onScheduleUpdated(ApiInfo info) {
    log(", step = onScheduleUpdated");
    std::shared_ptr<DazaruBaseDevice> device = mDevice.lock();
    if (!device) return;  // the device is going; its scheduler goes with it
    if ((info.handle & 0xFF) == 0) {
        device->execApi(std::move(info));
        return;
    }
    std::shared_ptr<DazaruRemoteDevice> remote;
    if (auto* local = dynamic_cast<DazaruLocalDevice*>(device.get())) remote = local->getRemoteDevice(info.handle);
    if (remote)
        remote->execApi(std::move(info));
    else
        device->endUnservedRecord(info);  // the remote device has left the list
}

void DazaruBaseDevice::ApiScheduleListener::onScheduleTimeout(ApiInfo) { log(", step = onScheduleTimeout"); }

void DazaruBaseDevice::ApiScheduleListener::onScheduleComplete(const std::string& lockerKey, ApiRecordId recordId) {
    log(", step = onScheduleComplete");
    if (std::shared_ptr<DazaruBaseDevice> device = mDevice.lock()) device->completeApi(lockerKey, recordId);
}

void DazaruBaseDevice::ApiScheduleListener::onScheduleClear(const std::string& lockerKey) {
    log(", step = onScheduleClear");
    if (std::shared_ptr<DazaruBaseDevice> device = mDevice.lock()) device->clearApi(lockerKey);
}

// ---- device ----

DazaruBaseDevice::DazaruBaseDevice(uint16_t handle, std::shared_ptr<AbstractHost> host)
    : mRealtimeRGBControl(handle), mHandle(handle), mTag(makeLogTag("DazaruBaseDevice", handle)), mHost(std::move(host)) {}

DazaruBaseDevice::~DazaruBaseDevice() = default;

std::string DazaruBaseDevice::tag() const {
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mTag;
}

void DazaruBaseDevice::setTag(std::string tag) {
    std::lock_guard<std::mutex> lock(mStateMutex);
    mTag = std::move(tag);
}

std::shared_ptr<AbstractHost> DazaruBaseDevice::host() const {
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mHost;
}

std::shared_ptr<DazaruApiScheduler> DazaruBaseDevice::apiScheduler() const {
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mApiScheduler;
}

bool DazaruBaseDevice::isOpened() const { return apiScheduler() != nullptr; }

std::shared_ptr<DazaruBaseDevice::ApiScheduleListener> DazaruBaseDevice::apiScheduleListener() const {
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mApiScheduleListener;
}

void DazaruBaseDevice::adoptScheduler(std::shared_ptr<ApiScheduleListener> listener,
                                      std::shared_ptr<DazaruApiScheduler> scheduler) {
    std::lock_guard<std::mutex> lock(mStateMutex);
    mApiScheduleListener = std::move(listener);
    mApiScheduler = std::move(scheduler);
}

void DazaruBaseDevice::log(const std::string& text, int level) const {
    LogSinkRegistry::log(mHandle, level, "tag = " + tag() + text);
}

std::shared_ptr<DazaruBaseDevice> DazaruBaseDevice::findRemoteDevice(uint16_t) const { return nullptr; }

bool DazaruBaseDevice::hasRemoteDevices() const { return false; }

std::vector<uint8_t> DazaruBaseDevice::remoteDeviceAddress(uint16_t) const { return {}; }

void DazaruBaseDevice::reportConnectedRemoteDevice(uint8_t) {}

void DazaruBaseDevice::setStoredChannel(uint8_t) {}

void DazaruBaseDevice::setStoredName(const std::vector<uint8_t>&) {}

std::string DazaruBaseDevice::deviceTypeName(int deviceType) { return ::deviceTypeName(deviceType); }

std::string DazaruBaseDevice::linkTypeName(int linkType) {
    switch (linkType) {
    case 0: return "SPP";
    case 1: return "GATT";
    case 2: return "UART";
    case 3: return "HID";
    case 4: return "UNKNOWN";
    default: return "UNKNOWN-default";
    }
}

const std::vector<ApiHandlerRow>& DazaruBaseDevice::commonControlApiHandlers() {
    static const std::vector<ApiHandlerRow> rows = [] {
        std::vector<ApiHandlerRow> all = commonApiHandlers();
        const std::vector<ApiHandlerRow>& custom = customApiHandlers();
        all.insert(all.end(), custom.begin(), custom.end());
        return all;
    }();
    return rows;
}

int DazaruBaseDevice::open() {
    std::shared_ptr<AbstractHost> h = host();
    if (!h) return -1;
    log(", link_type = " + linkTypeName(linkTypeOf(*h)), 1);
    if (!h->openBus()) return -1;
    h->start();
    // One listener for the device's whole life: the controls that outlive a close (the BT-HID
    // update control) keep pointing at it when the device is opened again.
    std::shared_ptr<ApiScheduleListener> listener = apiScheduleListener();
    if (!listener) listener = std::make_shared<ApiScheduleListener>(weak_from_this(), mHandle);
    auto scheduler = std::make_shared<DazaruApiScheduler>(mHandle, listener.get());
    adoptScheduler(std::move(listener), std::move(scheduler));
    initControl();
    return 1;
}

void DazaruBaseDevice::close() {
    mClosed = true;
    stop();
    std::shared_ptr<DazaruApiScheduler> scheduler;
    std::shared_ptr<AbstractHost> h;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        scheduler = std::move(mApiScheduler);
        mApiScheduler.reset();
        h = std::move(mHost);
        mHost.reset();
    }
    if (scheduler) scheduler->clear();
    if (h) h->closeBus();
    destroyControl();
    LogSinkRegistry::setSink(mHandle >> 8, nullptr);
}

void DazaruBaseDevice::stop() {
    log(", step = stop-begin");
    if (std::shared_ptr<DazaruApiScheduler> scheduler = apiScheduler()) scheduler->mStopFlag = true;
    // An update control waiting for a rebooting device waits on the receive thread, which the
    // bus's close joins: those waits end here first.
    for (ControlKind kind : {ControlKind::Fota, ControlKind::LEAFota, ControlKind::BtHidFota, ControlKind::RelayFota,
                             ControlKind::LEARelayFota})
        if (std::shared_ptr<DazaruCommonControl> control = existingControl(kind)) control->stop();
    // The host's threads are stopped by its closeBus, which close calls next.
    log(", step = stop-end");
}

void DazaruBaseDevice::initControl() {
    log(", step = initControl-begin");
    try {
        log(std::string(", sdk_version = ") + kSdkVersion, 1);
        destroyControl();
    } catch (const std::exception& e) {
        log(std::string(", exception = ") + e.what(), 0);
    }
    log(", step = initControl-end");
}

void DazaruBaseDevice::destroyControl() {
    log(", step = destroyControl-begin");
    try {
        for (ControlKind kind : kDestroyOrder) {
            std::shared_ptr<DazaruCommonControl> control;
            {
                std::lock_guard<std::mutex> lock(mStateMutex);
                control = std::move(mControls[indexOf(kind)].control);
                mControls[indexOf(kind)].control.reset();
            }
            if (control) control->destroy();
        }
    } catch (const std::exception& e) {
        log(std::string(", exception = ") + e.what(), 0);
    }
    log(", step = destroyControl-end");
}

std::shared_ptr<DazaruCommonControl> DazaruBaseDevice::existingControl(ControlKind kind) const {
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mControls[indexOf(kind)].control;
}

std::shared_ptr<DazaruCommonControl> DazaruBaseDevice::obtainControl(ControlKind kind) {
    ControlSlot& slot = mControls[indexOf(kind)];
    const ControlInfo& info = kControlInfo[indexOf(kind)];
    std::shared_ptr<DazaruCommonControl> control = existingControl(kind);
    if (!control) {
        // Two threads asking at once get one control; a control that exists is returned
        // without this lock, so a thread holding a control's mutex never waits for it.
        std::lock_guard<std::recursive_mutex> create(slot.createMutex);
        control = existingControl(kind);
        if (!control) {
            log(info.createStep);
            std::shared_ptr<ApiScheduleListener> listener = apiScheduleListener();
            control = info.make(mHandle, listener.get(), host());
            control->init();
            control->mApiResultCallback = mApiResultCallback.load();
            std::lock_guard<std::mutex> lock(mStateMutex);
            slot.control = control;
        }
    }
    if (info.takesTarget) control->setTargetDevice(mTarget);
    return control;
}

std::shared_ptr<DazaruFotaControl> DazaruBaseDevice::getFotaControl() {
    return std::static_pointer_cast<DazaruFotaControl>(obtainControl(ControlKind::Fota));
}
std::shared_ptr<DazaruLEAFotaControl> DazaruBaseDevice::getLEAFotaControl() {
    return std::static_pointer_cast<DazaruLEAFotaControl>(obtainControl(ControlKind::LEAFota));
}
std::shared_ptr<DazaruRelayFotaControl> DazaruBaseDevice::getRelayFotaControl() {
    return std::static_pointer_cast<DazaruRelayFotaControl>(obtainControl(ControlKind::RelayFota));
}
std::shared_ptr<DazaruLEARelayFotaControl> DazaruBaseDevice::getLEARelayFotaControl() {
    return std::static_pointer_cast<DazaruLEARelayFotaControl>(obtainControl(ControlKind::LEARelayFota));
}
std::shared_ptr<DazaruCustomProgramControl> DazaruBaseDevice::getCustomProgramControl() {
    return std::static_pointer_cast<DazaruCustomProgramControl>(obtainControl(ControlKind::CustomProgram));
}
std::shared_ptr<DazaruBtHidFotaControl> DazaruBaseDevice::getBtHidFotaControl() {
    return std::static_pointer_cast<DazaruBtHidFotaControl>(obtainControl(ControlKind::BtHidFota));
}
std::shared_ptr<DazaruCommonControl> DazaruBaseDevice::getCommonControl() { return obtainControl(ControlKind::Common); }
std::shared_ptr<DazaruMmiControl> DazaruBaseDevice::getMmiControl() {
    return std::static_pointer_cast<DazaruMmiControl>(obtainControl(ControlKind::Mmi));
}
std::shared_ptr<DazaruPeqControl> DazaruBaseDevice::getPeqControl() {
    return std::static_pointer_cast<DazaruPeqControl>(obtainControl(ControlKind::Peq));
}
std::shared_ptr<DazaruDspControl> DazaruBaseDevice::getDspControl() {
    return std::static_pointer_cast<DazaruDspControl>(obtainControl(ControlKind::Dsp));
}
std::shared_ptr<DazaruLEAControl> DazaruBaseDevice::getLEAControl() {
    return std::static_pointer_cast<DazaruLEAControl>(obtainControl(ControlKind::LEA));
}
std::shared_ptr<DazaruLogDumpControl> DazaruBaseDevice::getLogDumpControl() {
    return std::static_pointer_cast<DazaruLogDumpControl>(obtainControl(ControlKind::LogDump));
}
std::shared_ptr<DazaruRU9275Control> DazaruBaseDevice::getRU9275Control() {
    return std::static_pointer_cast<DazaruRU9275Control>(obtainControl(ControlKind::RU9275));
}
std::shared_ptr<DazaruRU9275FotaControl> DazaruBaseDevice::getRU9275FotaControl() {
    return std::static_pointer_cast<DazaruRU9275FotaControl>(obtainControl(ControlKind::RU9275Fota));
}

// ---- API records ----

void DazaruBaseDevice::addApi(std::shared_ptr<BaseApiScheduleData> record) {
    log(", step = addApi-begin");
    if (!record || record->apiInfo.apiId == kApiIdNone) {
        log(", step = addApi, warning = apiObj is null", 0);
        return;
    }
    log(", step = addApi: " + apiName(record->apiInfo.apiId));
    record->apiInfo.lockerKey = record->lockerKey;
    if (std::shared_ptr<DazaruApiScheduler> scheduler = apiScheduler())
        scheduler->scheduleApi(record);
    else if (!mClosed)
        endUnservedRecord(record->apiInfo);
    log(", step = addApi-end");
}

void DazaruBaseDevice::completeApi(const std::string& lockerKey, ApiRecordId recordId) {
    log(", step = completeApi()");
    if (std::shared_ptr<DazaruApiScheduler> scheduler = apiScheduler()) scheduler->unlockScheduler(lockerKey, recordId);
}

void DazaruBaseDevice::clearApi(const std::string&) {
    log(", step = clearApi()");
    if (std::shared_ptr<DazaruApiScheduler> scheduler = apiScheduler()) scheduler->clear();
}

std::optional<ControlKind> apiRoute(int32_t apiId) {
    for (const ApiRoute& route : kApiRoutes)
        if (apiId >= apiIdValue(route.first) && apiId <= apiIdValue(route.last)) return route.control;
    return std::nullopt;
}

std::shared_ptr<DazaruCommonControl> DazaruBaseDevice::controlForApi(int32_t apiId) {
    const std::optional<ControlKind> control = apiRoute(apiId);
    return control ? obtainControl(*control) : nullptr;
}

void DazaruBaseDevice::execApi(ApiInfo info) {
    log(", step = execApi-begin");
    // What ending the record needs; the parameters go to the control.
    ApiInfo ending;
    ending.apiId = info.apiId;
    ending.handle = info.handle;
    ending.recordId = info.recordId;
    ending.lockerKey = info.lockerKey;
    bool served = false;
    try {
        if (std::shared_ptr<DazaruCommonControl> control = controlForApi(info.apiId))
            served = control->runApiRecord(std::move(info));
    } catch (const std::exception& e) {
        log(std::string(", exception = ") + e.what(), 0);
    }
    if (!served) endUnservedRecord(ending);
    log(", step = execApi-end");
}

void DazaruBaseDevice::endUnservedRecord(const ApiInfo& info) {
    log(", warning = API (" + apiName(info.apiId) + ") : ret == false", 0);
    Result result;
    result.type = -1;
    result.status = EngineStatus::Fail;
    std::snprintf(result.message, sizeof result.message, "API (%s) : ret == false", apiName(info.apiId).c_str());
    if (ApiResultCallback callback = mApiResultCallback.load()) callback(result);
    completeApi(info.lockerKey, info.recordId);
}

// ---- request methods ----

void DazaruBaseDevice::queueRequest(ApiId apiId, double param1, double param2, std::vector<uint8_t> data) {
    const ApiRequestEntry* entry = findApiRequest(apiId);
    if (entry == nullptr) return;
    queueApiRecord(entry->apiId, entry->control, param1, param2, std::move(data));
}

void DazaruBaseDevice::queueApiRecord(ApiId apiId, ControlKind control, double param1, double param2,
                                      std::vector<uint8_t> data) {
    ApiInfo info;
    info.apiId = apiIdValue(apiId);
    auto record = std::make_shared<BaseApiScheduleData>();
    record->priority = kApiRequestPriority;
    record->lockerKey = controlKey(control);
    info.param1 = param1;
    info.param2 = param2;
    info.data = std::move(data);
    info.handle = mHandle;
    record->apiInfo = std::move(info);
    addApi(std::move(record));
}

void DazaruBaseDevice::getDeviceType() { queueRequest(ApiId::GET_DEVICE_TYPE, 0, 0, {}); }
void DazaruBaseDevice::getTwsConnectStatus() { queueRequest(ApiId::GET_TWS_CONNECT_STATUS, 0, 0, {}); }
void DazaruBaseDevice::getAgentChannel() { queueRequest(ApiId::GET_AGENT_CHANNEL, 0, 0, {}); }
void DazaruBaseDevice::getBatteryInfo() { queueRequest(ApiId::GET_BATTERY_INFO, 0, 0, {}); }
void DazaruBaseDevice::checkRemoteStatus() { queueRequest(ApiId::CHECK_REMOTE_STATUS, 0, 0, {}); }
void DazaruBaseDevice::getDeviceInfo() { queueRequest(ApiId::GET_DEVICE_INFO, 0, 0, {}); }
void DazaruBaseDevice::setDeviceName(std::string name) { queueRequest(ApiId::UNNAMED_8, 0, 0, makeApiTextBlock(name)); }
void DazaruBaseDevice::getAllEQSettings() { queueRequest(ApiId::GET_ALL_EQ_SETTINGS, 0, 0, {}); }
void DazaruBaseDevice::getRunningEQSetting() { queueRequest(ApiId::GET_RUNNING_EQ_SETTINGS, 0, 0, {}); }

void DazaruBaseDevice::setEQSetting(int32_t eq_categoryId, uint8_t eq_saveOrNot, EqPayload payload) {
    queueRequest(ApiId::SET_EQ_SETTINGS, eq_categoryId, eq_saveOrNot, eqPayloadToBlock(payload));
}

void DazaruBaseDevice::getAncSettings() { queueRequest(ApiId::GET_ANC_SETTINGS, 0, 0, {}); }

void DazaruBaseDevice::setAncSettings(int32_t anc_saveOrNot, AncSettingsRecord settings) {
    std::vector<uint8_t> block(kApiAncSettingsBlockSize);
    std::memcpy(block.data(), &settings, sizeof settings);
    queueRequest(ApiId::SET_ANC_SETTINGS, anc_saveOrNot, 0, std::move(block));
}

void DazaruBaseDevice::getGameChatBalanceSettings() { queueRequest(ApiId::GET_GAME_CHAT_BALANCE_SETTINGS, 0, 0, {}); }

void DazaruBaseDevice::setGameChatBalanceSettings(GameChatBalanceSettings settings) {
    if (const char* error = gameChatBalanceRangeError(settings)) {
        BaseMessage refusal;
        refusal.type = kSetGameChatBalanceSettingsTaskRow.resultType;
        refusal.status = EngineStatus::Fail;
        std::snprintf(refusal.message, sizeof refusal.message, "%s", error);
        // Outside any API record: the record being run, if any, runs on.
        if (std::shared_ptr<DazaruDspControl> dsp = getDspControl()) dsp->updateResult(refusal);
        return;
    }
    GainChatSettingsStore::instance().setHostWords(settings);
    queueRequest(ApiId::SET_GAME_CHAT_BALANCE_SETTINGS, 0, 0, {});
}

void DazaruBaseDevice::getGameChatMixRatio() { queueRequest(ApiId::UNNAMED_55, 0, 0, {}); }
void DazaruBaseDevice::setGameChatMixRatio(uint32_t ratio) { queueRequest(ApiId::UNNAMED_56, ratio, 0, {}); }
void DazaruBaseDevice::getGameMicVolume() { queueRequest(ApiId::UNNAMED_57, 0, 0, {}); }
void DazaruBaseDevice::setGameMicVolume(uint8_t volume) { queueRequest(ApiId::UNNAMED_58, volume, 0, {}); }
void DazaruBaseDevice::getGestureStatus() { queueRequest(ApiId::GET_GESTURE_STATUS, 0, 0, {}); }

void DazaruBaseDevice::setGestureStatus(GestureSettingsRecord settings) {
    std::vector<uint8_t> block(kApiGestureSettingsBlockSize);
    std::memcpy(block.data(), &settings, sizeof settings);
    queueRequest(ApiId::SET_GESTURE_STATUS, 0, 0, std::move(block));
}

void DazaruBaseDevice::getMmiState() { queueRequest(ApiId::GET_MMI_STATE, 0, 0, {}); }
void DazaruBaseDevice::handlePhone(uint32_t action) { queueRequest(ApiId::HANDLE_PHONE, action, 0, {}); }
void DazaruBaseDevice::stopScanRemoteDevice() { queueRequest(ApiId::LEA_SCAN_STOP, 0, 0, {}); }
void DazaruBaseDevice::getLEADeviceList() { queueRequest(ApiId::LEA_GET_DEVICE_LIST, mDevLinkType.load(), 0, {}); }

void DazaruBaseDevice::setDevLinkType(uint8_t linkType) {
    mDevLinkType = linkType;
    queueRequest(ApiId::SET_DEV_LINK_TYPE, linkType, 0, {});
}

void DazaruBaseDevice::setDongleBisName(std::string text) {
    queueRequest(ApiId::SET_DONGLE_BIS_NAME, 0, 0, makeApiTextBlock(text));
}
void DazaruBaseDevice::setDongleBisQos(std::string text) {
    queueRequest(ApiId::SET_DONGLE_BIS_QOS, 0, 0, makeApiTextBlock(text));
}
void DazaruBaseDevice::setDongleBisCode(std::string text) {
    queueRequest(ApiId::SET_DONGLE_BIS_CODE, 0, 0, makeApiTextBlock(text));
}
void DazaruBaseDevice::setReportRate(uint16_t rate) {
    queueRequest(ApiId::RU9275_SET_REPORTRATE, mTarget.load(), rate, {});
}
void DazaruBaseDevice::getReportRate() { queueRequest(ApiId::RU9275_GET_REPORTRATE, 0, 0, {}); }

void DazaruBaseDevice::setPowerSaving(uint32_t idle1timeout, uint32_t idle2timeout, uint32_t standbytimeout) {
    std::vector<uint8_t> block(kApiPowerSavingBlockSize);
    putU32(block, 0, idle1timeout);
    putU32(block, 4, idle2timeout);
    putU32(block, 8, standbytimeout);
    queueRequest(ApiId::RU9275_SET_POWERSAVING, 0, 0, std::move(block));
}

void DazaruBaseDevice::getPowerSaving() { queueRequest(ApiId::RU9275_GET_POWERSAVING, 0, 0, {}); }

void DazaruBaseDevice::setKeyReMap(MouseKeyReMapInfo remap) {
    std::vector<uint8_t> block(kApiKeyRemapBlockSize);
    std::memcpy(block.data(), &remap, sizeof remap);
    queueRequest(ApiId::RU9275_SET_KEYREMAP, remap.keyid, remap.keytype, std::move(block));
}

void DazaruBaseDevice::mouseChangeProfile(int32_t deviceType, uint8_t profile) {
    LogSinkRegistry::log(mHandle, 2, "MouseChangeProfile DazaruDeviceType=" + deviceTypeName(deviceType));
    queueRequest(ApiId::MOUSE_CHANGE_PROFILE, profile, deviceType, {});
}

void DazaruBaseDevice::mouseGetProfile(int32_t deviceType) {
    LogSinkRegistry::log(mHandle, 2, "MouseGetProfile DazaruDeviceType=" + deviceTypeName(deviceType));
    queueRequest(ApiId::MOUSE_GET_PROFILE, deviceType, 0, {});
}

void DazaruBaseDevice::mouseRestoreSetting(int32_t deviceType) {
    LogSinkRegistry::log(mHandle, 2, "MouseRestoreSetting DazaruDeviceType=" + deviceTypeName(deviceType));
    queueRequest(ApiId::MOUSE_RESTROE_SETTING, deviceType, 0, {});
}

void DazaruBaseDevice::mouseGetBattery(int32_t deviceType) {
    LogSinkRegistry::log(mHandle, 2, "MouseGetBattery DazaruDeviceType=" + deviceTypeName(deviceType));
    queueRequest(ApiId::MOUSE_GET_BATTERY, deviceType, 0, {});
}
