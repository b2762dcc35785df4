// The keyboard/mouse chip's firmware side as a service of the simulated chip: two code areas
// (or a bootloader and one area) answered in the 122-byte status layout of 0x3000, the
// checksum 0x3003 and area switch 0x3004, the ready query 0x1C1D and the update start 0x1C08
// (an indication), the test mode 0x30DB and the remote reconnection 0x3069; and the USB MCU on
// the local channel (0x00), answering 0x301A with its version text (no status byte) and 0x301B.
// The chip has a flash: 0x3001 erases a range to 0xFF, 0x3002 checks a block's CRC-8 with the
// simulator's own CRC and writes it, answering its status and the block's address (11 bytes);
// knobs make chosen blocks fail their CRC (once or always), echo another address or answer short.
// An area switch restarts the chip: the switched-to area becomes the active one, and a chosen
// number of status queries (or all) go unanswered first. The update start makes the device
// change its link: a chosen number of ready queries (or all) go unanswered first.
//
//   sim::KbmChipSim chip(pair);
//   sim::ChipUpdateSim update(chip);
//   update.change([](sim::ChipUpdateSim::State& s) { s.activeArea = 2; });
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/sim/kbm_chip_sim.h"

namespace sim {

struct ChipArea {
    uint8_t status = 0;
    uint32_t start = 0;
    uint32_t checksum = 0;
    Bytes version;   // the 16-byte field's bytes (zero-filled after them)
    Bytes category;  // the 32-byte field's bytes
};

// A checksum command as the chip received it.
struct ChipChecksum {
    uint8_t area;
    uint32_t size;
    uint32_t checksum;
};

class ChipUpdateSim {
public:
    struct State {
        uint8_t activeArea = 1;
        ChipArea area1;
        ChipArea area2;
        size_t statusAnswerSize = 122;  // the whole answer, from the start byte
        bool ready = true;              // the ready query is answered (else no answer)
        Bytes usbMcuAnswer;             // what 0x301A answers after its id
        std::vector<ChipChecksum> checksums;
        std::vector<uint8_t> switches;  // areas of the 0x3004 commands
        // After a switch the chip restarts: this many status queries go unanswered (-1: every
        // one), then it answers with the switched-to area active.
        int restartProbes = 0;
        int probesLeft = 0;  // of the restart under way
        std::vector<Bytes> fotaStarts;  // payloads of 0x1C08
        // After 0x1C08 the device changes its link: this many ready queries go unanswered (-1:
        // every one), then it answers them.
        int changeQueries = 0;
        int changeQueriesLeft = 0;  // of the change under way
        int readyQueries = 0;       // 0x1C1D commands received
        // Flash, by 4 KB sector; bytes never written read 0xFF.
        std::map<uint32_t, Bytes> flash;
        std::vector<std::pair<uint32_t, uint32_t>> erases;  // address, length
        std::vector<uint32_t> writes;                       // addresses, as written
        std::map<uint32_t, int> crcFailures;  // block address: CRC failures still to report (-1 always)
        std::set<uint32_t> wrongEcho;         // blocks answered with the next block's address
        std::set<uint32_t> shortEcho;         // blocks answered without the address
        std::set<uint32_t> shortFailureEcho;  // blocks whose CRC failures are answered without it
    };

    explicit ChipUpdateSim(KbmChipSim& chip);

    // Changes the state under the lock the handlers take.
    void change(const std::function<void(State&)>& fn);
    State state() const;

    // The status answer's bytes after the status byte, as the chip would send them now.
    Bytes statusData() const;
    // n flash bytes from address.
    Bytes flash(uint32_t address, size_t n) const;

private:
    KbmChipSim& chip_;
    mutable std::recursive_mutex mutex_;
    State state_;
};

// The 122-byte status answer's data for a state (offsets 7 to 121).
Bytes chipStatusData(const ChipUpdateSim::State& s);

}  // namespace sim
