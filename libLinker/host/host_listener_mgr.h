#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "libLinker/host/host_listener.h"

namespace host_detail {

// Name-ordered listener registry. Broadcasts walk a snapshot, so listeners run without any
// registry lock, may add or remove listeners (even themselves), and a removed listener stays
// alive until the walk that holds it has ended.
template <typename Listener>
class ListenerRegistry {
public:
    using Entry = std::pair<std::string, std::shared_ptr<Listener>>;

    bool add(const std::string& name, std::shared_ptr<Listener> listener) {
        std::lock_guard<std::mutex> lock(mManagerMutex);
        if (name.empty() || !listener) return false;
        std::lock_guard<std::mutex> mapLock(mMapMutex);
        return mNameListenerMap.emplace(name, std::move(listener)).second;
    }

    bool remove(const std::string& name) {
        std::shared_ptr<Listener> removed;  // released after the locks
        std::lock_guard<std::mutex> lock(mManagerMutex);
        if (name.empty()) return false;
        std::lock_guard<std::mutex> mapLock(mMapMutex);
        auto it = mNameListenerMap.find(name);
        if (it == mNameListenerMap.end()) return false;
        removed = std::move(it->second);
        mNameListenerMap.erase(it);
        return true;
    }

    std::vector<Entry> snapshot() const {
        std::lock_guard<std::mutex> lock(mManagerMutex);
        std::lock_guard<std::mutex> mapLock(mMapMutex);
        return std::vector<Entry>(mNameListenerMap.begin(), mNameListenerMap.end());
    }

    size_t size() const {
        std::lock_guard<std::mutex> mapLock(mMapMutex);
        return mNameListenerMap.size();
    }

private:
    std::map<std::string, std::shared_ptr<Listener>> mNameListenerMap;
    mutable std::mutex mMapMutex;
    mutable std::mutex mManagerMutex;
};

}  // namespace host_detail

// Offers every received frame to the frame listeners: feature controls first, the common
// control's last; the first that takes it wins.
class HostDataListenerMgr {
public:
    explicit HostDataListenerMgr(uint16_t handle);

    bool addListener(const std::string name, std::shared_ptr<IHostDataListener> listener);
    bool removeListener(const std::string name);
    size_t listenerCount() const { return mListeners.size(); }

    void onHostPacketReceived(const std::vector<uint8_t> frame);
    void onHostScheduleTimeout(ITxScheduledData* item);

private:
    std::string mTag;
    uint16_t mHandle;
    host_detail::ListenerRegistry<IHostDataListener> mListeners;
};

// Passes the connection's state events to the state listeners.
class HostStateListenerMgr {
public:
    explicit HostStateListenerMgr(uint16_t handle);

    bool addListener(const std::string name, std::shared_ptr<IHostStateListener> listener);
    bool removeListener(const std::string name);
    size_t listenerCount() const { return mListeners.size(); }

    void onHostInitialized();
    void onHostConnected();
    void onHostDisconnected();
    void onHostError(int code);

private:
    std::string mTag;
    uint16_t mHandle;
    host_detail::ListenerRegistry<IHostStateListener> mListeners;
};
