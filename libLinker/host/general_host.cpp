#include "libLinker/host/general_host.h"

#include <exception>
#include <iostream>

#include "libLinker/common/log_sink_registry.h"
#include "libLinker/physical/abstract_physical.h"
#include "libLinker/physical/hid_controller.h"
#include "libLinker/physical/uart_phy.h"
#include "libLinker/transport/abstract_transport.h"
#include "libLinker/transport/h4_transport.h"
#include "libLinker/transport/hid_transport.h"
#include "platform/time.h"

namespace {
// Which host's receive or transmit loop runs on this thread, and that loop's state, so a
// stop from inside one of its own callbacks can be told apart.
thread_local const GeneralHost* tRxThreadOf = nullptr;
thread_local const GeneralHost* tTxThreadOf = nullptr;
thread_local std::atomic<bool>* tRunningFlag = nullptr;

constexpr int kReadsPerCycle = 4;
constexpr int64_t kCycleMs = 4;
constexpr int64_t kLongCyclePauseMs = 2;
}  // namespace

GeneralHost::GeneralHost(uint16_t handle, std::shared_ptr<LinkParam> linkParam)
    : AbstractHost(handle), mTag(makeLogTag("GeneralHost", handle)) {
    mLinkParam = std::move(linkParam);
    mMtu = mLinkParam ? mLinkParam->mtu : 0;
    // The millisecond paces of both threads need the finest timer the OS offers.
    platform::requestTimerResolution();
}

GeneralHost::~GeneralHost() {
    // No lock expiry may reach send() once this part of the host is gone.
    mTxScheduler->clear();
    stopRxThread();
    StopTxThread();
}

void GeneralHost::logStep(const std::string& step) { logTagged(mHandle, 2, mTag, "step", step); }

bool GeneralHost::createLink(int linkType, std::unique_ptr<AbstractPhysical>& physical,
                             std::unique_ptr<AbstractTransport>& transport) {
    switch (linkType) {
        case LinkParam::kLinkTypeUsbHid:
            physical = std::make_unique<HidController>(mHandle);
            transport = std::make_unique<HidTransport>(mHandle);
            return true;
        case LinkParam::kLinkTypeUart:
            physical = std::make_unique<UartPhy>(mHandle);
            transport = std::make_unique<H4Transport>(mHandle);
            return true;
        default:
            return false;
    }
}

bool GeneralHost::openBus() {
    logStep("openBus()");
    if (isOpened()) return true;
    if (!mLinkParam) return false;
    std::unique_ptr<AbstractPhysical> physical;
    std::unique_ptr<AbstractTransport> transport;
    if (!createLink(mLinkParam->linkType, physical, transport) || !physical || !transport) return false;
    if (mPhysical) {
        // Threads still running on an old link (it closed itself when the device went away)
        // must stop before that link is replaced; the following start runs them again.
        stopRxThread();
        StopTxThread();
    }
    mPhysical = std::move(physical);
    mTransport = std::move(transport);
    mTransport->setHost(this);
    mStateListenerMgr->onHostInitialized();
    if (mPhysical->open(mLinkParam) >= 0) {
        mStateListenerMgr->onHostConnected();
        return true;
    }
    closeBus();
    return false;
}

bool GeneralHost::start() {
    logStep("start()");
    if (!mPhysical || !mTransport) {
        logTagged(mHandle, 0, mTag, "warning", "start() without an opened bus");
        return false;
    }
    stopRxThread();
    const std::shared_ptr<ThreadState> rx = startRxThread();
    StopTxThread();
    const std::shared_ptr<ThreadState> tx = StartTxThread();
    // Nothing of the host past this point: a frame or state callback of either thread may
    // close and destroy it (a host tool closing the device from a callback).
    tx->release();
    rx->release();
    return true;
}

std::shared_ptr<GeneralHost::ThreadState> GeneralHost::startRxThread() {
    stopRxThread();
    mTransport->clearRxPacketQueue();
    logStep("startRxThread()");
    std::lock_guard<std::mutex> lock(mRxThreadMutex);
    auto state = std::make_shared<ThreadState>();
    g_is_rx_running = state;
    mRxThread = std::make_unique<std::thread>(&GeneralHost::rxThreadLoop, this, state);
    return state;
}

std::shared_ptr<GeneralHost::ThreadState> GeneralHost::StartTxThread() {
    StopTxThread();
    clearTxItems();
    logStep("StartTxThread()");
    std::lock_guard<std::mutex> lock(mTxThreadMutex);
    auto state = std::make_shared<ThreadState>();
    {
        std::lock_guard<std::mutex> txLock(tx_mutex_);
        g_is_tx_running = state;
    }
    mTxThread = std::make_unique<std::thread>(&GeneralHost::txThreadLoop, this, state);
    return state;
}

