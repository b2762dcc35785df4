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
constexpr uint16_t kScan = 0x2C90;
constexpr uint16_t kConnect = 0x2C92;
constexpr uint16_t kDeviceStatus = 0x2C93;
constexpr uint16_t kActiveDevice = 0x2C95;
constexpr uint16_t kRemovePaired = 0x2C97;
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
constexpr uint8_t kUnknown = 0xFF;

const uint16_t kCommands[] = {kGetLinkType,  kSetLinkType,     kConnectedList, kPairedList, kDeviceName,
                              kAgentChannel, kBroadcastDevice, kBisName,       kBisQos,     kBisCode,
                              kGetStreamMode, kSetStreamMode, kScan,        kConnect,    kDeviceStatus,
                              kActiveDevice, kRemovePaired};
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

void DongleStore::answerStatus(uint16_t cmdId, uint8_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_[cmdId] = status;
}

void DongleStore::clearStatus(uint16_t cmdId) {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_.erase(cmdId);
}

uint8_t DongleStore::activeDevice() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

void DongleStore::setActiveDevice(uint8_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = id;
}

bool DongleStore::scanning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scanning_;
}

uint16_t DongleStore::scanDuration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scanDuration_;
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

bool DongleStore::flipsEcho(uint16_t cmdId) const {
    const auto wrong = wrongEchoes_.find(cmdId);
    return wrong != wrongEchoes_.end() && wrong->second;
}

const DongleEntry* DongleStore::known(const Bytes& address) const {
    for (const auto& list : lists_)
        for (const DongleEntry& e : list.second)
            if (e.address == address) return &e;
    return nullptr;
}

Bytes DongleStore::connectAnswer(const NodeCall& c) {
    const Bytes p = c.command.payload();
    if (p.size() != 1 + kAddressLength || p[0] > 1) return c.response(kFail, {});
    const Bytes address(p.begin() + 1, p.end());
    DongleEntry entry;
    if (const DongleEntry* e = known(address)) {
        entry = *e;
    } else {
        entry.address = address;
        uint8_t id = 1;
        while (std::any_of(lists_.begin(), lists_.end(), [&](const auto& list) {
            return std::any_of(list.second.begin(), list.second.end(),
                               [&](const DongleEntry& other) { return other.remoteId == id; });
        }))
            ++id;
        entry.remoteId = id;
    }
    std::vector<DongleEntry>& connected = lists_[{DongleList::Connected, selected_}];
    connected.erase(std::remove_if(connected.begin(), connected.end(),
                                   [&](const DongleEntry& e) { return e.address == address; }),
                    connected.end());
    if (p[0] == 1) connected.push_back(entry);
    Bytes indication{0x00, p[0]};
    indication.insert(indication.end(), address.begin(), address.end());
    indication.insert(indication.end(), {entry.remoteId, entry.status1});
    followUp_ = frame::vove(0x05, 0x5D, kConnect, indication);
    Bytes body{p[0]};
    const Bytes echoed = echoedAddress(address);
    body.insert(body.end(), echoed.begin(), echoed.end());
    return c.response(0x00, body);
}

Bytes DongleStore::statusAnswer(const NodeCall& c) {
    const Bytes p = c.command.payload();
    const DongleEntry* e = p.size() == kAddressLength ? known(p) : nullptr;
    if (!e) return c.response(kUnknown, {});
    Bytes body = echoedAddress(e->address);
    body.insert(body.end(), {e->remoteId, e->status1, e->status2});
    return c.response(0x00, body);
}

Bytes DongleStore::activeAnswer(const NodeCall& c) {
    const Bytes p = c.command.payload();
    if (p.size() != 2 || (p[0] != kRead && p[0] != kWrite)) return c.response(kFail, {});
    const uint8_t echo = static_cast<uint8_t>(flipsEcho(kActiveDevice) ? p[0] ^ 0x01 : p[0]);
    if (p[0] == kRead) return c.response(0x00, {echo, active_});
    active_ = p[1];
    return c.response(0x00, {echo});
}

Bytes DongleStore::broadcastAnswer(const NodeCall& c) {
    const uint16_t id = c.command.cmdId();
    const Bytes p = c.command.payload();
    if (p.empty() || (p[0] != kRead && p[0] != kWrite)) return c.response(kFail, {});
    const uint8_t echo = static_cast<uint8_t>(flipsEcho(id) ? p[0] ^ 0x01 : p[0]);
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
    case kScan:
        if (p.size() != 3) return c.response(kFail, {});
        scanning_ = p[0] == 1;
        scanDuration_ = static_cast<uint16_t>(p[1] | p[2] << 8);
        return c.response(0x00, {});
    case kConnect: return connectAnswer(c);
    case kDeviceStatus: return statusAnswer(c);
    case kActiveDevice: return activeAnswer(c);
    case kRemovePaired: {
        if (p.size() != kAddressLength) return c.response(kFail, {});
        for (auto& list : lists_) {
            if (list.first.first != DongleList::Paired) continue;
            auto& entries = list.second;
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const DongleEntry& e) { return e.address == p; }),
                          entries.end());
        }
        return c.response(0x00, echoedAddress(p));
    }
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
    followUp_.clear();
    Bytes answer = answerOf(c);
    const auto status = statuses_.find(c.command.cmdId());
    if (status != statuses_.end() && answer.size() > kHeaderLength) answer[kHeaderLength] = status->second;
    const auto cut = cuts_.find(c.command.cmdId());
    if (answer.size() >= kHeaderLength && cut != cuts_.end() && cut->second < answer.size()) {
        const Bytes payload(answer.begin() + kHeaderLength, answer.begin() + static_cast<std::ptrdiff_t>(cut->second));
        answer = frame::vove(answer[0], answer[1], c.command.cmdId(), payload);
    }
    // The stream carries the follow-up right behind the answer.
    answer.insert(answer.end(), followUp_.begin(), followUp_.end());
    return answer;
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
