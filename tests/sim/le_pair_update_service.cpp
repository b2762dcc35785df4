/*
 * Simulates two earbuds that drop off the dongle after a firmware commit and later return. The
 * commit goes to the fota service first, and its reply decides whether both entries are taken off
 * the dongle's list; status queries then count down the absence and put them back. The absence
 * state and the agent's entry are shared by both paths under one mutex.
 */
#include "tests/sim/le_pair_update_service.h"

#include <utility>
#include <vector>

namespace sim {

namespace {

constexpr uint16_t kDeviceStatus = 0x2C93;
constexpr uint16_t kPairCommit = 0x1C11;

}  // namespace

void LePairUpdateService::setAwayAfterCommit(int queries) {
    std::lock_guard<std::mutex> lock(mMutex);
    mAbsence.setQueries(queries);
}

void LePairUpdateService::setReturnId(uint8_t remoteId) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReturnId = remoteId;
}

void LePairUpdateService::setGoneNotices(bool on) {
    std::lock_guard<std::mutex> lock(mMutex);
    mGoneNotices = on;
}

size_t LePairUpdateService::statusQueries() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAbsence.queries();
}

// Takes no lock itself: status() and commit() call it with mMutex held, and addLePair before the
// handlers are registered.
void LePairUpdateService::setOnDongle(bool on) { placeOnDongle(*mDongle, mLinkType, {mAgent, mPartner}, on); }

Bytes LePairUpdateService::status(const NodeCall& call) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mAbsence.endsWith(call, mAgent.address)) {
            // Answered before the earbuds are put back, so the query that ends the absence still
            // sees them away.
            Bytes away = mDongle->handle(call);
            if (mReturnId >= 0) {
                // The new id must be in the entry before setOnDongle lists it again. A negative
                // mReturnId keeps the old id.
                mAgent.remoteId = static_cast<uint8_t>(mReturnId);
                mPair->mapChannel(mAgent.remoteId, &mPair->agent);
            }
            setOnDongle(true);
            return away;
        }
    }
    return mDongle->handle(call);
}

Bytes LePairUpdateService::commit(const NodeCall& call) {
    Bytes reply = mFota->handle(call, Earbud::Agent);
    std::lock_guard<std::mutex> lock(mMutex);
    if (mAbsence.leavesOn(reply)) {
        setOnDongle(false);
        // The device is held weakly and may be gone, in which case the notices are skipped but the
        // earbuds still leave.
        if (auto dev = mDevice.lock(); dev && mGoneNotices)
            for (const DongleEntry* e : {&mAgent, &mPartner}) notifyConnection(*dev, 0, *e);
    }
    return reply;
}

std::shared_ptr<LePairUpdateService> addLePair(EarbudPairSim& pair, const std::shared_ptr<SimDevice>& dev,
                                               std::shared_ptr<DongleStore> dongle, std::shared_ptr<FotaService> fota,
                                               const DongleEntry& agent, const DongleEntry& partner) {
    auto service = std::make_shared<LePairUpdateService>();
    // A raw pointer: the pair must outlive the service's use of it.
    service->mPair = &pair;
    service->mDevice = dev;
    service->mAgent = agent;
    service->mPartner = partner;
    service->mDongle = std::move(dongle);
    service->mFota = std::move(fota);
    service->setOnDongle(true);
    pair.mapChannel(agent.remoteId, &pair.agent);
    pair.mapChannel(partner.remoteId, &pair.partner);
    pair.onCommand(pair.agent, kDeviceStatus, [service](const NodeCall& c) { return service->status(c); });
    pair.onCommand(pair.agent, kPairCommit, [service](const NodeCall& c) { return service->commit(c); });
    return service;
}

}  // namespace sim
