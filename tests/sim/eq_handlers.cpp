/*
 * Answers the EQ commands of both simulated earbuds and records what each received. addEqDevice
 * registers one shared EqDevice for the two sides; each handler passes its side to handle, which
 * picks that side's node, logs the command, looks up a refusal status and builds the answer. Tests
 * read and set the same nodes from outside, so they are reached under one mutex. The functions in
 * eq only build byte images and share no state with the device.
 */
#include "tests/sim/eq_handlers.h"

namespace sim {

namespace {
constexpr uint16_t kReclaim = 0x0A03;
constexpr uint16_t kHostAudioStatus = 0x09FD;
constexpr uint16_t kRealTimeUpdate = 0x0E03;
constexpr uint16_t kGetGroupIndex = 0x0901;
constexpr uint16_t kSetGroupIndex = 0x0900;
constexpr uint8_t kFail = 0x01;
constexpr uint16_t kHeadsetModule = 0x000B;
constexpr uint16_t kDongleModule = 0x0000;

size_t index(Earbud side) { return side == Earbud::Agent ? 0 : 1; }
}  // namespace

uint8_t EqDevice::runningIndex(Earbud side) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_[index(side)].running;
}

void EqDevice::setRunningIndex(Earbud side, uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_[index(side)].running = value;
}

void EqDevice::refuse(Earbud side, uint16_t cmdId, uint8_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status == 0)
        nodes_[index(side)].refusals.erase(cmdId);
    else
        nodes_[index(side)].refusals[cmdId] = status;
}

std::vector<EqCommand> EqDevice::log(Earbud side) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_[index(side)].log;
}

std::vector<uint16_t> EqDevice::reclaims(Earbud side) const {
    // Takes no lock here: log locks the mutex, which is not recursive, and returns a copy to walk.
    // Payloads under two bytes hold no size and are left out.
    std::vector<uint16_t> sizes;
    for (const EqCommand& c : log(side))
        if (c.cmdId == kReclaim && c.payload.size() >= 2) sizes.push_back(le16(c.payload, 0));
    return sizes;
}

std::vector<std::pair<uint16_t, Bytes>> EqDevice::nvWrites(Earbud side) const {
    std::vector<std::pair<uint16_t, Bytes>> out;
    for (const NvWrite& w : pair_.writes())
        if (w.partner == (side == Earbud::Partner)) out.emplace_back(w.key, w.data);
    return out;
}

Bytes EqDevice::handle(const NodeCall& call, Earbud side) {
    const uint16_t id = call.command.cmdId();
    const Bytes p = call.command.payload();
    // Settled before the lock and the log, so the callback may use this object's locking methods
    // and the read leaves no log entry. Module 0x0003 goes to otherModules_, or gets status 1
    // without one.
    if (id == kGetGroupIndex && p.size() >= 2 && le16(p, 0) != kHeadsetModule && le16(p, 0) != kDongleModule) {
        if (otherModules_) return otherModules_(call, side);
        return call.reply(0x5B, {p[0], p[1], kFail});
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Node& node = nodes_[index(side)];
    node.log.push_back(EqCommand{id, p});
    const auto refused = node.refusals.find(id);
    const uint8_t status = refused == node.refusals.end() ? 0 : refused->second;
    switch (id) {
    case kGetGroupIndex:
    case kSetGroupIndex: {
        // The module first, then the status.
        if (p.size() < 2) return call.response(kFail, {});
        Bytes body{p[0], p[1], status};
        // A refused read still carries the running index, while a refused write leaves it alone.
        // Writing 0B 00 02 unrefused answers 0B 00 00 and makes 2 the running index.
        if (id == kGetGroupIndex) {
            body.push_back(node.running);
        } else if (status == 0) {
            if (p.size() < 3) return call.reply(0x5B, {p[0], p[1], kFail});
            node.running = p[2];
        }
        return call.reply(0x5B, body);
    }
    default:
        return call.response(status, {});
    }
}

std::shared_ptr<EqDevice> addEqDevice(EarbudPairSim& pair, OtherModules otherModules) {
    auto eq = std::make_shared<EqDevice>(pair, std::move(otherModules));
    for (Earbud side : {Earbud::Agent, Earbud::Partner}) {
        // The handler owns a share of eq, so the device lives as long as its handlers; eq only
        // refers to pair, which must outlive calls to nvWrites.
        const NodeHandler handler = [eq, side](const NodeCall& c) { return eq->handle(c, side); };
        for (uint16_t id : {kReclaim, kHostAudioStatus, kRealTimeUpdate, kGetGroupIndex, kSetGroupIndex})
            pair.onCommand(pair.node(side), id, handler);
    }
    return eq;
}

namespace eq {

Bytes audioPath(const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
    Bytes b;
    pushLe16(b, static_cast<uint16_t>(entries.size()));
    for (const auto& e : entries) {
        pushLe16(b, e.first);
        pushLe16(b, e.second);
    }
    return b;
}

Bytes subsetList(const std::vector<uint16_t>& keys) {
    Bytes b;
    pushLe16(b, static_cast<uint16_t>(keys.size()));
    for (uint16_t key : keys) {
        pushLe16(b, 1);
        pushLe16(b, 0);
        pushLe16(b, key);
    }
    return b;
}

Bytes uiData(const std::vector<Band>& bands) {
    Bytes b{0x01, 0x00, 0x00, 0x00, 0x00};
    for (const Band& band : bands) {
        b.push_back(band.enabled);
        b.push_back(0x02);
        pushLe32(b, static_cast<uint32_t>(band.frequency100));
        // The cast keeps the sign as two's complement: a gain of -6.00 is -600, sent as A8 FD FF
        // FF.
        pushLe32(b, static_cast<uint32_t>(band.gain100));
        pushLe32(b, static_cast<uint32_t>(band.bandwidth100));
        pushLe32(b, static_cast<uint32_t>(band.q100));
    }
    return b;
}

}  // namespace eq

}  // namespace sim
