#include "tests/sim/dongle_absence.h"

#include <algorithm>
#include <utility>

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

void placeOnDongle(DongleStore& dongle, uint8_t linkType, const std::vector<DongleEntry>& entries, bool on) {
    std::vector<DongleEntry> list = dongle.list(DongleList::Connected, linkType);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const DongleEntry& e) {
                                  return std::any_of(entries.begin(), entries.end(),
                                                     [&](const DongleEntry& x) { return x.address == e.address; });
                              }),
               list.end());
    if (on) list.insert(list.end(), entries.begin(), entries.end());
    dongle.setList(DongleList::Connected, linkType, std::move(list));
}

}  // namespace sim