void GeneralHost::stopRxThread() {
    logStep("stopRxThread");
    try {
        if (tRxThreadOf == this) {
            // Stopped from a callback on the receive thread itself: it cannot join itself; it
            // leaves on its own once the callback returns. A stopper already joining it holds
            // the mutex, and finishes that join.
            *tRunningFlag = false;
            std::unique_lock<std::mutex> lock(mRxThreadMutex, std::try_to_lock);
            if (lock.owns_lock() && mRxThread) {
                let_go_threads::adopt(std::move(*mRxThread), g_is_rx_running->endToken);
                mRxThread.reset();
                logStep("g_is_rx_running is false");
            }
            return;
        }
        std::lock_guard<std::mutex> lock(mRxThreadMutex);
        if (!mRxThread) return;
        g_is_rx_running->running = false;
        mRxThread->join();
        mRxThread.reset();
        logStep("g_is_rx_running is false");
    } catch (const std::exception& e) {
        logTagged(mHandle, 0, mTag, "exception", e.what());
    }
}

void GeneralHost::StopTxThread() {
    try {
        if (tTxThreadOf == this) {
            // From a state report at the transmit thread's very end (tx_mutex_ released).
            *tRunningFlag = false;
            std::unique_lock<std::mutex> lock(mTxThreadMutex, std::try_to_lock);
            if (lock.owns_lock() && mTxThread) {
                logStep("StopTxThread");
                let_go_threads::adopt(std::move(*mTxThread), g_is_tx_running->endToken);
                mTxThread.reset();
            }
            return;
        }
        std::lock_guard<std::mutex> lock(mTxThreadMutex);
        if (!mTxThread) return;
        logStep("StopTxThread");
        {
            std::lock_guard<std::mutex> txLock(tx_mutex_);
            g_is_tx_running->running = false;
            mTxCondition.notify_all();
        }
        mTxThread->join();
        mTxThread.reset();
    } catch (const std::exception& e) {
        logTagged(mHandle, 0, mTag, "exception", e.what());
    }
}

bool GeneralHost::closeBus() {
    logStep("closeBus()");
    {
        std::lock_guard<std::mutex> txLock(tx_mutex_);
    }
    mTxCondition.notify_all();
    stopRxThread();
    StopTxThread();
    clearTxItems();
    if (mPhysical) mPhysical->close();
    if (mTransport) mTransport->clearRxPacketQueue();
    mStateListenerMgr->onHostDisconnected();
    return true;
}

bool GeneralHost::reopen() {
    logStep("reopen()");
    if (!mPhysical || !mTransport) {
        logTagged(mHandle, 0, mTag, "warning", "reopen() without an opened bus");
        return false;
    }
    bool opened;
    {
        // The link is closed and opened again while the threads run: no write (tx_mutex_, and
        // the write mutex for direct writes) and no read (mRxReadMutex) may be in flight. The
        // receive thread is not joined: it may be in a listener waiting for a lock our caller holds.
        std::lock_guard<std::mutex> txLock(tx_mutex_);
        std::lock_guard<std::mutex> readLock(mRxReadMutex);
        std::lock_guard<std::mutex> writeLock(mPhysical->getWriteMutex());
        mPhysical->reopen();
        opened = mPhysical->isOpened();
    }
    mTxCondition.notify_all();
    if (opened) {
        // A write error ended the transmit thread for good; later commands need it again.
        bool txEnded;
        {
            std::lock_guard<std::mutex> lock(mTxThreadMutex);
            txEnded = mTxThread && g_is_tx_running->ended;
        }
        if (txEnded) {
            mTransport->clearTxPacketQueue();  // the rest of a report sequence that failed
            StartTxThread()->release();
        }
    }
    return opened;
}

bool GeneralHost::isOpened() {
    if (!mPhysical) {
        logStep("mStateMachine or mPhysical is null");
        return false;
    }
    return mPhysical->isOpened();
}

bool GeneralHost::send(const std::vector<uint8_t> item) {
    logStep("send()");
    if (item.empty()) {
        // It would sit at the head of the queue for ever and hold back everything behind it.
        logTagged(mHandle, 0, mTag, "warning", "send() of an empty item");
        return false;
    }
    {
        std::lock_guard<std::mutex> txLock(tx_mutex_);
        logStep("send() tx_mutex_");
        try {
            std::lock_guard<std::mutex> dataLock(mTxDataMutex);
            mTxDataQueue.push_back(TxItem{mNextTxItemId++, item});
        } catch (const std::exception& e) {
            LogSinkRegistry::logStep(mHandle, mAbstractTag, e.what());
        }
    }
    mTxCondition.notify_all();
    logStep("send() tx_mutex_ unlock");
    return true;
}

