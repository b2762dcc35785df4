// A remote device's time off the dongle after an accepted commit, counted in the dongle's
// device-status queries (0x2C93) that name its address. Not locked: its owner's lock covers it.
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstddef>

#include <vector>

#include "tests/sim/dongle_service.h"
#include "tests/sim/earbud_pair_sim.h"

namespace sim {

class DongleAbsence {
public:
    // After an accepted commit the device stays away for this many queries, then is back;
    // below 0 it never comes back; 0: it stays.
    void setQueries(int queries) { mAwayAfterCommit = queries; }
    // Queries that named the address.
    size_t queries() const { return mQueries; }

    // The commit's answer: true when it was accepted (status 0) and the device leaves now.
    bool leavesOn(const Bytes& commitReply);
    // A status query, counted when it names the address: true for the one that ends the
    // absence (which still finds the device away).
    bool endsWith(const NodeCall& call, const Bytes& address);

private:
    int mAwayAfterCommit = 0;
    int mAwayLeft = 0;  // below 0: for good
    size_t mQueries = 0;
};

// Puts the entries on the dongle's connected list of that link type (at its end) or takes them
// off it; entries are matched by address.
void placeOnDongle(DongleStore& dongle, uint8_t linkType, const std::vector<DongleEntry>& entries, bool on);

}  // namespace sim
