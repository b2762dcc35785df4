#include "tests/sim/dongle_service.h"

#include <algorithm>

namespace sim {

namespace {
constexpr uint16_t kGetLinkType = 0x2CB3;
constexpr uint16_t kSetLinkType = 0x2CB2;
constexpr uint16_t kConnectedList = 0x2C94;
constexpr uint16_t kPairedList = 0x2C96;
constexpr uint16_t kDeviceName = 0x2C98;
constexpr uint16_t kAgentChannel = 0x0CD4;
constexpr uint16_t kBroadcastDevice = 0x2207;
constexpr uint16_t kBisName = 0x2220;
constexpr uint16_t kBisQos = 0x2221;
constexpr uint16_t kBisCode = 0x2222;
constexpr uint16_t kGetStreamMode = 0x2206;
constexpr uint16_t kSetStreamMode = 0x2205;
constexpr uint8_t kRead = 0x00;
constexpr uint8_t kWrite = 0x01;

// The written field of a broadcast setting; 0: a length byte and the bytes.
size_t fieldWidth(uint16_t cmdId) {
    switch (cmdId) {
    case kBisName: return 34;
    case kBisQos: return 3;
    case kBisCode: return 16;
    default: return 0;
    }
}
constexpr size_t kAddressLength = 7;
constexpr size_t kHeaderLength = 6;  // start, type, length, id
constexpr uint8_t kFail = 0x01;

const uint16_t kCommands[] = {kGetLinkType,  kSetLinkType,     kConnectedList, kPairedList, kDeviceName,
                              kAgentChannel, kBroadcastDevice, kBisName,       kBisQos,     kBisCode,
                              kGetStreamMode, kSetStreamMode};
}  // namespace

void DongleStore::setReportedLinkType(uint8_t linkType) {
    std::lock_guard<std::mutex> lock(mutex_);
    reported_ = linkType;
}

uint8_t DongleStore::selectedLinkType() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return selected_;
}

std::vector<uint8_t> DongleStore::selections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return selections_;
}

void DongleStore::setList(DongleList list, uint8_t linkType, std::vector<DongleEntry> entries) {
    std::lock_guard<std::mutex> lock(mutex_);
    lists_[{list, linkType}] = std::move(entries);
}

std::vector<DongleEntry> DongleStore::list(DongleList list, uint8_t linkType) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = lists_.find({list, linkType});
    return it == lists_.end() ? std::vector<DongleEntry>{} : it->second;
}

void DongleStore::setName(const Bytes& address, const Bytes& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_[address] = name;
}

void DongleStore::setRemoteChannel(uint8_t remoteId, uint8_t agentChannel) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        remoteChannels_[remoteId] = agentChannel;
    }
    if (pair_) pair_->mapChannel(remoteId, &pair_->agent);
}

void DongleStore::setBroadcast(uint16_t cmdId, const Bytes& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    broadcast_[cmdId] = bytes;
}

Bytes DongleStore::broadcast(uint16_t cmdId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = broadcast_.find(cmdId);
    return it == broadcast_.end() ? Bytes{} : it->second;
}

uint8_t DongleStore::streamMode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return streamMode_;
}

void DongleStore::setStreamMode(uint8_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    streamMode_ = mode;
}

void DongleStore::wrongEcho(uint16_t cmdId, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    wrongEchoes_[cmdId] = on;
}

void DongleStore::silence(uint16_t cmdId, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    silenced_[cmdId] = on;
}

void DongleStore::answerWrongAddress(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    wrongAddress_ = on;
}

void DongleStore::cutAnswer(uint16_t cmdId, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (n == 0)
        cuts_.erase(cmdId);
    else
        cuts_[cmdId] = std::max(n, kHeaderLength);
}

Bytes DongleStore::echoedAddress(const Bytes& address) const {
    Bytes echoed = address;
    if (wrongAddress_ && !echoed.empty()) ++echoed.back();
    return echoed;
}

