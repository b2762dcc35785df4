#include "tests/sim/dongle_absence.h"

namespace sim {

namespace {

constexpr size_t kAddressLength = 7;
constexpr size_t kStatusOffset = 6;

}  // namespace

bool DongleAbsence::leavesOn(const Bytes& commitReply) {
    if (commitReply.size() <= kStatusOffset || commitReply[kStatusOffset] != 0 || mAwayAfterCommit == 0)
        return false;
    mAwayLeft = mAwayAfterCommit < 0 ? -1 : mAwayAfterCommit;
    return true;
}

bool DongleAbsence::endsWith(const NodeCall& call, const Bytes& address) {
    const Bytes p = call.command.payload();
    if (p.size() < kAddressLength || Bytes(p.begin(), p.begin() + kAddressLength) != address) return false;
    ++mQueries;
    return mAwayLeft > 0 && --mAwayLeft == 0;
}

}  // namespace sim
