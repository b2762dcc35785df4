/*
 * Simulates a chip that remembers settings written to it and lets a test distort its answers. The
 * constructor registers the table's write and read handlers with the pair. A command first runs
 * its handler, which gives a ChipAnswer, and answerFrame then applies the fault set for that
 * command id and builds the reply bytes. Handlers, faults and the test's own calls share the maps
 * under one non-recursive mutex, so it is held only for short blocks and never across a call that
 * locks it again.
 */
#include "tests/sim/kbm_chip_sim.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint8_t kResponse = 0x5B;
constexpr uint8_t kIndication = 0x5D;

// A setting the chip keeps: its write, the read that answers it (0: none), the answer types.
struct ChipSetting {
    uint16_t writeId;
    uint16_t readId;
    uint8_t writeAnswer;
    uint8_t readAnswer;
};

// clang-format off
const ChipSetting kSettings[] = {
    {0x3010, 0x3011, kIndication, kResponse},  // report rate
    {0x3012, 0x3013, kResponse, kResponse},    // power-saving times
    {0x30C4, 0,      kResponse, kResponse},    // DPI of a stage
    {0,      0x30C5, kResponse, kIndication},  // DPI settings
    {0x30C6, 0,      kResponse, kResponse},    // DPI loop range
    {0x30C7, 0,      kResponse, kResponse},    // current DPI stage
    {0x30C8, 0x30C9, kResponse, kResponse},    // profile
    {0x30CA, 0x30CB, kResponse, kResponse},    // debounce
    {0x30CC, 0x30CD, kResponse, kResponse},    // lift-off distance
    {0x30CE, 0,      kResponse, kResponse},    // restore
    {0,      0x30CF, kResponse, kResponse},    // battery
    {0x30D2, 0x30D3, kResponse, kResponse},    // motion sync
    {0x30D4, 0x30D5, kResponse, kResponse},    // angle snapping
    {0x30D6, 0x30D7, kResponse, kResponse},    // ripple control
    {0x30E0, 0x30E1, kResponse, kResponse},    // gaming mode
};
// clang-format on

}  // namespace

KbmChipSim::KbmChipSim(EarbudPairSim& pair, uint8_t channel) : pair_(pair) {
    pair_.mapChannel(channel, &node);
    // The other reads answer a status byte with no data until a paired write or setData fills
    // their entry.
    data_[0x3011] = {0xE8, 0x03};
    addSettings();
}

void KbmChipSim::addSettings() {
    for (const ChipSetting& s : kSettings) {
        if (s.writeId != 0) {
            // The handler captures this, so the chip has to stay alive for as long as the pair can
            // deliver commands to it.
            handle(s.writeId, [this, s](const NodeCall& c) {
                const Bytes p = c.command.payload();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    written_[s.writeId] = p;
                    ++writes_[s.writeId];
                    // The payload is kept whole and unchecked: after a 0x30CA write of one byte
                    // 05, the read 0x30CB answers status 0 and 05. A write with no paired read,
                    // such as 0x30C4, leaves 0x30C5 as it was.
                    if (s.readId != 0) data_[s.readId] = p;
                }
                ChipAnswer a;
                a.type = s.writeAnswer;
                return a;
            });
        }
        if (s.readId != 0) {
            handle(s.readId, [this, s](const NodeCall&) {
                ChipAnswer a;
                a.type = s.readAnswer;
                // data() takes the mutex itself, so this handler must not hold it here.
                a.data = data(s.readId);
                return a;
            });
        }
    }
}

void KbmChipSim::handle(uint16_t cmdId, Handler handler) { handle(node, cmdId, std::move(handler)); }

void KbmChipSim::handle(SimNode& on, uint16_t cmdId, Handler handler) {
    // The handler finishes before the fault is looked up, so a write is stored and counted even
    // when its answer is then changed or dropped.
    pair_.onCommand(on, cmdId, [this, handler](const NodeCall& c) { return answerFrame(c, handler(c)); });
}

Bytes KbmChipSim::answerFrame(const NodeCall& call, ChipAnswer a) {
    uint16_t id = call.command.cmdId();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = faults_.find(id);
        if (it != faults_.end()) {
            ChipFault& f = it->second;
            if (f.status >= 0) a.status = static_cast<uint8_t>(f.status);
            if (f.type >= 0) a.type = static_cast<uint8_t>(f.type);
            // Only the answer's id changes, for example 0x3011 becomes 0x3012; the fault was
            // already found under the real id.
            if (f.wrongId) id = static_cast<uint16_t>(id + 1);
            // The cut comes before the status byte is inserted, so that byte is not counted. Data
            // that is already short enough is never padded.
            if (f.dataBytes >= 0 && a.data.size() > static_cast<size_t>(f.dataBytes)) a.data.resize(f.dataBytes);
            if (f.silent) a.none = true;
            // With times 2, the first answer leaves 1 and the second erases the entry; a silenced
            // answer counts too. Zero or a negative value never runs out. The erase must stay last
            // because f refers into the erased entry.
            if (f.times > 0 && --f.times == 0) faults_.erase(it);
        }
    }
    if (a.none) return {};
    if (!a.noStatus) a.data.insert(a.data.begin(), a.status);
    // The reply reuses the start byte of the command it answers.
    return frame::vove(call.command.start(), a.type, id, a.data);
}

void KbmChipSim::setData(uint16_t readId, const Bytes& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_[readId] = data;
}

Bytes KbmChipSim::data(uint16_t readId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = data_.find(readId);
    return it == data_.end() ? Bytes() : it->second;
}

Bytes KbmChipSim::written(uint16_t writeId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = written_.find(writeId);
    return it == written_.end() ? Bytes() : it->second;
}

int KbmChipSim::writeCount(uint16_t writeId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = writes_.find(writeId);
    return it == writes_.end() ? 0 : it->second;
}

void KbmChipSim::setFault(uint16_t cmdId, ChipFault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier fault for the id together with its remaining count.
    faults_[cmdId] = fault;
}

void KbmChipSim::clearFault(uint16_t cmdId) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.erase(cmdId);
}

}  // namespace sim
