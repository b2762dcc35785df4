// An earbud pair behind the simulated dongle, for the pair's firmware update: both earbuds are
// entries of the dongle's connected list (one group id, the partner's second status byte 0x20
// as a rule); the agent answers on its remote id as routing byte with the partner behind its
// relay (0x0D01), so the agent's and the partner's flash stores are the earbuds'.
//
//   auto fota = sim::addFotaService(pair, dev);
//   auto dongle = sim::addDongle(pair);
//   auto buds = sim::addLePair(pair, dev, dongle, fota, {agentAddress, 0x01, 0x10, 0x00},
//                              {partnerAddress, 0x02, 0x10, 0x20});
//   buds->setAwayAfterCommit(3);  // both off the dongle on commit, back at the 4th status query
//   buds->setReturnId(0x03);      // the agent comes back under remote id 0x03
//
// Add it after the fota service and the dongle: it takes over 0x2C93, which it counts and passes
// on to the dongle, and the pair commit (0x1C11), which it passes on to the fota service. After
// an accepted commit that sends the earbuds away, both leave the connected list and the dongle
// reports each gone (0x2C92, state 0, on channel 0x00) unless told not to.
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "tests/sim/dongle_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"

namespace sim {

class LePairUpdateService {
public:
    // After an accepted pair commit both earbuds leave the dongle for this many status queries
    // of the agent's address, then both are back; below 0 they never come back; 0: they stay.
    void setAwayAfterCommit(int queries);
    // The remote id under which the agent comes back (mapped onto the agent).
    void setReturnId(uint8_t remoteId);
    // Whether the dongle reports the earbuds gone at the commit (on by default).
    void setGoneNotices(bool on);
    // Status queries that named the agent's address.
    size_t statusQueries() const;

    Bytes status(const NodeCall& call);
    Bytes commit(const NodeCall& call);

private:
    void setOnDongle(bool on);

    mutable std::mutex mMutex;
    EarbudPairSim* mPair = nullptr;
    std::weak_ptr<SimDevice> mDevice;
    DongleEntry mAgent;
    DongleEntry mPartner;
    uint8_t mLinkType = 1;
    std::shared_ptr<DongleStore> mDongle;
    std::shared_ptr<FotaService> mFota;
    int mAwayAfterCommit = 0;
    int mAwayLeft = 0;  // below 0: for good
    int mReturnId = -1;
    bool mGoneNotices = true;
    size_t mQueries = 0;

    friend std::shared_ptr<LePairUpdateService> addLePair(EarbudPairSim&, const std::shared_ptr<SimDevice>&,
                                                          std::shared_ptr<DongleStore>, std::shared_ptr<FotaService>,
                                                          const DongleEntry&, const DongleEntry&);
};

// Both earbuds start out on the dongle's connected list of link type 1.
std::shared_ptr<LePairUpdateService> addLePair(EarbudPairSim& pair, const std::shared_ptr<SimDevice>& dev,
                                               std::shared_ptr<DongleStore> dongle, std::shared_ptr<FotaService> fota,
                                               const DongleEntry& agent, const DongleEntry& partner);

}  // namespace sim
