// Real-time RGB frames (0x30C0) as a service of the simulated keyboard/mouse chip: each frame is
// answered on its channel with 05 5B 03 00 C0 30 and the status chosen (00, 80, FF), or not at
// all, or held back until the test lets the held answers go.
//
//   sim::KbmChipSim chip(pair);
//   auto frames = sim::addRgbFrames(chip);
//   frames->setMode(sim::RgbAnswer::Hold);   ...   frames->release();
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/sim/kbm_chip_sim.h"

namespace sim {

enum class RgbAnswer : uint8_t { Answer, Silent, Hold };

class RgbFrameAnswers {
public:
    explicit RgbFrameAnswers(std::weak_ptr<SimDevice> device);
    void setMode(RgbAnswer mode);
    void setStatus(uint8_t status);
    // Sends the held answers now, in order.
    void release();
    // The frames answered or held so far.
    size_t frames() const;

    ChipAnswer onFrame(uint8_t channel);

private:
    std::weak_ptr<SimDevice> device_;
    mutable std::mutex mutex_;
    RgbAnswer mode_ = RgbAnswer::Answer;
    uint8_t status_ = 0;
    size_t frames_ = 0;
    std::vector<std::pair<uint8_t, Bytes>> held_;
};

std::shared_ptr<RgbFrameAnswers> addRgbFrames(KbmChipSim& chip, std::weak_ptr<SimDevice> device);

}  // namespace sim
