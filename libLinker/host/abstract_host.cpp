/*
 * Ties one connection's link, transport, listener managers and Tx scheduler together and takes
 * them down in a fixed order. The scheduler reaches the host through TxScheduleListener: its bytes
 * go to the derived class's send, its lock expiries to the data listener manager.
 */
#include "libLinker/host/abstract_host.h"

#include "libLinker/common/log_sink_registry.h"
#include "libLinker/physical/abstract_physical.h"
#include "libLinker/transport/abstract_transport.h"

bool AbstractHost::TxScheduleListener::onScheduleUpdated(const std::vector<uint8_t> data) {
    logTagged(mHandle, 2, "TxScheduleListener", "step", "onScheduleUpdated");
    return mHost->send(data);
}

void AbstractHost::TxScheduleListener::onScheduleTimeout(ITxScheduledData* data) {
    logTagged(mHandle, 2, "TxScheduleListener", "step", "onScheduleTimeout");
    mHost->getDataListenerMgr().onHostScheduleTimeout(data);
}

// The scheduler keeps a raw pointer to the listener, so the header must go on declaring
// mTxScheduleListener before mTxScheduler: members are initialised in that order, not in the order
// written here.
AbstractHost::AbstractHost(uint16_t handle)
    : mAbstractTag(makeLogTag("AbstractHost", handle)),
      mHandle(handle),
      mStateListenerMgr(std::make_unique<HostStateListenerMgr>(handle)),
      mDataListenerMgr(std::make_unique<HostDataListenerMgr>(handle)),
      mTxScheduleListener(std::make_unique<TxScheduleListener>(this, handle)),
      mTxScheduler(std::make_unique<DazaruTxScheduler>(handle, mTxScheduleListener.get())) {}

AbstractHost::~AbstractHost() {
    ClearBufferQueue();
    // The derived class, which implements send, is already destroyed here, so no queued offer may
    // be left to go out.
    mTxScheduler->clear();
    // The scheduler goes first: its lock timer reports to the listener and the managers.
    mTxScheduler.reset();
    mStateListenerMgr.reset();
    mDataListenerMgr.reset();
    mPhysical.reset();
    mTransport.reset();
    mLinkParam.reset();
}

void AbstractHost::setSensitiveInFlight(bool inFlight) {
    if (mPhysical) mPhysical->setSensitiveInFlight(inFlight);
}

void AbstractHost::ClearBufferQueue() {
    LogSinkRegistry::log(mHandle, 2, "tag = " + mAbstractTag + ", step = ClearBufferQueue");
    {
        // Released before the transport is called, so the two locks are not nested.
        std::lock_guard<std::mutex> lock(mTxDataMutex);
        mTxDataQueue.clear();
    }
    if (mTransport) {
        mTransport->clearTxPacketQueue();
        mTransport->clearRxPacketQueue();
    }
}

void AbstractHost::removeScheduledData(ITxScheduledData* data) { mTxScheduler->removeScheduledData(data); }
