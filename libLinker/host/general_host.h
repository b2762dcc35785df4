#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libLinker/common/let_go_threads.h"
#include "libLinker/host/abstract_host.h"

// The connection's receive and transmit threads over a physical link and its transport.
class GeneralHost : public AbstractHost {
public:
    using RealtimeRGBHandler = std::function<void(std::vector<uint8_t>&)>;

    GeneralHost(uint16_t handle, std::shared_ptr<LinkParam> linkParam);
    ~GeneralHost() override;

    bool openBus() override;
    bool start() override;
    bool closeBus() override;
    bool reopen() override;
    bool isOpened() override;
    bool send(const std::vector<uint8_t> item) override;
    void scheduleData(ITxScheduledData* data) override;
    void unlockScheduler(const std::string lockerKey) override;

    void registerHandleRealtimeRGBCallback(RealtimeRGBHandler handler);
    bool writeImmediately(const std::vector<uint8_t> data);

    bool hasRealtimeRGBCallback();
    size_t txDataQueueSize();

protected:
    // Makes the physical link and transport of a link type; false (nothing made) for a type
    // the library cannot drive.
    virtual bool createLink(int linkType, std::unique_ptr<AbstractPhysical>& physical,
                            std::unique_ptr<AbstractTransport>& transport);

private:
    // Running flag of one thread, shared with it: a thread stopped from inside its own callback
    // is let go and must then leave without touching the host again.
    // A new thread waits for its release before its loop touches the host: whoever starts it
    // releases it once done with the host, since a callback of the thread may destroy it.
    struct ThreadState {
        std::atomic<bool> running{true};
        std::atomic<bool> ended{false};
        std::promise<void> go;
        std::shared_future<void> released = go.get_future().share();
        void release() { go.set_value(); }
        const std::shared_ptr<let_go_threads::Token> endToken = let_go_threads::makeToken();
    };

    std::shared_ptr<ThreadState> startRxThread();
    std::shared_ptr<ThreadState> StartTxThread();
    void stopRxThread();
    void StopTxThread();
    void rxThreadLoop(std::shared_ptr<ThreadState> started);
    void txThreadLoop(std::shared_ptr<ThreadState> started);
    bool takeOldestTxItem(TxItem& out);
    void popTxItem(uint64_t id);
    void clearTxItems();
    bool isRunning(const std::shared_ptr<ThreadState>& state) const { return state && state->running; }
    // Hands an answer to a real-time RGB frame to the stored callback, before any listener sees
    // it; false (nothing done) for any other frame or without a callback.
    bool offerRealtimeRGB(const std::vector<uint8_t>& packet);
    void logStep(const std::string& step);

    RealtimeRGBHandler mRealtimeRGBHandler;
    std::string mTag;
    std::mutex mRxThreadMutex;
    std::mutex mTxThreadMutex;
    std::condition_variable mTxCondition;
    std::mutex tx_mutex_;
    // Held by the receive thread around each physical read only (never around a listener call).
    std::mutex mRxReadMutex;
    // Held by a writer around all the reports of one item, so no other writer's report comes
    // between them; the physical write mutex is taken per report, so reads come between them.
    std::mutex mTxItemMutex;
    std::unique_ptr<std::thread> mRxThread;
    std::unique_ptr<std::thread> mTxThread;
    // Each started thread gets its own state; a thread let go keeps its own.
    std::shared_ptr<ThreadState> g_is_rx_running;
    std::shared_ptr<ThreadState> g_is_tx_running;
};
