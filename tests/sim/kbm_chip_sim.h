// The keyboard/mouse chip of the simulated device model: a node of the pair's model on its own
// routing byte (0x90), with its own handler table and a store of its settings by command id.
//
//   sim::EarbudPairSim pair(dev);
//   sim::KbmChipSim chip(pair);                       // answers on channel 0x90 from now on
//   chip.setData(0x3011, {0xE8, 0x03});               // what the report-rate read answers
//   sim::ChipFault f; f.status = 3; chip.setFault(0x3011, f);  // every answer carries status 3
//
// A write stores its payload (and, for a write with a paired read, what that read answers) and
// answers status 0; a read answers status 0 and its stored data. Every answer goes through the
// command's fault: another status byte, another answer type, a wrong command id, fewer data
// bytes, or no answer; a fault lasts for a number of answers or for ever.
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

constexpr uint8_t kKbmChannel = 0x90;

struct ChipFault {
    int status = -1;     // the status byte in place of the chip's (-1: the chip's own)
    int type = -1;       // the answer type in place of the chip's
    bool wrongId = false;  // the answer carries the command id plus one
    int dataBytes = -1;  // at most this many bytes after the status byte (-1: all)
    bool silent = false; // no answer
    int times = -1;      // the next this many answers (-1: every answer)
};

// What a chip handler answers: type, status and the bytes after the status byte; none = no answer.
struct ChipAnswer {
    uint8_t type = 0x5B;
    uint8_t status = 0;
    Bytes data;
    bool none = false;
    bool noStatus = false;  // the answer has no status byte: data follows the id
};

class KbmChipSim {
public:
    using Handler = std::function<ChipAnswer(const NodeCall&)>;

    explicit KbmChipSim(EarbudPairSim& pair, uint8_t channel = kKbmChannel);
    KbmChipSim(const KbmChipSim&) = delete;
    KbmChipSim& operator=(const KbmChipSim&) = delete;

    // A command of the chip's table; its answers go through the command's fault.
    void handle(uint16_t cmdId, Handler handler);
    // The same on another node of the pair (a part of the device on another channel).
    void handle(SimNode& node, uint16_t cmdId, Handler handler);

    // The bytes a read answers after its status byte.
    void setData(uint16_t readId, const Bytes& data);
    Bytes data(uint16_t readId) const;
    // The payload of the last write of that id (empty when none came).
    Bytes written(uint16_t writeId) const;
    int writeCount(uint16_t writeId) const;

    void setFault(uint16_t cmdId, ChipFault fault);
    void clearFault(uint16_t cmdId);

    EarbudPairSim& pair() { return pair_; }
    SimNode node;

private:
    Bytes answerFrame(const NodeCall& call, ChipAnswer a);
    void addSettings();

    EarbudPairSim& pair_;
    mutable std::mutex mutex_;
    std::map<uint16_t, Bytes> data_;
    std::map<uint16_t, Bytes> written_;
    std::map<uint16_t, int> writes_;
    std::map<uint16_t, ChipFault> faults_;
};

}  // namespace sim
