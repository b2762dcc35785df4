#include "engine/host_listener_action.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>

#include "engine/codes.h"
#include "engine/common_control.h"
#include "engine/device_directory.h"
#include "engine/hex_util.h"
#include "engine/name_tables.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/host/abstract_host.h"

namespace {

constexpr int kTypeHostError = 10016;

BaseMessage makeRecord(int type, int status, double value1, const std::string& message) {
    BaseMessage r;
    r.type = type;
    r.status = status;
    r.value1 = value1;
    r.value2 = 0;
    std::snprintf(r.message, sizeof r.message, "%s", message.c_str());
    return r;
}

// The frame the listener managers are offering on this thread, to one listener after the
// other. The managers tell nobody when they start on a frame: a listener offered it a second
// time, or another frame, starts a new offer. Kept trivially destructible: some runtimes free a
// thread-local's storage before they run its destructor, so the frame is held by its digest.
constexpr size_t kMaxOfferedListeners = 64;
struct FrameOffer {
    uint64_t digest;
    size_t size;
    const void* offeredTo[kMaxOfferedListeners];
    size_t offeredCount;
    bool reported;
};
static_assert(std::is_trivially_destructible<FrameOffer>::value, "a thread-local must not need a destructor");

// FNV-1a: two frames of one size that differ are told apart but for a chance of 2^-64.
uint64_t frameDigest(const std::vector<uint8_t>& frame) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (uint8_t b : frame) {
        h ^= b;
        h *= 0x100000001b3ULL;
    }
    return h;
}

FrameOffer& frameOffer() {
    thread_local FrameOffer offer{};
    return offer;
}

bool isOfferOf(const FrameOffer& offer, const std::vector<uint8_t>& frame) {
    return offer.size == frame.size() && offer.digest == frameDigest(frame);
}

void offerFrame(const void* listener, const std::vector<uint8_t>& frame) {
    FrameOffer& offer = frameOffer();
    const void* const* offered = offer.offeredTo;
    const bool again = std::find(offered, offered + offer.offeredCount, listener) != offered + offer.offeredCount;
    if (again || !isOfferOf(offer, frame)) {
        offer.digest = frameDigest(frame);
        offer.size = frame.size();
        offer.offeredCount = 0;
        offer.reported = false;
    }
    if (offer.offeredCount < kMaxOfferedListeners) offer.offeredTo[offer.offeredCount++] = listener;
}

}  // namespace

bool isFrameReported(const std::vector<uint8_t>& frame) {
    const FrameOffer& offer = frameOffer();
    return offer.reported && isOfferOf(offer, frame);
}

ControlRef::ControlRef(DazaruCommonControl* control)
    : mWeak(control ? control->weak_from_this() : std::weak_ptr<DazaruCommonControl>()),
      mRaw(control),
      mShared(!mWeak.expired()) {}

std::shared_ptr<DazaruCommonControl> ControlRef::get() const {
    if (mShared) return mWeak.lock();
    // Not shared-owned: the owner keeps it alive while the action is registered.
    return std::shared_ptr<DazaruCommonControl>(std::shared_ptr<DazaruCommonControl>(), mRaw);
}

// ---- frames ----

HostDataListenerAction::HostDataListenerAction(uint16_t handle, DazaruCommonControl* control)
    : mControl(control), mTag("HostDataListenerAction(" + uint16ToHex(handle, false) + ")"), mHandle(handle) {}

void HostDataListenerAction::log(const std::string& text, int level) const {
    LogSinkRegistry::log(static_cast<int>(mHandle), level, "tag = " + mTag + text);
}

void HostDataListenerAction::onHostScheduleTimeout(ITxScheduledData*) {}

bool HostDataListenerAction::onHostPacketReceived(const std::vector<uint8_t> frame) {
    log(", step = onHostPacketReceived");
    // Held for the whole call: the control cannot go away while its frame is handled.
    std::shared_ptr<DazaruCommonControl> control = mControl.get();
    if (!control) return false;
    return handle(*control, frame);
}

bool HostDataListenerAction::handle(DazaruCommonControl& c, const std::vector<uint8_t>& frame) {
    offerFrame(this, frame);
    try {
        std::lock_guard<std::recursive_mutex> lock(c.taskMutex());
        // Window membership changes only under the task lock, which is held: the snapshot stays valid.
        const std::vector<std::shared_ptr<BaseVovePacket>> window = c.windowPackets();
        log(", variable = mRespHandler_count: " + std::to_string(window.size()));

        if (const std::optional<bool> screened = screenFrame(c, frame)) return *screened;
        const std::shared_ptr<BaseVovePacket> matched = matchAnswer(window, frame);

        if (!matched && c.isNotifyFromDevice(frame)) {
            // Declined, so the other controls still see it; reported once.
            frameOffer().reported = true;
            log(", step = isNotifyFromDevice = true");
            return false;
        }

        std::shared_ptr<DazaruBaseTask> current = c.getCurrentTask();
        if (!current) {
            log(", step = mCurrentTask = null");
            return false;
        }

        const int total = static_cast<int>(current->mTaskCmdList.size());
        const int waiting = static_cast<int>(c.waitingCommandCount());
        if (!c.isUserCancelled()) c.notifyAppListenerProgress(0, current, total - waiting, total);

        if (!matched) {
            log(", step = not received");
            return false;
        }
        log(", step = is received");

        if (!matched->mCmdStatus) {
            if (c.retryFailedPacket(matched)) return true;
            log(", step = stop when fail");
            if (c.mHost) c.mHost->unlockScheduler(c.getLockerKey());
            log(", step = DazaruCommonControl.onStopped()");
            return true;
        }
        if (!takeAnswer(c, current, matched)) return true;
    } catch (const std::exception& e) {
        log(", exception = " + std::string(e.what()), 0);
        return false;
    }
    return finishTask(c);
}

