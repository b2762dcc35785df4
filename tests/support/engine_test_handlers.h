// Helpers for driving controls end to end against the simulated HID device: a host that makes
// the real USB HID link and transport, device handlers that answer commands, and an answerer
// that paces its answers like a full-speed USB device (one input report per millisecond).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "libLinker/host/general_host.h"
#include "tests/sim/sim_device.h"

namespace sim {

// A GeneralHost whose USB HID link is always the real HidController with HidTransport.
class SimHidHost : public GeneralHost {
public:
    SimHidHost(uint16_t handle, uint16_t vid, uint16_t pid);

protected:
    bool createLink(int linkType, std::unique_ptr<AbstractPhysical>& physical,
                    std::unique_ptr<AbstractTransport>& transport) override;
};

// Answers every command with id `cmdId` at once with status 0 and an empty body.
void answerAtOnce(SimDevice& device, uint16_t cmdId);

// Answers the commands it is given with status 0, at most one answer per `periodMs` library
// milliseconds, on a thread of its own.
class PacedAnswerer {
public:
    explicit PacedAnswerer(std::shared_ptr<SimDevice> device, int64_t periodMs = 1);
    ~PacedAnswerer();
    PacedAnswerer(const PacedAnswerer&) = delete;
    PacedAnswerer& operator=(const PacedAnswerer&) = delete;

    // Makes the device hand commands with id `cmdId` to this answerer.
    void serve(uint16_t cmdId);
    uint64_t answered() const { return answered_; }

private:
    void run();

    std::weak_ptr<SimDevice> device_;
    int64_t periodMs_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<SimFrame> pending_;
    bool stop_ = false;
    std::atomic<uint64_t> answered_{0};
    std::thread thread_;
};

}  // namespace sim
