#include "tests/sim/earbud_pair_sim.h"

#include <algorithm>

namespace sim {

namespace {
constexpr uint16_t kNvRead = 0x0A0C;
constexpr uint16_t kNvWrite = 0x0A0D;
constexpr uint16_t kMmiState = 0x2C80;
constexpr uint16_t kRelay = 0x0D01;
}  // namespace

bool NodeCall::toPartner() const { return &node == &pair.partner; }

Bytes NodeCall::response(uint8_t status, const Bytes& body) const {
    Bytes payload{status};
    payload.insert(payload.end(), body.begin(), body.end());
    return reply(0x5B, payload);
}

Bytes NodeCall::reply(uint8_t type, const Bytes& payload) const {
    return frame::vove(command.start(), type, command.cmdId(), payload);
}

EarbudPairSim::EarbudPairSim(std::shared_ptr<SimDevice> device) : device_(device) {
    channels_[0x00] = &agent;
    if (device) device->onCommand(kRelay, [this](SimDevice&, const SimFrame& f) { onFrame(f); });
    addNodeCommands();
}

void EarbudPairSim::addNodeCommands() {
    onCommand(kNvRead, [this](const NodeCall& c) {
        const Bytes p = c.command.payload();
        if (p.size() < 4) return c.response(0x01, {});
        const uint16_t key = le16(p, 0);
        reads_.emplace_back(c.toPartner(), key);
        Bytes body;
        pushLe16(body, key);
        const auto refused = c.node.nvStatus.find(key);
        if (refused != c.node.nvStatus.end()) {
            pushLe16(body, 0);
            return c.response(refused->second, body);
        }
        const auto it = c.node.nv.find(key);
        if (it == c.node.nv.end()) {
            pushLe16(body, 0);
            return c.response(0x01, body);
        }
        const size_t n = std::min<size_t>(le16(p, 2), it->second.size());
        pushLe16(body, static_cast<uint16_t>(n));
        body.insert(body.end(), it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(n));
        return c.response(0x00, body);
    });
    onCommand(kNvWrite, [this](const NodeCall& c) {
        const Bytes p = c.command.payload();
        if (p.size() < 2) return c.response(0x01, {});
        const uint16_t key = le16(p, 0);
        Bytes body;
        pushLe16(body, c.node.nvWriteEchoKey < 0 ? key : static_cast<uint16_t>(c.node.nvWriteEchoKey));
        const auto refused = c.node.nvStatus.find(key);
        if (refused != c.node.nvStatus.end()) return c.response(refused->second, body);
        const Bytes data(p.begin() + 2, p.end());
        c.node.nv[key] = data;
        writes_.push_back(NvWrite{c.toPartner(), key, data});
        return c.response(0x00, body);
    });
    onCommand(kMmiState, [](const NodeCall& c) {
        return c.node.shortMmiAnswer ? c.reply(0x5B, {}) : c.response(c.node.mmiState, {});
    });
}

void EarbudPairSim::onCommand(SimNode& node, uint16_t cmdId, NodeHandler handler) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        handlers_[&node][cmdId] = std::move(handler);
    }
    if (auto device = device_.lock())
        device->onCommand(cmdId, [this](SimDevice&, const SimFrame& f) { onFrame(f); });
}

void EarbudPairSim::onCommand(uint16_t cmdId, const NodeHandler& handler) {
    onCommand(agent, cmdId, handler);
    onCommand(partner, cmdId, handler);
}

void EarbudPairSim::update(const std::function<void(EarbudPairSim&)>& change) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    change(*this);
}

void EarbudPairSim::mapChannel(uint8_t channel, SimNode* node) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    channels_[channel] = node;
}

std::vector<Bytes> EarbudPairSim::relayed() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return relayed_;
}

std::vector<std::pair<bool, uint16_t>> EarbudPairSim::reads() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return reads_;
}

std::vector<NvWrite> EarbudPairSim::writes() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return writes_;
}

Bytes EarbudPairSim::answer(SimNode& node, const SimFrame& command) {
    const auto table = handlers_.find(&node);
    if (table == handlers_.end()) return {};
    const auto it = table->second.find(command.cmdId());
    if (it == table->second.end()) return {};
    return it->second(NodeCall{*this, node, command});
}

Bytes EarbudPairSim::relay(const SimFrame& f) {
    // Payload: destination type and id, then the partner's whole command frame.
    const Bytes p = f.payload();
    if (p.size() < 2 || !partnerPresent || p[1] != partnerId) return {};
    if (p[0] != partnerType && (!otherPartnerType || p[0] != *otherPartnerType)) return {};
    SimFrame inner;
    inner.channel = f.channel;
    inner.bytes.assign(p.begin() + 2, p.end());
    relayed_.push_back(inner.bytes);
    if (inner.bytes.size() < 6 || inner.type() != 0x5A || le16(inner.bytes, 2) + 4u != inner.bytes.size()) return {};
    const Bytes innerAnswer = answer(partner, inner);
    if (innerAnswer.empty()) return {};
    Bytes payload{p[0], p[1]};
    payload.insert(payload.end(), innerAnswer.begin(), innerAnswer.end());
    return frame::vove(f.start(), 0x5D, kRelay, payload);
}

void EarbudPairSim::onFrame(const SimFrame& f) {
    Bytes reply;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const auto it = channels_.find(f.channel);
        if (it == channels_.end() || !it->second) return;
        reply = f.cmdId() == kRelay ? relay(f) : answer(*it->second, f);
    }
    if (reply.empty()) return;
    if (auto device = device_.lock()) device->queueAnswer(f.channel, reply);
}

}  // namespace sim