std::optional<bool> HostDataListenerAction::screenFrame(DazaruCommonControl& c, const std::vector<uint8_t>& frame) {
    if (c.isScanNotify(frame)) return true;
    if (c.isDeviceRhoDone(frame)) {
        log(", step = unexpected RHO, stop FOTA!");
        c.setCommitFlag(false);
        c.stopOnFail();
        c.cancelFota();
        return false;
    }
    if (c.isDeviceCancelled()) {
        log(", step = isDeviceCancelled is true");
        c.setCommitFlag(false);
        return false;
    }
    if (c.isDeviceCancelRequest(frame)) {
        c.setCancelFlag(true);
        c.setCommitFlag(false);
        c.stopOnFail();
        return true;
    }
    return std::nullopt;
}

std::shared_ptr<BaseVovePacket> HostDataListenerAction::matchAnswer(
    const std::vector<std::shared_ptr<BaseVovePacket>>& window, const std::vector<uint8_t>& frame) {
    for (const auto& packet : window) {
        if (packet && packet->respParser(frame)) return packet;
        log(", step = respParser parsed fail.");
    }
    return nullptr;
}

bool HostDataListenerAction::takeAnswer(DazaruCommonControl& c, const std::shared_ptr<DazaruBaseTask>& current,
                                        const std::shared_ptr<BaseVovePacket>& matched) {
    log(", vairable = cmd_name:" + matched->mName);
    log(", vairable = cmd_status:true");
    current->setResults(matched->mName, matched->mResults);
    std::vector<std::shared_ptr<BaseVovePacket>> replaced;
    if (current->takeReplacedCmdList(replaced)) c.replaceWaitingCommands(replaced);
    c.removeFromWindow(matched);

    if (current->mIsStopped) {
        log(", step = " + commandName(current->mTaskType) + " IsStopped");
        c.stopOnFail();
        BaseMessage record = makeRecord(-1, EngineStatus::Cancel, 0, "Stopped unfinished FOTA stages");
        c.updateResult(record, c.recordIdOf(current));
        if (c.mHost) c.mHost->unlockScheduler(c.getLockerKey());
        return false;
    }

    const bool windowEmpty = c.isWindowEmpty();
    if (c.waitingCommandCount() != 0) {
        c.slindingToSendCmd();
        return false;
    }
    if (!windowEmpty) {
        log(", step = wait for remained rx packages");
        c.startRspTimer();
        return false;
    }
    log(", step = all rx packages done.");
    return true;
}

bool HostDataListenerAction::finishTask(DazaruCommonControl& c) {
    // The task is finished; its callees take the control's lock themselves.
    try {
        if (c.mHost) c.mHost->unlockScheduler(c.getLockerKey());
        c.stopRspTimer();
        std::shared_ptr<DazaruBaseTask> task = c.getCurrentTask();
        c.reportTaskResult(task);
        c.runNextTaskAfter(task);
    } catch (const std::exception& e) {
        log(", exception = " + std::string(e.what()), 0);
        return false;
    }
    return true;
}

// ---- connection state ----

HostStateListenerAction::HostStateListenerAction(uint16_t handle, DazaruCommonControl* control)
    : mControl(control), mTag("HostStateListenerAction(" + uint16ToHex(handle, false) + ")"), mHandle(handle) {}

void HostStateListenerAction::log(const std::string& text, int level) const {
    LogSinkRegistry::log(static_cast<int>(mHandle), level, "tag = " + mTag + text);
}

void HostStateListenerAction::onHostConnected() { log(", step = onHostConnected"); }
void HostStateListenerAction::onHostWaitingConnectable() { log(", step = onHostWaitingConnectable"); }
void HostStateListenerAction::onHostInitialized() { log(", step = onHostInitialized"); }
uint16_t HostStateListenerAction::getHandle() { return static_cast<uint16_t>(mHandle); }

bool HostStateListenerAction::isDoingCommit() const {
    // A handle that names no device (a remote device that has left) has no commit under way.
    return deviceDirectory().isDoingCommit(static_cast<uint16_t>(mHandle));
}

void HostStateListenerAction::onHostDisconnected() {
    log(", step = onHostDisconnected");
    std::shared_ptr<DazaruCommonControl> control = mControl.get();
    if (!control) return;
    control->stopOnFail();
    if (isDoingCommit()) return;
    log(", step = is_commit is false");
    std::lock_guard<std::recursive_mutex> lock(control->taskMutex());
    BaseMessage record = makeRecord(-1, EngineStatus::Disconnect, 0, "DEVICE_NOT_CONNECTED");
    control->updateResult(record, kNoApiRecord);
    // The answers will not come: end the task and let the device's waiting requests go.
    control->clearResource();
    control->clearApiRecords();
}

void HostStateListenerAction::onHostError(int code) {
    log(", step = onHostError");
    std::shared_ptr<DazaruCommonControl> control = mControl.get();
    if (!control) return;
    control->stopOnFail();
    if (isDoingCommit()) return;
    BaseMessage record = makeRecord(kTypeHostError, EngineStatus::Notify, code, std::to_string(code));
    control->updateResult(record, kNoApiRecord);
}
