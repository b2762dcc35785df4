/*
 * Simulates one remote device whose presence on the dongle follows its firmware commit. Both
 * handlers wrap another service: a commit is answered by the fota service and the reply may take
 * the device off the dongle's list, while a status query is answered by the dongle and may end the
 * absence. The notices are only built here; sending them is left to the caller.
 */
#include "tests/sim/le_remote_update_service.h"

#include <utility>
#include <vector>

namespace sim {

namespace {

constexpr uint16_t kDeviceStatus = 0x2C93;
constexpr uint16_t kCommit = 0x1C02;
constexpr uint16_t kConnectionNotice = 0x2C92;
constexpr uint16_t kStatusNotice = 0x2CB1;

Bytes notice(uint16_t id, Bytes head, const Bytes& address, uint8_t remoteId, uint8_t status1) {
    // Appends to the caller's head bytes, so the two notices differ just in what they pass as
    // head. With a 7-byte address, a connection notice carries 2 + 7 + 2 = 11 bytes and a status
    // notice 12.
    head.insert(head.end(), address.begin(), address.end());
    head.push_back(remoteId);
    head.push_back(status1);
    return frame::indication(id, head);
}

}  // namespace

void LeRemoteUpdateService::setAwayAfterCommit(int queries) {
    std::lock_guard<std::mutex> lock(mMutex);
    mAbsence.setQueries(queries);
}

size_t LeRemoteUpdateService::statusQueries() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAbsence.queries();
}

void LeRemoteUpdateService::setOnDongle(bool on) {
    // The list entry is rebuilt from mDevice at each call. The caller holds mMutex, except during
    // setup in addLeRemoteDevice.
    placeOnDongle(*mDongle, mDevice.linkType, {{mDevice.address, mDevice.remoteId, mDevice.status1, mDevice.status2}},
                  on);
}

Bytes LeRemoteUpdateService::status(const NodeCall& call) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mAbsence.endsWith(call, mDevice.address)) {
            // Taken before the device is listed again, so this answer still shows it away and the
            // next query is the first to find it.
            Bytes away = mDongle->handle(call);
            setOnDongle(true);
            return away;
        }
    }
    return mDongle->handle(call);
}

Bytes LeRemoteUpdateService::commit(const NodeCall& call) {
    Bytes reply = mFota->handle(call, Earbud::Agent);
    std::lock_guard<std::mutex> lock(mMutex);
    // The reply has to exist before this point, because it decides whether the device leaves.
    if (mAbsence.leavesOn(reply)) setOnDongle(false);
    return reply;
}

std::shared_ptr<LeRemoteUpdateService> addLeRemoteDevice(EarbudPairSim& pair, std::shared_ptr<DongleStore> dongle,
                                                         std::shared_ptr<FotaService> fota,
                                                         const LeRemoteDevice& device) {
    auto service = std::make_shared<LeRemoteUpdateService>();
    service->mDevice = device;
    service->mDongle = std::move(dongle);
    service->mFota = std::move(fota);
    service->setOnDongle(true);
    pair.mapChannel(device.remoteId, &pair.agent);
    pair.onCommand(pair.agent, kDeviceStatus, [service](const NodeCall& c) { return service->status(c); });
    pair.onCommand(pair.agent, kCommit, [service](const NodeCall& c) { return service->commit(c); });
    return service;
}

Bytes connectionNotice(uint8_t state, const Bytes& address, uint8_t remoteId, uint8_t status1) {
    return notice(kConnectionNotice, {0x00, state}, address, remoteId, status1);
}

Bytes statusNotice(uint8_t extra, uint8_t state, const Bytes& address, uint8_t remoteId, uint8_t status1) {
    return notice(kStatusNotice, {0x00, extra, state}, address, remoteId, status1);
}

}  // namespace sim
