#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libLinker/host/dazaru_tx_scheduler.h"
#include "libLinker/host/host_listener_mgr.h"
#include "libLinker/host/tx_scheduled_data.h"

class AbstractPhysical;
class AbstractTransport;
struct LinkParam;

// One device connection: its physical link, transport, listener managers and Tx scheduler.
class AbstractHost {
public:
    explicit AbstractHost(uint16_t handle);
    virtual ~AbstractHost();
    AbstractHost(const AbstractHost&) = delete;
    AbstractHost& operator=(const AbstractHost&) = delete;

    virtual bool openBus() = 0;
    virtual bool start() = 0;
    virtual bool closeBus() = 0;
    virtual bool reopen() = 0;
    virtual bool isOpened() = 0;
    virtual bool send(const std::vector<uint8_t> item) = 0;
    virtual void scheduleData(ITxScheduledData* data) = 0;
    virtual void unlockScheduler(const std::string lockerKey) = 0;

    // Empties the queued items and the transport's packet queues.
    void ClearBufferQueue();
    // Makes the Tx scheduler forget an offer; a control calls it before it goes away.
    void removeScheduledData(ITxScheduledData* data);
    // Marks a sensitive packet in flight on the link (calls nest: each true is matched by one
    // false); nothing before the bus has a link.
    void setSensitiveInFlight(bool inFlight);

    HostDataListenerMgr& getDataListenerMgr() { return *mDataListenerMgr; }
    HostStateListenerMgr& getStateListenerMgr() { return *mStateListenerMgr; }
    DazaruTxScheduler& getTxScheduler() { return *mTxScheduler; }
    uint16_t getHandle() const { return mHandle; }
    // The connection's link parameters (link type, ids, serial the open wrote back).
    std::shared_ptr<LinkParam> getLinkParam() const { return mLinkParam; }

    // Hands the scheduler's bytes to the host's send, and its lock expiries to the frame listeners.
    class TxScheduleListener : public ITxScheduleListener {
    public:
        TxScheduleListener(AbstractHost* host, uint16_t handle) : mHost(host), mHandle(handle) {}
        bool onScheduleUpdated(const std::vector<uint8_t> data) override;
        void onScheduleTimeout(ITxScheduledData* data) override;

    private:
        AbstractHost* mHost;
        uint16_t mHandle;
    };

protected:
    // A queued item with an id, so the transmit thread removes only the item it took.
    struct TxItem {
        uint64_t id;
        std::vector<uint8_t> bytes;
    };

    std::string mAbstractTag;
    std::deque<TxItem> mTxDataQueue;
    uint64_t mNextTxItemId = 1;
    std::shared_ptr<LinkParam> mLinkParam;
    std::unique_ptr<AbstractPhysical> mPhysical;
    uint16_t mHandle;
    int32_t mMtu = 0;
    std::mutex mTxDataMutex;
    std::unique_ptr<HostStateListenerMgr> mStateListenerMgr;
    std::unique_ptr<HostDataListenerMgr> mDataListenerMgr;
    std::unique_ptr<AbstractTransport> mTransport;
    std::unique_ptr<TxScheduleListener> mTxScheduleListener;
    std::unique_ptr<DazaruTxScheduler> mTxScheduler;
};
