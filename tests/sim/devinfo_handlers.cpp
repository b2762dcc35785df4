#include "tests/sim/devinfo_handlers.h"

#include <algorithm>

namespace sim {

namespace {
constexpr uint16_t kNvRead = 0x0A0C;
constexpr uint16_t kNvWrite = 0x0A0D;
constexpr uint16_t kFwVersion = 0x1C07;
constexpr uint16_t kBattery = 0x0CD6;
constexpr uint16_t kMmiState = 0x2C80;
constexpr uint16_t kRelay = 0x0D01;

uint16_t word(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
void pushWord(Bytes& b, uint16_t w) {
    b.push_back(static_cast<uint8_t>(w));
    b.push_back(static_cast<uint8_t>(w >> 8));
}
Bytes padded(const std::string& text, size_t n) {
    Bytes b(text.begin(), text.end());
    b.resize(n, 0x00);
    return b;
}
}  // namespace

DevInfoSim::DevInfoSim(std::shared_ptr<SimDevice> device) : device_(device) {}

DevInfoEarbud DevInfoSim::earbud(const std::string& defaultName, const std::string& userName,
                                 const std::string& fwInfo1, const std::string& fwInfo2, const Bytes& address,
                                 const std::string& fwVersion, uint8_t battery) {
    DevInfoEarbud e;
    e.nv[0xF202] = Bytes(defaultName.begin(), defaultName.end());
    e.nv[0xF203] = Bytes(userName.begin(), userName.end());
    Bytes info = padded(fwInfo1, 20);
    const Bytes second = padded(fwInfo2, 20);
    info.insert(info.end(), second.begin(), second.end());
    e.nv[0xF500] = info;
    e.nv[0x1003] = info;
    e.nv[0xF2B0] = addressItem(address);
    e.nv[0x183D] = addressItem(address);
    e.fwVersion = fwVersion;
    e.battery = battery;
    return e;
}

Bytes DevInfoSim::addressItem(const Bytes& address) {
    Bytes item{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    item.insert(item.end(), address.begin(), address.end());
    return item;
}

void DevInfoSim::update(const std::function<void(DevInfoSim&)>& change) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    change(*this);
}

std::vector<NvWrite> DevInfoSim::writes() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return writes_;
}

std::vector<std::pair<bool, uint16_t>> DevInfoSim::reads() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return reads_;
}

// Answer body after the status: key, data length, data (at most the length asked for).
Bytes DevInfoSim::nvRead(DevInfoEarbud& node, bool toPartner, const Bytes& payload) {
    if (payload.size() < 4) return frame::response(kNvRead, 0x01, {});
    const uint16_t key = word(payload, 0);
    const size_t asked = word(payload, 2);
    reads_.emplace_back(toPartner, key);
    Bytes body;
    pushWord(body, key);
    const auto it = node.nv.find(key);
    if (it == node.nv.end()) {
        pushWord(body, 0);
        return frame::response(kNvRead, 0x01, body);
    }
    const size_t n = std::min(asked, it->second.size());
    pushWord(body, static_cast<uint16_t>(n));
    body.insert(body.end(), it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(n));
    return frame::response(kNvRead, 0x00, body);
}

Bytes DevInfoSim::nvWrite(DevInfoEarbud& node, bool toPartner, const Bytes& payload) {
    if (payload.size() < 2) return frame::response(kNvWrite, 0x01, {});
    const uint16_t key = word(payload, 0);
    Bytes data(payload.begin() + 2, payload.end());
    node.nv[key] = data;
    writes_.push_back(NvWrite{toPartner, key, std::move(data)});
    Bytes body;
    pushWord(body, key);
    return frame::response(kNvWrite, 0x00, body);
}

void DevInfoSim::onFrame(SimDevice& d, const SimFrame& f) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const Bytes payload = f.payload();
    Bytes answer;
    switch (f.cmdId()) {
    case kNvRead: answer = nvRead(agent, false, payload); break;
    case kNvWrite: answer = nvWrite(agent, false, payload); break;
    case kFwVersion:
    case kBattery: {
        if (payload.size() != 1 || payload[0] > 1) return;
        const bool aboutPartner = payload[0] == 1;
        if (aboutPartner && !partnerPresent) return;
        const DevInfoEarbud& node = aboutPartner ? partner : agent;
        Bytes body{0x00, payload[0]};
        if (f.cmdId() == kBattery) {
            if (batteryWrongRoleAnswers > 0) {
                --batteryWrongRoleAnswers;
                body[1] ^= 0x01;
            }
            body.push_back(node.battery);
        } else {
            body.push_back(static_cast<uint8_t>(node.fwVersion.size()));
            body.insert(body.end(), node.fwVersion.begin(), node.fwVersion.end());
        }
        answer = frame::indication(f.cmdId(), body);
        break;
    }
    case kMmiState:
        answer = shortMmiAnswer ? frame::vove(0x05, 0x5B, kMmiState, {}) : frame::response(kMmiState, mmiState, {});
        break;
    case kRelay: {
        // Destination (2), then the partner's whole frame.
        if (!partnerPresent || payload.size() < 8) return;
        const Bytes inner(payload.begin() + 2, payload.end());
        if (inner[1] != 0x5A || static_cast<size_t>(word(inner, 2)) + 4 != inner.size()) return;
        const Bytes innerPayload(inner.begin() + 6, inner.end());
        Bytes innerAnswer;
        if (word(inner, 4) == kNvRead) {
            innerAnswer = nvRead(partner, true, innerPayload);
        } else if (word(inner, 4) == kNvWrite) {
            innerAnswer = nvWrite(partner, true, innerPayload);
        } else {
            return;
        }
        innerAnswer[0] = inner[0];
        Bytes relayPayload(payload.begin(), payload.begin() + 2);
        relayPayload.insert(relayPayload.end(), innerAnswer.begin(), innerAnswer.end());
        answer = frame::vove(0x05, 0x5D, kRelay, relayPayload);
        break;
    }
    default: return;
    }
    d.queueFrame(f.channel, answer);
}

void DevInfoSim::install() {
    const auto device = device_.lock();
    if (!device) return;
    for (uint16_t id : {kNvRead, kNvWrite, kFwVersion, kBattery, kMmiState, kRelay})
        device->onCommand(id, [this](SimDevice& d, const SimFrame& f) { onFrame(d, f); });
}

void DevInfoSim::installVersionAndBattery() {
    const auto device = device_.lock();
    if (!device) return;
    for (uint16_t id : {kFwVersion, kBattery})
        device->onCommand(id, [this](SimDevice& d, const SimFrame& f) { onFrame(d, f); });
}

}  // namespace sim
