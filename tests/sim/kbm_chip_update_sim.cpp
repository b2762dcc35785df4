/*
 * Simulates the firmware side of the chip: status, checksum, area switch, erase, block write and
 * update start, backed by an in-memory flash. The constructor registers handlers on the chip, and
 * these read and modify one State through change() and state(). Commands leave records in it for a
 * test to inspect, while its knobs make later answers fail, shrink or stay away. The switch and
 * update-start commands arm countdowns that the status and ready queries then use up. The mutex is
 * recursive, so code running inside change() may call the other accessors.
 */
#include "tests/sim/kbm_chip_update_sim.h"

#include <algorithm>

#include "tests/sim/sim_digest.h"

namespace sim {

namespace {

// Text longer than the field is cut and shorter text is zero-filled, so a text that fills the
// field has no terminating zero.
void putField(Bytes& b, const Bytes& text, size_t size) {
    for (size_t i = 0; i < size; ++i) b.push_back(i < text.size() ? text[i] : 0);
}

// An area takes 1 + 4 + 4 + 16 + 32 = 57 bytes. Two areas and the active-area byte make 115, which
// with the 7-byte header gives the default answer of 122.
void putArea(Bytes& b, const ChipArea& a) {
    b.push_back(a.status);
    pushLe32(b, a.start);
    pushLe32(b, a.checksum);
    putField(b, a.version, 16);
    putField(b, a.category, 32);
}

constexpr uint32_t kSector = 0x1000;
constexpr size_t kBlock = 256;

// Creates the sector filled with 0xFF on first use. Address 0x12345 lies in sector 0x12 at offset
// 0x345.
Bytes& sectorOf(ChipUpdateSim::State& s, uint32_t address) {
    auto it = s.flash.find(address / kSector);
    if (it == s.flash.end()) it = s.flash.emplace(address / kSector, Bytes(kSector, 0xFF)).first;
    return it->second;
}

}  // namespace

Bytes chipStatusData(const ChipUpdateSim::State& s) {
    Bytes data{s.activeArea};
    putArea(data, s.area1);
    putArea(data, s.area2);
    // The answer is the header (7 bytes) and this data; another length cuts or pads it.
    const size_t dataSize = s.statusAnswerSize > 7 ? s.statusAnswerSize - 7 : 0;
    // A size of 10 leaves 3 data bytes. Sizes of 7 or less leave none, and the answer still has
    // its 7-byte header.
    data.resize(dataSize, 0);
    return data;
}

ChipUpdateSim::ChipUpdateSim(KbmChipSim& chip) : chip_(chip) {
    state_.usbMcuAnswer = {'1', '.', '2', 0};
    chip_.handle(0x3000, [this](const NodeCall&) {
        ChipAnswer a;
        change([&](State& s) {
            // Zero means no restart is under way. With restartProbes 2, two queries after a switch
            // go unanswered and the third is answered; a negative count is never reduced, so the
            // silence lasts.
            if (s.probesLeft == 0) return;
            a.none = true;
            if (s.probesLeft > 0) --s.probesLeft;
        });
        if (!a.none) a.data = statusData();
        return a;
    });
    chip_.handle(0x3003, [this](const NodeCall& c) {
        const Bytes p = c.command.payload();
        ChipAnswer a;
        // One area byte, a 4-byte size and a 4-byte checksum are needed; further bytes are
        // ignored.
        if (p.size() < 9) {
            a.status = 1;
            return a;
        }
        change([&](State& s) { s.checksums.push_back({p[0], le32(p, 1), le32(p, 5)}); });
        return a;
    });
    chip_.handle(0x3004, [this](const NodeCall& c) {
        const Bytes p = c.command.payload();
        ChipAnswer a;
        if (p.empty()) {
            a.status = 1;
            return a;
        }
        change([&](State& s) {
            s.switches.push_back(p[0]);
            // Another area number is still recorded and still starts the restart countdown, but
            // the active area stays. The new area is set at once, and the unanswered probes hide
            // it until they run out.
            if (p[0] == 1 || p[0] == 2) s.activeArea = p[0];
            s.probesLeft = s.restartProbes;
        });
        return a;
    });
    chip_.handle(0x1C1D, [this](const NodeCall&) {
        ChipAnswer a;
        change([&](State& s) {
            ++s.readyQueries;
            // Both conditions must allow an answer: once the countdown is over, ready decides
            // alone. The countdown runs down even while ready is false.
            a.none = !s.ready;
            if (s.changeQueriesLeft == 0) return;
            a.none = true;
            if (s.changeQueriesLeft > 0) --s.changeQueriesLeft;
        });
        return a;
    });
    chip_.handle(0x1C08, [this](const NodeCall& c) {
        change([&](State& s) {
            s.fotaStarts.push_back(c.command.payload());
            s.changeQueriesLeft = s.changeQueries;
        });
        ChipAnswer a;
        a.type = 0x5D;
        return a;
    });
    chip_.handle(0x3001, [this](const NodeCall& c) {
        const Bytes p = c.command.payload();
        ChipAnswer a;
        if (p.size() < 8) {
            a.status = 1;
            return a;
        }
        const uint32_t address = le32(p, 0);
        const uint32_t length = le32(p, 4);
        change([&](State& s) {
            s.erases.emplace_back(address, length);
            // The end is computed in 64 bits, since a 32-bit sum could wrap below the start and
            // the loop would erase nothing.
            for (uint64_t at = address; at < uint64_t{address} + length; ++at)
                sectorOf(s, static_cast<uint32_t>(at))[at % kSector] = 0xFF;
        });
        return a;
    });
    chip_.handle(0x3002, [this](const NodeCall& c) {
        const Bytes p = c.command.payload();
        ChipAnswer a;
        // The payload is the CRC byte, a 4-byte address and exactly 256 data bytes, 261 in all.
        if (p.size() != 1 + 4 + kBlock) {
            a.status = 1;
            return a;
        }
        const uint32_t address = le32(p, 1);
        uint32_t echo = address;
        bool withAddress = true;
        change([&](State& s) {
            // Recorded before the CRC is checked, so a rejected block and its retry both appear in
            // the list.
            s.writes.push_back(address);
            auto failure = s.crcFailures.find(address);
            // A real mismatch comes first and uses up none of the failures planned for the
            // address. Either kind of failure leaves the flash untouched.
            if (pageCrc8(p.data() + 5, kBlock) != p[0]) {
                a.status = 2;
            } else if (failure != s.crcFailures.end() && failure->second != 0) {
                a.status = 2;
                if (failure->second > 0) --failure->second;
            } else {
                // The sector is looked up for each byte, so a block that is not aligned may cross
                // into the next sector.
                for (size_t i = 0; i < kBlock; ++i) sectorOf(s, address + static_cast<uint32_t>(i))[(address + i) % kSector] = p[5 + i];
            }
            if (s.wrongEcho.count(address)) echo = address + kBlock;
            if (s.shortEcho.count(address) || (a.status == 2 && s.shortFailureEcho.count(address)))
                withAddress = false;
        });
        // The address goes out lowest byte first: 0x00012300 becomes 00 23 01 00.
        if (withAddress)
            for (int i = 0; i < 4; ++i) a.data.push_back(static_cast<uint8_t>(echo >> (8 * i)));
        return a;
    });
    chip_.handle(0x30DB, [](const NodeCall&) { return ChipAnswer{}; });
    chip_.handle(0x3069, [](const NodeCall&) { return ChipAnswer{}; });
    // The USB MCU answers on the local channel.
    SimNode& local = chip_.pair().agent;
    // Registered through the chip, so a fault set on it for 0x301A applies although the command
    // arrives on another node.
    chip_.handle(local, 0x301A, [this](const NodeCall&) {
        ChipAnswer a;
        a.noStatus = true;
        a.data = state().usbMcuAnswer;
        return a;
    });
    chip_.handle(local, 0x301B, [](const NodeCall&) { return ChipAnswer{}; });
}

void ChipUpdateSim::change(const std::function<void(State&)>& fn) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    fn(state_);
}

// Returns a copy, flash included, which later commands do not alter.
ChipUpdateSim::State ChipUpdateSim::state() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return state_;
}

Bytes ChipUpdateSim::statusData() const { return chipStatusData(state()); }

Bytes ChipUpdateSim::flash(uint32_t address, size_t n) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Bytes out(n, 0xFF);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        const auto it = state_.flash.find(at / kSector);
        // A missing sector reads as 0xFF without being created, so looking at the flash does not
        // change it.
        if (it != state_.flash.end()) out[i] = it->second[at % kSector];
    }
    return out;
}

}  // namespace sim
