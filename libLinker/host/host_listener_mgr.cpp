/*
 * Delivers a connection's received frames, lock expiries and state events to listeners registered
 * by name. Delivery walks a snapshot of the registry in name order on the calling thread, which
 * may be the host's receive or transmit thread. A frame stops at the first listener that takes it,
 * a disconnect reaches only listeners with this connection's handle, and the other events reach
 * the whole snapshot.
 */
#include "libLinker/host/host_listener_mgr.h"

#include <exception>

#include "libLinker/common/log_sink_registry.h"
#include "libLinker/transport/sensitive_frames.h"

namespace {
const char kCommonControlName[] = "DazaruCommonControl";

// A substring match, so a name with a prefix or suffix around it counts too, and several listeners
// can qualify.
bool isCommonControl(const std::string& name) { return name.find(kCommonControlName) != std::string::npos; }
}  // namespace

// ---- HostDataListenerMgr ----

HostDataListenerMgr::HostDataListenerMgr(uint16_t handle) : mTag("HostDataListenerMgr"), mHandle(handle) {}

bool HostDataListenerMgr::addListener(const std::string name, std::shared_ptr<IHostDataListener> listener) {
    logTagged(mHandle, 2, mTag, "step", "addListener:" + name);
    // Fails for an empty name, a null listener or a name already in use; the earlier listener then
    // stays registered.
    if (!mListeners.add(name, std::move(listener))) return false;
    logTagged(mHandle, 2, mTag, "step", "Listener added: " + name);
    return true;
}

bool HostDataListenerMgr::removeListener(const std::string name) {
    logTagged(mHandle, 2, mTag, "step", "removeListener:" + name);
    // A walk already under way may still call the removed listener, because its snapshot was taken
    // before.
    if (!mListeners.remove(name)) return false;
    logTagged(mHandle, 2, mTag, "step", "Listener removed: " + name);
    return true;
}

void HostDataListenerMgr::onHostPacketReceived(const std::vector<uint8_t> frame) {
    try {
        logTagged(mHandle, 2, mTag, "step", "onHostPacketReceived");
        // The channel byte comes first.
        logTagged(mHandle, 2, mTag, "rece_raw", sensitive_frames::dump(frame, 1));
        const auto listeners = mListeners.snapshot();
        // Past the first call only locals are read: a listener may close the connection and
        // with it this manager.
        const uint16_t handle = mHandle;
        LogSinkRegistry::log(handle, 2, "mNameListenerMap count : " + std::to_string(listeners.size()));
        // Feature controls first; the common control only sees what they all declined.
        for (const bool commonPass : {false, true}) {
            for (const auto& entry : listeners) {
                // With A, DazaruCommonControl and Z registered, the first pass offers the frame to
                // A and Z, the second to DazaruCommonControl.
                if (isCommonControl(entry.first) != commonPass) continue;
                LogSinkRegistry::log(handle, 2, "listener send : " + entry.first);
                if (entry.second->onHostPacketReceived(frame)) return;
            }
        }
    } catch (const std::exception& e) {
        logTagged(mHandle, 0, mTag, "exception", e.what());
    }
}

void HostDataListenerMgr::onHostScheduleTimeout(ITxScheduledData* item) {
    logTagged(mHandle, 2, mTag, "step", "onHostScheduleTimeout");
    // The loop keeps the snapshot alive to its end and reads no member after taking it.
    for (const auto& entry : mListeners.snapshot()) entry.second->onHostScheduleTimeout(item);
}

// ---- HostStateListenerMgr ----

HostStateListenerMgr::HostStateListenerMgr(uint16_t handle)
    : mTag(makeLogTag("HostStateListenerMgr", handle)), mHandle(handle) {}

bool HostStateListenerMgr::addListener(const std::string name, std::shared_ptr<IHostStateListener> listener) {
    logTagged(mHandle, 2, mTag, "step", "addListener:" + name);
    return mListeners.add(name, std::move(listener));
}

bool HostStateListenerMgr::removeListener(const std::string name) {
    logTagged(mHandle, 2, mTag, "step", "removeListener:" + name);
    return mListeners.remove(name);
}

// openBus() reports this before it opens the physical link.
void HostStateListenerMgr::onHostInitialized() {
    logTagged(mHandle, 2, mTag, "step", "onHostInitialized");
    for (const auto& entry : mListeners.snapshot()) entry.second->onHostInitialized();
}

// openBus() reports this before start() runs, so an item queued with send() from here is dropped
// when start() clears the queue.
void HostStateListenerMgr::onHostConnected() {
    logTagged(mHandle, 2, mTag, "step", "onHostConnected");
    for (const auto& entry : mListeners.snapshot()) entry.second->onHostConnected();
}

// The receive loop goes on reading after an error, so the same code can arrive repeatedly.
void HostStateListenerMgr::onHostError(int code) {
    logTagged(mHandle, 2, mTag, "step", "onHostError: " + std::to_string(code));
    for (const auto& entry : mListeners.snapshot()) entry.second->onHostError(code);
}

// One lost link can be reported several times, by either thread and again by closeBus(), so
// listeners must tolerate repeats.
void HostStateListenerMgr::onHostDisconnected() {
    logTagged(mHandle, 2, mTag, "step", "onHostDisconnected");
    const auto listeners = mListeners.snapshot();
    const uint16_t handle = mHandle;  // see onHostPacketReceived
    // The local common control handles a lost link for the whole device; without one, the
    // first local listener is told. Remote devices' controls are never told here.
    bool told = false;
    for (const auto& entry : listeners) {
        if (isCommonControl(entry.first) && entry.second->getHandle() == handle) {
            entry.second->onHostDisconnected();
            told = true;
        }
    }
    if (told) return;
    for (const auto& entry : listeners) {
        // For handle 3 and listeners A (handle 5), B (3) and C (3), only B is told; without a
        // match, nobody is.
        if (entry.second->getHandle() == handle) {
            entry.second->onHostDisconnected();
            return;
        }
    }
}
