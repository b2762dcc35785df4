#include "tests/sim/le_remote_update_service.h"

#include <utility>

namespace sim {

namespace {

constexpr uint16_t kDeviceStatus = 0x2C93;
constexpr uint16_t kCommit = 0x1C02;
constexpr uint16_t kConnectionNotice = 0x2C92;
constexpr uint16_t kStatusNotice = 0x2CB1;
constexpr uint8_t kUnknown = 0xFF;

Bytes notice(uint16_t id, Bytes head, const Bytes& address, uint8_t remoteId, uint8_t status1) {
    head.insert(head.end(), address.begin(), address.end());
    head.push_back(remoteId);
    head.push_back(status1);
    return frame::indication(id, head);
}

}  // namespace

void LeRemoteUpdateService::setAwayAfterCommit(int queries) {
    std::lock_guard<std::mutex> lock(mMutex);
    mAwayAfterCommit = queries;
}

void LeRemoteUpdateService::setPresent(bool present) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPresent = present;
    mAwayLeft = 0;
}

bool LeRemoteUpdateService::present() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPresent;
}

size_t LeRemoteUpdateService::statusQueries() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueries;
}

Bytes LeRemoteUpdateService::status(const NodeCall& call) {
    std::lock_guard<std::mutex> lock(mMutex);
    const Bytes p = call.command.payload();
    if (p.size() < 7) return {};
    const Bytes address(p.begin(), p.begin() + 7);
    if (address != mDevice.address) return call.response(kUnknown, {});
    ++mQueries;
    if (!mPresent && mAwayLeft > 0 && --mAwayLeft == 0) {
        // Back for the next query: this one still finds it away.
        mPresent = true;
        return call.response(kUnknown, {});
    }
    if (!mPresent) return call.response(kUnknown, {});
    Bytes body = address;
    body.push_back(mDevice.remoteId);
    body.push_back(mDevice.status1);
    body.push_back(mDevice.status2);
    return call.response(0, body);
}

Bytes LeRemoteUpdateService::commit(const NodeCall& call) {
    Bytes reply = mFota->handle(call, Earbud::Agent);
    std::lock_guard<std::mutex> lock(mMutex);
    if (reply.size() > 6 && reply[6] == 0) {
        mPresent = mAwayAfterCommit == 0;
        mAwayLeft = mAwayAfterCommit < 0 ? -1 : mAwayAfterCommit;
    }
    return reply;
}

std::shared_ptr<LeRemoteUpdateService> addLeRemoteDevice(EarbudPairSim& pair, std::shared_ptr<FotaService> fota,
                                                         const LeRemoteDevice& device) {
    auto service = std::make_shared<LeRemoteUpdateService>();
    service->mDevice = device;
    service->mFota = std::move(fota);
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
