#include "keyboard_mouse/rgb/realtime_rgb_control.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "keyboard_mouse/ru9275_control.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/host/general_host.h"
#include "platform/time.h"

namespace {

constexpr uint16_t kFrameCmdId = 0x30C0;
constexpr uint16_t kModeSwitchCmdId = 0x3050;
constexpr uint8_t kStartKind = 0x80;
constexpr uint8_t kStopKind = 0xFF;
constexpr size_t kReportSize = 62;
constexpr size_t kChunkSize = 59;
constexpr size_t kMaxTriplets = 255;
constexpr int64_t kAckWaitMs = 10000;
constexpr double kSlowWriteMs = 16.0;

std::vector<uint8_t> report(uint8_t channel, const uint8_t* chunk, size_t n) {
    std::vector<uint8_t> r(kReportSize, 0);
    r[0] = 0x06;
    r[1] = static_cast<uint8_t>(n);
    r[2] = channel;
    std::copy(chunk, chunk + n, r.begin() + 3);
    return r;
}

}  // namespace

// Shared with the host's callback: the callback runs the handler under `mutex` only while
// `sender` is set, and the destructor clears it under the same mutex.
struct RealtimeRGBControl::Token {
    std::mutex mutex;
    RealtimeRGBControl* sender;
};

RealtimeRGBControl::RealtimeRGBControl(uint16_t handle)
    : mHandle(handle), mToken(std::make_shared<Token>()) {
    mToken->sender = this;
}

RealtimeRGBControl::~RealtimeRGBControl() {
    {
        std::lock_guard<std::mutex> lock(mToken->mutex);
        mToken->sender = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(mAckMutex);
        mClosing = true;
    }
    mAckCondition.notify_all();
    // A writer still inside a call would own the device; this only waits for its last step.
    std::lock_guard<std::mutex> writer(mWriterMutex);
}

std::shared_ptr<GeneralHost> RealtimeRGBControl::host() const {
    std::lock_guard<std::mutex> lock(mHostMutex);
    return mHost;
}

void RealtimeRGBControl::setHost(std::shared_ptr<GeneralHost> host) {
    std::lock_guard<std::mutex> lock(mHostMutex);
    mHost = std::move(host);
}

void RealtimeRGBControl::bind(uint32_t channel, std::shared_ptr<GeneralHost> host) {
    mChannel = channel;
    setHost(std::move(host));
}

void RealtimeRGBControl::start(uint32_t channel, uint32_t maxPendingFrames, uint8_t useModeSwitch,
                               std::shared_ptr<GeneralHost> host, std::shared_ptr<DazaruRU9275Control> kbControl) {
    std::lock_guard<std::mutex> state(mStateMutex);
    LogSinkRegistry::log(mHandle, 1, "RealtimeRGBControl.start");
    mMaxPendingFrames = maxPendingFrames;
    mUseModeSwitch = useModeSwitch;
    mChannel = channel;
    setHost(host);
    mKbControl = std::move(kbControl);
    if (mUseModeSwitch != 0) sendModeSwitch(0);
    setData(kStartKind, {});
    if (host) {
        std::weak_ptr<Token> token = mToken;
        host->registerHandleRealtimeRGBCallback([token](std::vector<uint8_t>& bytes) {
            std::shared_ptr<Token> t = token.lock();
            if (!t) return;
            std::lock_guard<std::mutex> lock(t->mutex);
            if (t->sender) t->sender->handleRealtimeRGB(bytes);
        });
    }
}

void RealtimeRGBControl::stop() {
    // Lasting, not a wake-up: a writer that starts its wait only after this gives way too, so the
    // stop frame is not held up behind it.
    addPendingStop(1);
    std::lock_guard<std::mutex> state(mStateMutex);
    {
        std::lock_guard<std::mutex> writer(mWriterMutex);
        // The writers before it have given way; the stop frame paces like any other.
        addPendingStop(-1);
        if (std::shared_ptr<GeneralHost> h = host()) {
            writeFrameOf(kStopKind, {});
            if (mUseModeSwitch != 0) sendModeSwitch(1);
            h->registerHandleRealtimeRGBCallback(nullptr);
        }
    }
    mChannel = 0;
    mMaxPendingFrames = 1;
    setHost(nullptr);
    mKbControl.reset();
    LogSinkRegistry::log(mHandle, 1, "RealtimeRGBControl.stop.3");
}