void GeneralHost::scheduleData(ITxScheduledData* data) { mTxScheduler->scheduleData(data); }

void GeneralHost::unlockScheduler(const std::string lockerKey) {
    logStep("unlockScheduler()");
    mTxScheduler->unlockScheduler(lockerKey);
}

void GeneralHost::registerHandleRealtimeRGBCallback(RealtimeRGBHandler handler) {
    if (!mPhysical) {
        logTagged(mHandle, 0, mTag, "warning", "registerHandleRealtimeRGBCallback() without an opened bus");
        return;
    }
    std::lock_guard<std::mutex> lock(mPhysical->getWriteMutex());
    const bool given = static_cast<bool>(handler);
    const bool stored = static_cast<bool>(mRealtimeRGBHandler);
    logStep(std::string("registerHandleRealtimeRGBCallback()") + (given ? "1" : "0"));
    logStep(std::string("registerHandleRealtimeRGBCallback()") + (stored ? "1" : "0"));
    if (given != stored) {
        // Sets a first handler or clears the stored one; never replaces one handler by another.
        mRealtimeRGBHandler = std::move(handler);
        logStep("registerHandleRealtimeRGBCallback().ok");
    } else {
        logStep("registerHandleRealtimeRGBCallback().do_not");
    }
}

bool GeneralHost::hasRealtimeRGBCallback() {
    if (!mPhysical) return static_cast<bool>(mRealtimeRGBHandler);
    std::lock_guard<std::mutex> lock(mPhysical->getWriteMutex());
    return static_cast<bool>(mRealtimeRGBHandler);
}

bool GeneralHost::offerRealtimeRGB(const std::vector<uint8_t>& packet) {
    // An answer to a real-time RGB frame: the channel byte, then 05 5B, the length, C0 30.
    if (packet.size() < 7 || packet[1] != 0x05 || packet[2] != 0x5B || packet[5] != 0xC0 || packet[6] != 0x30)
        return false;
    RealtimeRGBHandler handler;
    {
        if (!mPhysical) return false;
        std::lock_guard<std::mutex> lock(mPhysical->getWriteMutex());
        handler = mRealtimeRGBHandler;
    }
    if (!handler) return false;
    std::vector<uint8_t> copy = packet;
    handler(copy);
    return true;
}

bool GeneralHost::writeImmediately(const std::vector<uint8_t> data) {
    if (!mPhysical) return false;
    std::lock_guard<std::mutex> itemLock(mTxItemMutex);
    std::lock_guard<std::mutex> lock(mPhysical->getWriteMutex());
    return mPhysical->write(data) >= 0;
}

size_t GeneralHost::txDataQueueSize() {
    std::lock_guard<std::mutex> lock(mTxDataMutex);
    return mTxDataQueue.size();
}

bool GeneralHost::takeOldestTxItem(TxItem& out) {
    std::lock_guard<std::mutex> lock(mTxDataMutex);
    if (mTxDataQueue.empty()) return false;
    out = mTxDataQueue.front();
    return true;
}

void GeneralHost::popTxItem(uint64_t id) {
    std::lock_guard<std::mutex> lock(mTxDataMutex);
    // The queue may have been cleared (and refilled) while the item was written.
    if (!mTxDataQueue.empty() && mTxDataQueue.front().id == id) mTxDataQueue.pop_front();
}

void GeneralHost::clearTxItems() {
    std::lock_guard<std::mutex> lock(mTxDataMutex);
    mTxDataQueue.clear();
}

