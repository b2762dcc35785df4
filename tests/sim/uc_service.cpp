#include "tests/sim/uc_service.h"

namespace sim {

namespace {

constexpr uint8_t kFail = 0x01;

size_t index(Earbud side) { return side == Earbud::Agent ? 0 : 1; }

// The set command of a one-byte value and the get that reads it back.
const std::map<uint16_t, uint16_t> kValueSets = {
    {0x0020, 0x0021}, {0x0022, 0x0023}, {0x0024, 0x0025}, {0x0040, 0x0041}, {0x0E0D, 0x0E0D}};

const uint16_t kCommands[] = {0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0040, 0x0041, 0x0042,
                              0x0060, 0x0061, 0x0062, 0x0063, 0x0070, 0x0080, 0x0CC5, 0x0CC6, 0x0E0D};

}  // namespace

void UcStore::update(Earbud side, const std::function<void(UcState&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(states_[index(side)]);
}

UcState UcStore::state(Earbud side) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return states_[index(side)];
}

Bytes UcStore::handle(Earbud side, const NodeCall& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    UcState& s = states_[index(side)];
    const uint16_t id = call.command.cmdId();
    const Bytes p = call.command.payload();
    const auto raw = s.rawAnswers.find(id);
    if (raw != s.rawAnswers.end()) return raw->second;
    const auto refused = s.refused.find(id);
    if (refused != s.refused.end()) return call.response(refused->second, {});

    const auto set = kValueSets.find(id);
    if (set != kValueSets.end()) {
        if (p.size() != 1) return call.response(kFail, {});
        s.values[set->second] = p[0];
        return call.response(0, {});
    }
    switch (id) {
    case 0x0021:
    case 0x0023:
    case 0x0025:
    case 0x0041:
    case 0x0042: return call.response(0, {s.values[id]});
    case 0x0060:
        if (p.size() != 3) return call.response(kFail, {});
        s.activation[p[0]] = le16(p, 1);
        return call.response(0, {});
    case 0x0061: {
        if (p.size() != 1) return call.response(kFail, {});
        const uint16_t v = s.activation[p[0]];
        return call.response(0, {static_cast<uint8_t>(p[0] + s.echoOffset), static_cast<uint8_t>(v & 0xFF),
                                 static_cast<uint8_t>(v >> 8)});
    }
    case 0x0062: return call.response(0, s.notificationMap);
    case 0x0063: return p.size() != 1 ? call.response(kFail, {}) : call.response(0, s.dis[p[0]]);
    case 0x0070: {
        if (p.size() != 1) return call.response(kFail, {});
        Bytes body{static_cast<uint8_t>(p[0] + s.echoOffset)};
        const Bytes& data = s.telemetry[p[0]];
        body.insert(body.end(), data.begin(), data.end());
        return call.response(0, body);
    }
    case 0x0080:
        if (p.size() != 4) return call.response(kFail, {});
        s.loopback = p;
        return call.response(0, {});
    case 0x0CC5: return call.response(0, s.leNames);
    case 0x0CC6: return call.response(0, s.edrNames);
    default: return {};
    }
}

std::shared_ptr<UcStore> addUcFeatures(EarbudPairSim& pair) {
    auto store = std::make_shared<UcStore>();
    for (Earbud side : {Earbud::Agent, Earbud::Partner})
        for (uint16_t id : kCommands)
            pair.onCommand(pair.node(side), id, [store, side](const NodeCall& c) { return store->handle(side, c); });
    return store;
}

}  // namespace sim
