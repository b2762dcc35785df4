#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class AbstractHost;

// Between a connection's host and its physical link: cuts outgoing items into packets for the
// link's write, and reassembles frames, per channel, out of the chunks the link reads.
//
// An item is [channel byte][one Vove frame]. An RX packet is [channel byte][frame bytes].
class AbstractTransport {
public:
    AbstractTransport(uint16_t handle, const std::string& className);
    virtual ~AbstractTransport();

    // Queues the packets of one item for the physical link; true in every case.
    virtual bool parseTxDataToPacket(const std::vector<uint8_t>& item, int mtu) = 0;
    // Takes one chunk read by the physical link; true when at least one frame was completed and queued.
    virtual bool parseRxData(const std::vector<uint8_t>& chunk) = 0;

    virtual size_t getTxPacketQueueSize();
    virtual size_t getRxPacketQueueSize();
    // Copies of the oldest packet; empty when there is none.
    virtual std::vector<uint8_t> frontTxPacket();
    virtual std::vector<uint8_t> frontRxPacket();
    virtual void popTxPacket();
    virtual void popRxPacket();
    virtual bool clearTxPacketQueue();
    // Also throws away every half-built frame.
    virtual bool clearRxPacketQueue();
    virtual bool pushTxPacket(const std::vector<uint8_t>& packet);
    // Queues the current channel byte followed by frame.
    virtual bool pushRxPacket(const std::vector<uint8_t>& frame);

    // The host that owns this transport (set by the host's openBus; not owned).
    void setHost(AbstractHost* host) { mHost = host; }
    AbstractHost* getHost() const { return mHost; }
    uint16_t getHandle() const { return mHandle; }
    const std::string& getTag() const { return mTag; }

    AbstractTransport(const AbstractTransport&) = delete;
    AbstractTransport& operator=(const AbstractTransport&) = delete;

protected:
    // Reassembly queue of a channel: 0x80 to 0x83 have their own, every other value shares one.
    std::deque<uint8_t>& reassemblyQueue(uint8_t channel);
    void warn(const std::string& text);
    // Level 0 line "tag = <tag>, <text>".
    void noiseLine(const std::string& text);

    std::string mTag;
    std::mutex mTxMutex;
    std::recursive_mutex mRxMutex;  // held through a whole parseRxData
    std::deque<std::vector<uint8_t>> mTxPacketQueue;
    std::deque<std::vector<uint8_t>> mRxPacketQueue;
    uint16_t mHandle;
    std::deque<uint8_t> mReassembly[5];  // 0x80, 0x81, 0x82, 0x83, default
    uint8_t mCurrentChannel = 0;
    AbstractHost* mHost = nullptr;
};
