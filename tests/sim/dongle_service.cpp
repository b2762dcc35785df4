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
constexpr size_t kAddressLength = 7;
constexpr size_t kHeaderLength = 6;  // start, type, length, id
constexpr uint8_t kFail = 0x01;

const uint16_t kCommands[] = {kGetLinkType, kSetLinkType, kConnectedList, kPairedList, kDeviceName, kAgentChannel};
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

}  // namespace sim
