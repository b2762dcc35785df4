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
// service's. The agent also takes the pair commands, for both flashes: 0x1C10 transaction,
// 0x1C11 commit, 0x1C12 both state words, 0x1C13 both state words written, 0x1C14 both
// partitions, 0x0432 one range of each erased (length 0: none), both echoed. The MMI state (0x2C80) is the pair's own, except while a restart keeps it low.
//
// After an accepted commit (0x1C02) the earbud restarts by the plan: its state word becomes
// stateAfter, and the device is gone from the bus for some listings (a link re-opened, route 0)
// or the agent reports an MMI state other than 3 for some checks (route 1). Knobs: a command
// silent from its n-th sending, the busy bit in every status, the command record.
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
    // Pages programmed where the flash held anything but 0xFF (a missed erase); reset and
    // eraseAll start it over.
    size_t pagesOverData = 0;

    SimFlash();
    // A partition of length bytes at address, all erased.
    void reset(uint32_t partitionAddress, uint32_t partitionLength);
    // Every block erased.
    void eraseAll();
    // The 4 KB block at that index erased (0xFF, marked).
    void eraseBlock(size_t index);
    // The image at the start of the partition, not marked erased (an earlier image, say);
    // the rest as it was.
    void load(const Bytes& image);
    // The first n bytes of the partition.
    Bytes read(size_t n) const;
    bool holds(const Bytes& image) const;
    bool inside(uint64_t start, uint64_t n) const;
};

// What an accepted commit does.
struct RebootPlan {
    bool restart = true;
    uint16_t stateAfter = 0x0101;  // both earbuds' state words afterwards
    int goneForListings = 0;       // bus listings that miss the device
    int lowMmiChecks = 0;          // MMI-state answers of 2 before 3 again
    std::string versionAfter;      // both earbuds' version text afterwards; empty: unchanged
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
    void setReboot(const RebootPlan& plan);
    // While on, every status byte carries the busy bit 0x80.
    void setBusy(bool on);
    // Off: calls() keeps nothing (for long runs).
    void setRecording(bool on);

    // The handler of the node of side for one command frame; the answer or nothing.
    Bytes handle(const NodeCall& call, Earbud side);
    // The agent's MMI state answer.
    Bytes mmiState(const NodeCall& call);

private:
    Bytes answer(const NodeCall& call, SimFlash& flash, uint8_t& status);
    // The commands that name both earbuds in one frame (the agent takes them).
    Bytes answerPair(const NodeCall& call, uint8_t& status);
    void restart(const NodeCall& call);

    mutable std::mutex mMutex;
    SimFlash mFlash[2];
    std::vector<FotaCall> mCalls;
    std::map<uint16_t, int> mSilentIn;  // commands of the id still answered before silence
    RebootPlan mReboot;
    int mLowMmiLeft = 0;
    bool mBusy = false;
    bool mRecording = true;
    std::weak_ptr<SimDevice> mDevice;

    friend std::shared_ptr<FotaService> addFotaService(EarbudPairSim&, std::shared_ptr<SimDevice>);
};

// Registers the firmware-update commands on both nodes and returns the service; device is the
// pair's, for the restart after a commit.
std::shared_ptr<FotaService> addFotaService(EarbudPairSim& pair, std::shared_ptr<SimDevice> device = nullptr);

// Frames an earbud sends by itself, for channel: its stop request (0x1C03 as a command, the
// three payload bytes), its role hand-over notice (0x0900, module, result, agent channel) and
// its MMI-state notice (type 0x5C, 0x2C80, the state).
Bytes stopRequest(uint8_t b0, uint8_t b1, uint8_t reason);
Bytes rhoNotice(uint16_t module, uint8_t result, uint8_t agentChannel);
Bytes mmiNotice(uint8_t state);

}  // namespace sim
