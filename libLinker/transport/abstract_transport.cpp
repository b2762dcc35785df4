#include "libLinker/transport/abstract_transport.h"

#include <exception>

#include "libLinker/common/log_sink_registry.h"
#include "libLinker/physical/string_utils.h"
#include "libLinker/transport/sensitive_frames.h"

AbstractTransport::AbstractTransport(uint16_t handle, const std::string& className)
    : mTag(makeLogTag(className, handle)), mHandle(handle) {}

AbstractTransport::~AbstractTransport() = default;

void AbstractTransport::warn(const std::string& text) { logTagged(mHandle, 0, mTag, "warning", text); }

void AbstractTransport::noiseLine(const std::string& text) {
    LogSinkRegistry::log(mHandle, 0, "tag = " + mTag + ", " + text);
}

std::deque<uint8_t>& AbstractTransport::reassemblyQueue(uint8_t channel) {
    if (channel >= 0x80 && channel <= 0x83) return mReassembly[channel - 0x80];
    return mReassembly[4];
}

size_t AbstractTransport::getTxPacketQueueSize() {
    std::lock_guard<std::mutex> lock(mTxMutex);
    return mTxPacketQueue.size();
}

size_t AbstractTransport::getRxPacketQueueSize() {
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    return mRxPacketQueue.size();
}

std::vector<uint8_t> AbstractTransport::frontTxPacket() {
    std::lock_guard<std::mutex> lock(mTxMutex);
    try {
        if (!mTxPacketQueue.empty()) return mTxPacketQueue.front();
    } catch (const std::exception& e) {
        logTagged(mHandle, 0, mTag, "exception", e.what());
    }
    return {};
}

std::vector<uint8_t> AbstractTransport::frontRxPacket() {
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    try {
        if (!mRxPacketQueue.empty()) return mRxPacketQueue.front();
    } catch (const std::exception& e) {
        logTagged(mHandle, 0, mTag, "exception", e.what());
    }
    return {};
}

void AbstractTransport::popTxPacket() {
    std::lock_guard<std::mutex> lock(mTxMutex);
    if (!mTxPacketQueue.empty()) mTxPacketQueue.pop_front();
}

void AbstractTransport::popRxPacket() {
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    // An empty queue is left alone rather than trusted to the caller's check.
    if (!mRxPacketQueue.empty()) mRxPacketQueue.pop_front();
}

bool AbstractTransport::clearTxPacketQueue() {
    std::lock_guard<std::mutex> lock(mTxMutex);
    mTxPacketQueue.clear();
    return true;
}

bool AbstractTransport::clearRxPacketQueue() {
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    mRxPacketQueue.clear();
    for (auto& q : mReassembly) q.clear();
    return true;
}

bool AbstractTransport::pushTxPacket(const std::vector<uint8_t>& packet) {
    std::lock_guard<std::mutex> lock(mTxMutex);
    try {
        mTxPacketQueue.push_back(packet);
        return true;
    } catch (const std::exception& e) {
        logTagged(mHandle, 0, mTag, "exception", e.what());
        return false;
    }
}

bool AbstractTransport::pushRxPacket(const std::vector<uint8_t>& frame) {
    std::lock_guard<std::recursive_mutex> lock(mRxMutex);
    try {
        logTagged(mHandle, 2, mTag, "step",
                  formatString("[RXP %d] %s", static_cast<int>(frame.size()), sensitive_frames::dump(frame, 0).c_str()));
        std::vector<uint8_t> packet;
        packet.reserve(frame.size() + 1);
        packet.push_back(mCurrentChannel);
        packet.insert(packet.end(), frame.begin(), frame.end());
        mRxPacketQueue.push_back(std::move(packet));
        return true;
    } catch (const std::exception& e) {
        logTagged(mHandle, 0, mTag, "exception", e.what());
        return false;
    }
}
