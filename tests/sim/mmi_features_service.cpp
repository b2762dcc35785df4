/*
 * Answers the MMI commands of two earbuds from one scripted node per side. Registered handlers
 * pass a command to handle(), which locks the store and lets answerLocked() change the node and
 * build the frame, with the fault set for that command id worked in. An answer with a delay leaves
 * through a thread that queues it on the device later, while the direct call returns nothing. Both
 * nodes and the thread list share one mutex.
 */
#include "tests/sim/mmi_features_service.h"

#include "platform/time.h"

namespace sim {

namespace {
constexpr uint16_t kKeyEvent = 0x1101;
constexpr uint16_t kModuleQuery = 0x0901;
constexpr uint16_t kSealing = 0x0E13;
constexpr uint16_t kEdInfo = 0x0E15;
constexpr uint16_t kEdStatus = 0x0E17;
constexpr uint16_t kAncControl = 0x0E06;
constexpr uint16_t kNvReclaim = 0x0A03;
constexpr uint16_t kCapability = 0x0E30;
constexpr uint16_t kNvReload = 0x0A09;
constexpr uint8_t kFail = 0x01;
constexpr uint8_t kEdType = 0x03;

size_t index(Earbud side) { return side == Earbud::Agent ? 0 : 1; }

// The data of modules the node keeps in fields of its own; others come from its module map.
bool moduleData(const FeatureNode& n, uint16_t module, Bytes& data) {
    // Modules 5 and 7 are settled before the map is searched, so map entries under those numbers
    // are never read. Gains go out as two's complement, low byte first: -300 is 0xFED4 and is sent
    // as D4 FE.
    if (module == 5) {
        data = {n.ancFilter};
        pushLe16(data, static_cast<uint16_t>(n.ancGain));
        if (n.ancParamInStatus) data.push_back(n.ancParam);
        return true;
    }
    if (module == 7) {
        data.clear();
        pushLe16(data, static_cast<uint16_t>(n.passThruGain));
        return true;
    }
    const auto it = n.modules.find(module);
    if (it == n.modules.end()) return false;
    data = it->second;
    return true;
}

// 0x0E06: what the sub-command changes; false for one it does not know.
bool ancControl(FeatureNode& n, uint8_t sub, const Bytes& args) {
    switch (sub) {
    case 11: n.ancFilter = 0; return args.empty();
    case 10:
        if (args.size() != 2) return false;
        n.ancFilter = args[0];
        n.ancParam = args[1];
        return true;
    // The target is chosen by the filter active now: with filter 2 the value goes to ancGain, with
    // filter 0 or 5 to passThruGain. A sub-command 10 sent earlier therefore decides which gain
    // changes.
    case 15:
        if (args.size() != 2) return false;
        (n.ancFilter >= 1 && n.ancFilter <= 4 ? n.ancGain : n.passThruGain) = static_cast<int16_t>(le16(args, 0));
        return true;
    default: return false;
    }
}

// The answer of type with payload, the faults applied that every command shares.
Bytes framed(const NodeCall& c, const FeatureFault& f, uint8_t type, Bytes payload) {
    // The byte is cut before the frame is built, so the frame is made for the shorter payload.
    if (f.shortAnswer && !payload.empty()) payload.pop_back();
    // Makes a difference for sealing alone, as the other commands already answer with 0x5B.
    return c.reply(f.asResponse ? uint8_t{0x5B} : type, payload);
}
}  // namespace

FeatureStore::~FeatureStore() {
    // A std::thread destroyed while still joinable ends the program, so destruction waits out any
    // sealing delay still running.
    for (std::thread& t : later_)
        if (t.joinable()) t.join();
}

FeatureNode FeatureStore::node(Earbud side) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_[index(side)];
}

void FeatureStore::update(Earbud side, const std::function<void(FeatureNode&)>& change) {
    // change runs under the lock and must not call node(), update() or handle() on this store.
    std::lock_guard<std::mutex> lock(mutex_);
    change(nodes_[index(side)]);
}