void RealtimeRGBControl::addPendingStop(int32_t n) {
    {
        std::lock_guard<std::mutex> lock(mAckMutex);
        mStopsPending += n;
    }
    mAckCondition.notify_all();
}

int32_t RealtimeRGBControl::setData(uint8_t kind, const std::vector<uint8_t>& data) {
    if (data.size() / 3 > kMaxTriplets) return -1;
    std::lock_guard<std::mutex> writer(mWriterMutex);
    return writeFrameOf(kind, data);
}

int32_t RealtimeRGBControl::writeFrameOf(uint8_t kind, const std::vector<uint8_t>& data) {
    const size_t count = data.size() / 3;
    ++mSequence;
    const uint16_t length = static_cast<uint16_t>(3 * count + 5);
    std::vector<uint8_t> frame = {0x05,
                                  0x5A,
                                  static_cast<uint8_t>(length & 0xFF),
                                  static_cast<uint8_t>(length >> 8),
                                  static_cast<uint8_t>(kFrameCmdId & 0xFF),
                                  static_cast<uint8_t>(kFrameCmdId >> 8),
                                  kind,
                                  mSequence,
                                  static_cast<uint8_t>(count)};
    frame.insert(frame.end(), data.begin(), data.end());
    return writeFrame(frame);
}

int32_t RealtimeRGBControl::writeFrame(const std::vector<uint8_t>& frame) {
    if (frame.empty()) {
        std::printf("vove_buffer is empty\n");
        std::fflush(stdout);
        return -1;
    }
    const std::shared_ptr<GeneralHost> h = host();
    const uint8_t channel = static_cast<uint8_t>(mChannel.load() & 0xFF);
    for (size_t at = 0; at < frame.size(); at += kChunkSize) {
        const size_t n = std::min(kChunkSize, frame.size() - at);
        const std::vector<uint8_t> r = report(channel, frame.data() + at, n);
        const auto t0 = std::chrono::steady_clock::now();
        if (h) h->writeImmediately(r);  // the result is not looked at
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms >= kSlowWriteMs) {
            std::printf("\thid_write spend_time=%.3f\n", ms);
            std::fflush(stdout);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mAckMutex);
        ++mSentFrames;
    }
    pace();
    return 0;
}

void RealtimeRGBControl::pace() {
    const uint32_t limit = mMaxPendingFrames;
    if (limit == 0) return;
    std::unique_lock<std::mutex> lock(mAckMutex);
    mAckCondition.wait_for(lock, platform::realDuration(kAckWaitMs), [&] {
        return static_cast<int64_t>(mSentFrames) - mAckedFrames < static_cast<int64_t>(limit) || mClosing ||
               mStopsPending != 0;
    });
}

void RealtimeRGBControl::sendModeSwitch(uint8_t value) {
    const std::vector<uint8_t> frame = {0x05, 0x5A, 0x03, 0x00, static_cast<uint8_t>(kModeSwitchCmdId & 0xFF),
                                        static_cast<uint8_t>(kModeSwitchCmdId >> 8), value};
    if (const std::shared_ptr<GeneralHost> h = host())
        h->writeImmediately(report(static_cast<uint8_t>(mChannel.load() & 0xFF), frame.data(), frame.size()));
    std::this_thread::yield();
}

void RealtimeRGBControl::handleRealtimeRGB(std::vector<uint8_t>& bytes) {
    if (bytes.size() < 8 || bytes[1] != 0x05 || bytes[2] != 0x5B || bytes[5] != 0xC0 || bytes[6] != 0x30) return;
    // Another channel's answer is another sender's.
    if (bytes[0] != static_cast<uint8_t>(mChannel.load() & 0xFF)) return;
    switch (bytes[7]) {
    case 0x00: {
        {
            std::lock_guard<std::mutex> lock(mAckMutex);
            ++mAckedFrames;
        }
        mAckCondition.notify_all();
        mSpeedFlag = 0;
        break;
    }
    case 0x80: mSpeedFlag = 1; break;
    case 0xFF: mSpeedFlag = -1; break;
    default: break;
    }
    std::printf("SpeedFlag=%d\n", mSpeedFlag.load());
    std::fflush(stdout);
}