void GeneralHost::rxThreadLoop(std::shared_ptr<ThreadState> started) {
    // Destroyed last: the end is marked once the state is released.
    const let_go_threads::ThreadEnd end(started->endToken);
    const std::shared_ptr<ThreadState> state = std::move(started);
    tRxThreadOf = this;
    tRunningFlag = &state->running;
    state->released.wait();
    try {
        while (state->running) {
            const int64_t t0 = platform::monotonicTicks();
            for (int i = 0; i < kReadsPerCycle; ++i) {
                std::vector<uint8_t> chunk;
                int r;
                {
                    std::lock_guard<std::mutex> readLock(mRxReadMutex);
                    r = mPhysical->read(chunk);
                }
                if (r > 0) {
                    if (!mTransport->parseRxData(chunk)) break;
                    size_t size;
                    while ((size = mTransport->getRxPacketQueueSize()) != 0) {
                        logTagged(mHandle, 2, mTag, "step",
                                  "before mTransport.getRxPacketQueueSize(), variable = RxPacketQueueSize: " +
                                      std::to_string(size));
                        const std::vector<uint8_t> packet = mTransport->frontRxPacket();
                        if (!packet.empty() && !offerRealtimeRGB(packet)) mDataListenerMgr->onHostPacketReceived(packet);
                        // A listener may have stopped this thread, or closed the host itself.
                        if (!state->running) return;
                        if (mTransport->getRxPacketQueueSize() != 0) mTransport->popRxPacket();
                        logTagged(mHandle, 2, mTag, "step",
                                  "after mTransport.getRxPacketQueueSize(), variable = RxPacketQueueSize: " +
                                      std::to_string(mTransport->getRxPacketQueueSize()));
                    }
                } else if (r == -2) {
                    mStateListenerMgr->onHostDisconnected();
                    if (!state->running) return;
                    break;
                } else if (r == -3) {
                    mStateListenerMgr->onHostError(static_cast<int>(mPhysical->getLastOsError()));
                    if (!state->running) return;
                } else {
                    break;
                }
            }
            const int64_t elapsedMs = (platform::monotonicTicks() - t0) / platform::kTicksPerMs;
            int64_t pause = kCycleMs - elapsedMs;
            if (pause <= 0) pause = kLongCyclePauseMs;
            platform::sleepMs(pause);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what();
    } catch (...) {
        std::cerr << "thread RX exception";
    }
    state->ended = true;
}

void GeneralHost::txThreadLoop(std::shared_ptr<ThreadState> started) {
    const let_go_threads::ThreadEnd end(started->endToken);
    const std::shared_ptr<ThreadState> state = std::move(started);
    tTxThreadOf = this;
    tRunningFlag = &state->running;
    state->released.wait();
    try {
        std::unique_lock<std::mutex> txLock(tx_mutex_);
        int lastWrite = 0;
        int64_t nextReport = 0;  // library ticks when the next report is due
        while (state->running) {
            // The predicate catches a send made before this thread first waits.
            mTxCondition.wait(txLock, [&] {
                if (!state->running) return true;
                std::lock_guard<std::mutex> dataLock(mTxDataMutex);
                return !mTxDataQueue.empty();
            });
            // Not the virtual isOpened(): the destructor may already be under way while this
            // thread waits to be stopped.
            if (!mPhysical || !mPhysical->isOpened()) {
                if (!state->running) break;
                logTagged(mHandle, 0, mTag, "warning", "bus is not opened");
                // Items stay queued, so the wait above would not pause; this pause lets go of
                // tx_mutex_ so that senders and a reopen are not held up, and a stop ends it.
                mTxCondition.wait_for(txLock, platform::realDuration(500), [&] { return !state->running; });
                continue;
            }
            TxItem item;
            while (takeOldestTxItem(item)) {
                if (!mTransport->parseTxDataToPacket(item.bytes, mMtu)) {
                    logTagged(mHandle, 0, mTag, "warning", "failed in parseTxDataToPacket");
                    state->ended = true;
                    return;
                }
                logTagged(mHandle, 2, mTag, "variable",
                          "TxPacketQueueSize: " + std::to_string(mTransport->getTxPacketQueueSize()));
                {
                    std::lock_guard<std::mutex> itemLock(mTxItemMutex);
                    logStep("Enter write lock");
                    while (mTransport->getTxPacketQueueSize() != 0) {
                        const std::vector<uint8_t> packet = mTransport->frontTxPacket();
                        if (packet.empty()) break;  // cleared meanwhile
                        // One report per millisecond: on a schedule, so that the time the
                        // writes and the sleeps overrun is made up instead of adding up frame
                        // after frame; a run after a pause starts a new schedule.
                        if (platform::monotonicTicks() - nextReport > platform::kTicksPerMs)
                            nextReport = platform::monotonicTicks();
                        {
                            // Per report: the answers to earlier frames are read between the
                            // reports of a long one instead of after it.
                            std::lock_guard<std::mutex> writeLock(mPhysical->getWriteMutex());
                            lastWrite = mPhysical->write(packet);
                        }
                        nextReport += platform::kTicksPerMs;
                        if (platform::monotonicTicks() < nextReport) platform::sleepMs(1);
                        if (lastWrite < 0) {
                            state->running = false;
                            break;
                        }
                        mTransport->popTxPacket();
                    }
                }
                logStep("Exit write lock");
                popTxItem(item.id);
            }
        }
        state->ended = true;
        if (lastWrite == -2) {
            txLock.unlock();
            mStateListenerMgr->onHostDisconnected();
        } else if (lastWrite == -3) {
            txLock.unlock();
            mStateListenerMgr->onHostError(static_cast<int>(mPhysical->getLastOsError()));
        }
        return;  // nothing of the host may be touched after a report
    } catch (const std::exception& e) {
        std::cerr << e.what();
    } catch (...) {
        std::cerr << "thread TX exception";
    }
    state->ended = true;
}