// The caller holds mutex_. delayMs is written only for a sealing answer that is to come later;
// otherwise it keeps the caller's value.
Bytes FeatureStore::answerLocked(FeatureNode& n, const NodeCall& c, int64_t& delayMs) {
    const uint16_t id = c.command.cmdId();
    const Bytes p = c.command.payload();
    const FeatureFault f = n.faults[id];
    // Recorded ahead of the silent check, so an unanswered key event still shows in the log.
    // Reloads, reclaims and switches come after it and leave no trace when silent.
    if (id == kKeyEvent && p.size() >= 2) n.keyCodes.push_back(le16(p, 0));
    if (f.silent) return {};
    switch (id) {
    case kKeyEvent:
        return framed(c, f, 0x5B, {p.size() == 2 ? f.status : kFail});
    case kModuleQuery: {
        if (p.size() != 2) return framed(c, f, 0x5B, {0x00, 0x00, kFail});
        const uint16_t module = le16(p, 0);
        Bytes payload;
        // Only the echoed number is falsified; the data below still belongs to the module that was
        // asked for.
        pushLe16(payload, f.wrongEcho ? uint16_t(module == 5 ? 7 : 5) : module);
        Bytes data;
        const bool known = moduleData(n, module, data);
        payload.push_back(known ? f.status : kFail);
        payload.insert(payload.end(), data.begin(), data.end());
        return framed(c, f, 0x5B, payload);
    }
    case kAncControl: {
        if (p.size() < 2 || p[0] != 0x00) return framed(c, f, 0x5B, {kFail});
        const uint8_t sub = p[1];
        // The change is made even if the fault carries an error status: f.status alters the
        // answer, not what the node does.
        const bool done = ancControl(n, sub, Bytes(p.begin() + 2, p.end()));
        Bytes payload{done ? f.status : kFail, f.wrongEcho ? uint8_t(sub == 11 ? 10 : 11) : sub};
        // The gain bytes are repeated as received: arguments D4 FE give the payload status, 0F,
        // 00, D4, FE.
        if (sub == 15) {
            payload.push_back(0x00);
            payload.insert(payload.end(), p.begin() + 2, p.end());
        }
        return framed(c, f, 0x5B, payload);
    }
    case kNvReload:
        if (p.size() == 2) n.reloads.push_back(le16(p, 0));
        return framed(c, f, 0x5B, {p.size() == 2 ? f.status : kFail});
    case kNvReclaim:
        ++n.reclaims;
        return framed(c, f, 0x5B, {p.size() == 2 ? f.status : kFail});
    case kCapability: {
        // Compared as a whole, so a request of another length or with one differing byte fails and
        // gets no capability bytes.
        const bool valid = p == Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
        Bytes payload{valid ? f.status : kFail, 0x00};
        if (valid) payload.insert(payload.end(), n.capability.begin(), n.capability.end());
        return framed(c, f, 0x5B, payload);
    }
    case kSealing: {
        if (p.size() != 2) return {};
        Bytes payload{f.status, static_cast<uint8_t>(f.wrongEcho ? p[0] ^ 0x01 : p[0])};
        // Pads to 13 bytes so that the two results land at payload indexes 13 and 14, which are
        // bytes 19 and 20 of the 21-byte frame.
        payload.resize(13, 0x00);  // bytes 8-18 carry nothing the host reads
        payload.push_back(n.sealing[0]);
        payload.push_back(n.sealing[1]);
        if (!c.toPartner()) delayMs = n.sealingDelayMs;
        return framed(c, f, 0x5D, payload);
    }
    case kEdInfo:
    case kEdStatus: {
        const uint8_t type = f.wrongEcho ? uint8_t{0x02} : kEdType;
        // The length must fit the command: one byte for the information, two for the status. The
        // emptiness test comes first because p[0] is read next.
        const bool valid = !p.empty() && p[0] == kEdType && p.size() == (id == kEdInfo ? 1u : 2u);
        if (!valid) return framed(c, f, 0x5B, {kFail, type});
        Bytes payload{f.status, type};
        if (id == kEdInfo) {
            payload.insert(payload.end(), n.edInfo.begin(), n.edInfo.end());
        } else {
            // Other values, such as 2 for a query, leave the state alone, and the answer reports
            // the state after any switch.
            if (p[1] == 0 || p[1] == 1) n.edState = p[1];
            payload.push_back(n.edState);
        }
        return framed(c, f, 0x5B, payload);
    }
    default:
        return {};
    }
}

Bytes FeatureStore::handle(Earbud side, const NodeCall& call, const std::weak_ptr<SimDevice>& device) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t delayMs = 0;
    Bytes answer = answerLocked(nodes_[index(side)], call, delayMs);
    if (delayMs <= 0 || answer.empty()) return answer;
    // Later, on the library's clock; the device may be gone by then.
    const uint8_t channel = call.command.channel;
    const std::chrono::nanoseconds wait = platform::realDuration(delayMs);
    // Everything is captured by value because the thread outlives this call and its NodeCall. It
    // touches no member of the store, so it needs no lock, and the weak pointer does not keep the
    // device alive.
    later_.emplace_back([device, channel, answer, wait] {
        std::this_thread::sleep_for(wait);
        if (auto d = device.lock()) d->queueAnswer(channel, answer);
    });
    return {};
}

std::shared_ptr<FeatureStore> addMmiFeatures(EarbudPairSim& pair, const std::shared_ptr<SimDevice>& device) {
    auto store = std::make_shared<FeatureStore>();
    const std::weak_ptr<SimDevice> weak = device;
    for (Earbud side : {Earbud::Agent, Earbud::Partner}) {
        // Each handler shares ownership of the store and remembers its side, so both earbuds use
        // one store but separate nodes.
        const NodeHandler handler = [store, side, weak](const NodeCall& c) { return store->handle(side, c, weak); };
        for (uint16_t id : {kKeyEvent, kModuleQuery, kSealing, kEdInfo, kEdStatus, kAncControl, kNvReclaim, kCapability,
                            kNvReload})
            pair.onCommand(pair.node(side), id, handler);
    }
    // Gives module 6 an answer from the start; without an entry its query would fail.
    store->update(Earbud::Agent, [](FeatureNode& n) { n.modules[6] = {0x02}; });
    store->update(Earbud::Partner, [](FeatureNode& n) { n.modules[6] = {0x02}; });
    return store;
}

}  // namespace sim