Bytes DongleStore::broadcastAnswer(const NodeCall& c) {
    const uint16_t id = c.command.cmdId();
    const Bytes p = c.command.payload();
    if (p.empty() || (p[0] != kRead && p[0] != kWrite)) return c.response(kFail, {});
    const auto wrong = wrongEchoes_.find(id);
    const bool flip = wrong != wrongEchoes_.end() && wrong->second;
    const uint8_t echo = static_cast<uint8_t>(flip ? p[0] ^ 0x01 : p[0]);
    if (p[0] == kRead) {
        Bytes body{echo};
        const auto it = broadcast_.find(id);
        if (it != broadcast_.end()) body.insert(body.end(), it->second.begin(), it->second.end());
        return c.response(0x00, body);
    }
    const size_t width = fieldWidth(id);
    if (width == 0) {
        if (p.size() < 2 || p.size() != 2u + p[1]) return c.response(kFail, {echo});
        broadcast_[id].assign(p.begin() + 2, p.end());
    } else {
        if (p.size() != 1 + width) return c.response(kFail, {echo});
        broadcast_[id].assign(p.begin() + 1, p.end());
    }
    return c.response(0x00, {echo});
}

Bytes DongleStore::answerOf(const NodeCall& c) {
    const Bytes p = c.command.payload();
    switch (c.command.cmdId()) {
    case kGetLinkType: return c.response(0x00, {reported_});
    case kSetLinkType:
        if (p.size() != 1) return c.response(kFail, {});
        selected_ = p[0];
        selections_.push_back(p[0]);
        return c.response(0x00, {});
    case kConnectedList:
    case kPairedList: {
        const DongleList which = c.command.cmdId() == kConnectedList ? DongleList::Connected : DongleList::Paired;
        Bytes body;
        const auto it = lists_.find({which, selected_});
        if (it != lists_.end()) {
            for (const DongleEntry& e : it->second) {
                body.insert(body.end(), e.address.begin(), e.address.end());
                body.insert(body.end(), {e.remoteId, e.status1, e.status2});
            }
        }
        return c.response(0x00, body);
    }
    case kDeviceName: {
        if (p.size() != kAddressLength) return c.response(kFail, {});
        Bytes body = echoedAddress(p);
        const auto it = names_.find(p);
        if (it == names_.end()) return c.response(kFail, body);
        body.insert(body.end(), it->second.begin(), it->second.end());
        return c.response(0x00, body);
    }
    case kBroadcastDevice:
    case kBisName:
    case kBisQos:
    case kBisCode: return broadcastAnswer(c);
    case kGetStreamMode: return c.response(0x00, {streamMode_});
    case kSetStreamMode:
        if (p.size() != 1) return c.response(kFail, {});
        streamMode_ = p[0];
        return c.response(0x00, {});
    case kAgentChannel: {
        if (c.command.channel == 0x00) return c.response(0x00, {c.node.agentChannel});
        const auto it = remoteChannels_.find(c.command.channel);
        return it == remoteChannels_.end() ? Bytes{} : c.response(0x00, {it->second});
    }
    default: return {};
    }
}

Bytes DongleStore::handle(const NodeCall& c) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto silent = silenced_.find(c.command.cmdId());
    if (silent != silenced_.end() && silent->second) return {};
    Bytes answer = answerOf(c);
    const auto cut = cuts_.find(c.command.cmdId());
    if (answer.size() < kHeaderLength || cut == cuts_.end() || cut->second >= answer.size()) return answer;
    const Bytes payload(answer.begin() + kHeaderLength, answer.begin() + static_cast<std::ptrdiff_t>(cut->second));
    return frame::vove(answer[0], answer[1], c.command.cmdId(), payload);
}

std::shared_ptr<DongleStore> addDongle(EarbudPairSim& pair) {
    auto store = std::make_shared<DongleStore>();
    store->pair_ = &pair;
    for (uint16_t id : kCommands)
        pair.onCommand(pair.agent, id, [store](const NodeCall& c) { return store->handle(c); });
    return store;
}

void notifyStreamMode(SimDevice& dev, DongleStore& store, uint8_t mode) {
    store.setStreamMode(mode);
    dev.queueFrame(0x00, frame::vove(0x05, 0x5D, kGetStreamMode, {0x00, mode}));
}

}  // namespace sim
