// The firmware-update commands as a service of the simulated earbud pair, each earbud with a
// flash store of its own: its partition (id, storage type, address, length), the partition's
// bytes, which 4 KB blocks are erased, a state word kept across reboots, and the reference
// image that the integrity check accepts.
//
//   sim::EarbudPairSim pair(dev);
//   auto fota = sim::addFotaService(pair);
//   fota->update(sim::Earbud::Agent, [&](sim::SimFlash& f) { f.load(oldImage); f.reference = newImage; });
//
// Answered by the node that takes the command (the agent, or the partner through the relay):
// 0x1C00 inquiry, 0x1C01 integrity check (status 0 only when the flash starts with the
// reference image), 0x1C02 commit, 0x1C03 cancel, 0x1C04 state query, 0x1C06 state write,
// 0x1C08 start, 0x1C0A transaction, 0x1C1B ping; 0x0404 erase (0xFF, marked erased), 0x0402
// page program (each page's CRC-8 checked; its bytes ANDed into the flash, so a missed erase
// shows; its block no longer marked), 0x0431 SHA-256 of a range, 0x0433 erased bitmap (most
// significant bit first). A page outside the partition or with a wrong CRC, an erase or a range
// outside it: status 1. The version (0x1C07) and battery (0x0CD6) are the device-information
// service's.
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

constexpr uint32_t kFlashBlock = 4096;

struct SimFlash {
    uint8_t partitionId = 3;
    uint8_t storageType = 1;
    uint32_t address = 0x00080000;
    uint32_t length = 0x200000;
    Bytes bytes;             // the partition's bytes, length of them
    std::vector<bool> erased;  // per 4 KB block
    uint16_t state = 0xFFFF;
    Bytes reference;  // the image the integrity check accepts

    SimFlash();
    // A partition of length bytes at address, all erased.
    void reset(uint32_t partitionAddress, uint32_t partitionLength);
    // Every block erased.
    void eraseAll();
    // The image at the start of the partition, not marked erased (an earlier image, say);
    // the rest as it was.
    void load(const Bytes& image);
    // The first n bytes of the partition.
    Bytes read(size_t n) const;
    bool holds(const Bytes& image) const;
    bool inside(uint64_t start, uint64_t n) const;
};

// What reached a node, by command id, and how it was answered.
struct FotaCall {
    Earbud side;
    uint16_t cmdId;
    Bytes payload;
    uint8_t status;  // 0xFF: not answered
};

class FotaService {
public:
    // Changes one earbud's flash under the service's lock.
    void update(Earbud side, const std::function<void(SimFlash&)>& change);
    SimFlash flash(Earbud side) const;

    // Every command the service took, in order.
    std::vector<FotaCall> calls() const;
    size_t count(uint16_t cmdId) const;
    void clearCalls();

    // From the n-th command of that id on (1 = the next), that id is not answered.
    void silenceFrom(uint16_t cmdId, int n);
    // Lifts every silence.
    void answerAll();

    // The handler of the node of side for one command frame; the answer or nothing.
    Bytes handle(const NodeCall& call, Earbud side);

private:
    Bytes answer(const NodeCall& call, SimFlash& flash, uint8_t& status);

    mutable std::mutex mMutex;
    SimFlash mFlash[2];
    std::vector<FotaCall> mCalls;
    std::map<uint16_t, int> mSilentIn;  // commands of the id still answered before silence
};

// Registers the firmware-update commands on both nodes and returns the service.
std::shared_ptr<FotaService> addFotaService(EarbudPairSim& pair);

}  // namespace sim
