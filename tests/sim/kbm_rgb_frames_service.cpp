/*
 * Decides how RGB frame commands are answered: at once, not at all, or later when release() is
 * called. The chip's handler passes the channel of a frame to onFrame, which either returns the
 * answer or queues it with that channel.
 */
#include "tests/sim/kbm_rgb_frames_service.h"

namespace sim {

namespace {
constexpr uint16_t kFrameCmdId = 0x30C0;
}  // namespace

RgbFrameAnswers::RgbFrameAnswers(std::weak_ptr<SimDevice> device) : device_(std::move(device)) {}

void RgbFrameAnswers::setMode(RgbAnswer mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
}

void RgbFrameAnswers::setStatus(uint8_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
}

size_t RgbFrameAnswers::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

void RgbFrameAnswers::release() {
    std::vector<std::pair<uint8_t, Bytes>> held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the list under the lock lets the sending run without it; frames held meanwhile
        // wait for the next release. If the device is gone, the taken answers are dropped.
        held.swap(held_);
    }
    if (auto device = device_.lock())
        for (const auto& [channel, answer] : held) device->queueAnswer(channel, answer);
}

ChipAnswer RgbFrameAnswers::onFrame(uint8_t channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the mode is looked at, so silent frames count too.
    ++frames_;
    ChipAnswer a;
    a.status = status_;
    if (mode_ == RgbAnswer::Silent) a.none = true;
    if (mode_ == RgbAnswer::Hold) {
        // The status is fixed now, so a later setStatus does not alter a held answer. It is a
        // finished frame, so the chip's faults do not touch it either.
        held_.emplace_back(channel, frame::response(kFrameCmdId, status_, {}));
        a.none = true;
    }
    return a;
}

std::shared_ptr<RgbFrameAnswers> addRgbFrames(KbmChipSim& chip, std::weak_ptr<SimDevice> device) {
    auto answers = std::make_shared<RgbFrameAnswers>(std::move(device));
    chip.handle(kFrameCmdId, [answers](const NodeCall& c) { return answers->onFrame(c.command.channel); });
    return answers;
}

}  // namespace sim
