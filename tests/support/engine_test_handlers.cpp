#include "tests/support/engine_test_handlers.h"

#include "libLinker/physical/abstract_physical.h"
#include "libLinker/physical/hid_controller.h"
#include "libLinker/transport/hid_transport.h"
#include <algorithm>

#include "platform/time.h"

namespace sim {

SimHidHost::SimHidHost(uint16_t handle, uint16_t vid, uint16_t pid)
    : GeneralHost(handle, std::make_shared<LinkParam>(LinkParam::kLinkTypeUsbHid, 59, vid, pid)) {}

bool SimHidHost::createLink(int linkType, std::unique_ptr<AbstractPhysical>& physical,
                            std::unique_ptr<AbstractTransport>& transport) {
    if (linkType != LinkParam::kLinkTypeUsbHid) return false;
    physical = std::make_unique<HidController>(getHandle());
    transport = std::make_unique<HidTransport>(getHandle());
    return true;
}

void answerAtOnce(SimDevice& device, uint16_t cmdId) {
    device.onCommand(cmdId, [](SimDevice& d, const SimFrame& f) { d.answer(f, 0x00, {}); });
}

PacedAnswerer::PacedAnswerer(std::shared_ptr<SimDevice> device, int64_t periodMs)
    : device_(device), periodMs_(periodMs), thread_(&PacedAnswerer::run, this) {}

PacedAnswerer::~PacedAnswerer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void PacedAnswerer::serve(uint16_t cmdId) {
    std::shared_ptr<SimDevice> device = device_.lock();
    if (!device) return;
    device->onCommand(cmdId, [this](SimDevice&, const SimFrame& f) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(f);
        }
        cv_.notify_one();
    });
}

void PacedAnswerer::run() {
    int64_t next = platform::monotonicTicks();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        if (stop_) return;
        SimFrame f = pending_.front();
        pending_.pop_front();
        lock.unlock();
        // One report slot per period: wait for the next slot that has not been used.
        const int64_t now = platform::monotonicTicks();
        if (next > now) platform::sleepMs((next - now + platform::kTicksPerMs - 1) / platform::kTicksPerMs);
        next = std::max(now, next) + periodMs_ * platform::kTicksPerMs;
        if (std::shared_ptr<SimDevice> device = device_.lock()) device->answer(f, 0x00, {});
        ++answered_;
        lock.lock();
    }
}

}  // namespace sim
