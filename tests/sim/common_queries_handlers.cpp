#include "tests/sim/common_queries_handlers.h"

namespace sim {

namespace query_answers {

namespace {

Bytes frameOf(uint8_t start, uint8_t type, uint16_t id, const Bytes& payload) {
    return frame::vove(start, type, id, payload);
}

uint16_t le16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

Bytes answerFor(const QueryNode& node, const Bytes& command) {
    if (command.size() < 6 || command[1] != 0x5A) return {};
    const uint8_t start = command[0];
    const uint16_t id = le16(command, 4);
    const Bytes payload(command.begin() + 6, command.end());
    switch (id) {
    case 0x0A0C: {
        // Request: key, read length. Answer: status, key echoed, n, n bytes.
        if (payload.size() < 4) return frameOf(start, 0x5B, id, {0x01});
        const uint16_t key = le16(payload, 0);
        const size_t maxLength = le16(payload, 2);
        auto it = node.nv.find(key);
        Bytes value = it == node.nv.end() ? Bytes() : it->second;
        if (value.size() > maxLength) value.resize(maxLength);
        Bytes body;
        body.reserve(5 + value.size());
        body.push_back(it == node.nv.end() ? 0x01 : 0x00);
        body.push_back(payload[0]);
        body.push_back(payload[1]);
        body.push_back(static_cast<uint8_t>(value.size()));
        body.push_back(static_cast<uint8_t>(value.size() >> 8));
        for (uint8_t b : value) body.push_back(b);
        return frameOf(start, 0x5B, id, body);
    }
    case 0x2C80:  // byte 6 is the state
        return frameOf(start, 0x5B, id, {node.mmiState});
    case 0x0D00:  // the list starts at byte 6
        return frameOf(start, 0x5B, id, node.destinations);
    case 0x0CD4:  // status, channel
        return frameOf(start, 0x5B, id, {0x00, node.agentChannel});
    case 0x0CC4:  // byte 6 carries nothing, byte 7 the role
        return frameOf(start, 0x5B, id, {0x00, node.role});
    case 0x2C93: {  // status of the remote device whose address is the payload
        auto it = node.leStatus.find(payload);
        return frameOf(start, 0x5B, id, {it == node.leStatus.end() ? uint8_t{0xFF} : it->second});
    }
    default:
        return {};
    }
}

Bytes relayAnswer(uint8_t start, uint8_t type, uint8_t id, const Bytes& inner) {
    Bytes payload;
    payload.reserve(2 + inner.size());
    payload.push_back(type);
    payload.push_back(id);
    for (uint8_t b : inner) payload.push_back(b);
    return frameOf(start, 0x5D, 0x0D01, payload);
}

}  // namespace query_answers

EarbudPairSim::EarbudPairSim(std::shared_ptr<SimDevice> device) : device_(device) { channels_[0x00] = &agent; }

void EarbudPairSim::install() {
    auto device = device_.lock();
    if (!device) return;
    for (uint16_t id : {0x0A0C, 0x2C80, 0x0D00, 0x0CD4, 0x0CC4, 0x2C93, 0x0D01})
        device->onCommand(id, [this](SimDevice&, const SimFrame& f) { onFrame(f); });
}

void EarbudPairSim::update(const std::function<void(EarbudPairSim&)>& change) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    change(*this);
}

void EarbudPairSim::mapChannel(uint8_t channel, QueryNode* node) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    channels_[channel] = node;
}

std::vector<Bytes> EarbudPairSim::relayed() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return relayed_;
}

void EarbudPairSim::onFrame(const SimFrame& f) {
    Bytes reply;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        auto it = channels_.find(f.channel);
        if (it == channels_.end() || !it->second) return;
        if (f.cmdId() == 0x0D01) {
            // Payload: destination type and id, then the frame for the partner.
            const Bytes p = f.payload();
            if (p.size() < 2 || !partnerPresent || p[0] != partnerType || p[1] != partnerId) return;
            const Bytes inner(p.begin() + 2, p.end());
            relayed_.push_back(inner);
            const Bytes innerAnswer = query_answers::answerFor(partner, inner);
            if (innerAnswer.empty()) return;
            reply = query_answers::relayAnswer(f.start(), p[0], p[1], innerAnswer);
        } else {
            reply = query_answers::answerFor(*it->second, f.bytes);
        }
    }
    if (reply.empty()) return;
    if (auto device = device_.lock()) device->queueFrame(f.channel, reply);
}

}  // namespace sim
