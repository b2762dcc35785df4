// Real-time lighting: 0x30C0 frames written straight into HID output reports on the caller's
// thread, outside every queue, paced by the chip's acknowledgements, whose status also carries
// the chip's speed hint.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DazaruRU9275Control;
class GeneralHost;

class RealtimeRGBControl {
public:
    explicit RealtimeRGBControl(uint16_t handle);
    // Wakes a waiting writer; sends no stop frame and leaves the host's callback (it reaches
    // nothing once this is gone).
    ~RealtimeRGBControl();
    RealtimeRGBControl(const RealtimeRGBControl&) = delete;
    RealtimeRGBControl& operator=(const RealtimeRGBControl&) = delete;

    // The mode switch (when asked for), the start frame, then the acknowledgement handler
    // registered with the host.
    void start(uint32_t channel, uint32_t maxPendingFrames, uint8_t useModeSwitch, std::shared_ptr<GeneralHost> host,
               std::shared_ptr<DazaruRU9275Control> kbControl);
    // With a bound host: the stop frame, the mode switch back, the handler cleared. Then unbound.
    // From its call until its stop frame takes the writer, every wait for answers gives way.
    void stop();
    // Binds the sender to the channel and host, as a set does before its frame.
    void bind(uint32_t channel, std::shared_ptr<GeneralHost> host);
    // One frame of kind 0x80 start, 0x00 data or 0xFF stop: 0 when written, -1 when there is
    // nothing to write or more than 255 triplets, which the count byte cannot carry.
    int32_t setData(uint8_t kind, const std::vector<uint8_t>& data);
    // Cuts the frame into reports, writes them, and waits while too many frames are unanswered.
    int32_t writeFrame(const std::vector<uint8_t>& frame);
    void sendModeSwitch(uint8_t value);
    // An answer to 0x30C0 on this sender's channel: the channel byte, then the frame.
    void handleRealtimeRGB(std::vector<uint8_t>& bytes);

    int32_t speedFlag() const { return mSpeedFlag; }
    uint32_t channel() const { return mChannel; }

    // Read by the writer; set by start and stop (0 before the first start: never wait).
    std::atomic<uint32_t> mMaxPendingFrames{0};
    std::atomic<uint8_t> mUseModeSwitch{0};
    std::shared_ptr<DazaruRU9275Control> mKbControl;  // under mStateMutex
    // Under mAckMutex: frames written and answers with status 0, for the device's life.
    int32_t mSentFrames = 0;
    int32_t mAckedFrames = 0;
    std::mutex mAckMutex;
    std::condition_variable mAckCondition;
    // Under mAckMutex: stops called whose stop frame has not yet taken the writer.
    int32_t mStopsPending = 0;
    std::mutex mStateMutex;
    uint8_t mSequence = 0;  // under the writer mutex
    std::atomic<int32_t> mSpeedFlag{0};
    std::atomic<uint32_t> mChannel{0};

private:
    struct Token;  // what the host's callback reaches this sender through

    std::shared_ptr<GeneralHost> host() const;
    void setHost(std::shared_ptr<GeneralHost> host);
    void addPendingStop(int32_t n);
    // setData's frame, with mWriterMutex held.
    int32_t writeFrameOf(uint8_t kind, const std::vector<uint8_t>& data);
    // Waits (bounded) while the sent frames not yet acknowledged reach the limit.
    void pace();

    const uint16_t mHandle;
    mutable std::mutex mHostMutex;  // leaf lock of mHost
    std::shared_ptr<GeneralHost> mHost;
    std::mutex mWriterMutex;  // one frame's sequence number and reports at a time
    bool mClosing = false;    // under mAckMutex: the destructor ends every wait
    std::shared_ptr<Token> mToken;
};
