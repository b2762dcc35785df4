/*
 * Answers module setting commands for a simulated pair of earbuds from one store that both sides
 * share. A command reaches the handler registered on its node, which passes side, id and payload
 * to handle() and turns the returned status and body into a response. Tests reach the same state
 * directly through the store, and notifyMmiSettingChange() changes it from the device's side and
 * queues a frame nobody asked for. The store's methods take its mutex, so a test thread and the
 * command path can use it together.
 */
#include "tests/sim/module_settings_service.h"

namespace sim {

namespace {
constexpr uint16_t kGet = 0x2C83;
constexpr uint16_t kSet = 0x2C82;
constexpr uint8_t kFail = 0x01;

size_t index(Earbud side) { return side == Earbud::Agent ? 0 : 1; }

// Bytes of a set payload after the module number, by module.
size_t setValueLength(uint16_t module) {
    switch (module) {
    case 1: return 4;  // enable word, time
    case 6: return 2;  // level
    default: return 1;
    }
}
}  // namespace

// Both earbuds start with the same values. A module without an entry here is answered with kFail
// until set() creates it.
MmiSettingStore::MmiSettingStore() {
    for (auto& v : values_) {
        v[0] = {0x01};                    // touch on
        // Little-endian words: 0x0001 enables it, and 2C 01 is 0x012C = 300.
        v[1] = {0x01, 0x00, 0x2C, 0x01};  // auto power-off after 300 s
        v[2] = {0x01};                    // auto play/pause on
        v[6] = {0x0A, 0x00};              // sidetone level 10
        v[7] = {0x00};                    // sidetone off
        v[8] = {0x00};                    // advanced passthrough off
        v[9] = {0x00};                    // first voice-prompt language
        v[11] = {0x32};                   // game/chat mix 50
        v[12] = {0x0A};                   // game microphone volume
        v[18] = {0x00};                   // dongle mode
    }
}

Bytes MmiSettingStore::get(Earbud side, uint16_t module) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_[index(side)].find(module);
    return it == values_[index(side)].end() ? Bytes{} : it->second;
}

// Stores the data without checking its length and creates the module if needed. It does not raise
// setCount(), which counts successful set commands in handle().
void MmiSettingStore::set(Earbud side, uint16_t module, const Bytes& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[index(side)][module] = data;
}

bool MmiSettingStore::has(Earbud side, uint16_t module) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_[index(side)].count(module) != 0;
}

int MmiSettingStore::setCount(Earbud side) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sets_[index(side)];
}

void MmiSettingStore::refuse(Earbud side, uint16_t module, uint8_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status == 0)
        refusals_[index(side)].erase(module);
    else
        refusals_[index(side)][module] = status;
}

void MmiSettingStore::nameOtherModule(Earbud side, uint16_t module, uint16_t named) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (named == module)
        renamed_[index(side)].erase(module);
    else
        renamed_[index(side)][module] = named;
}

// Status and renaming are looked up per side. The mutex is not recursive, so the maps are used
// directly here; calling get() or set() would deadlock.
MmiSettingStore::Answer MmiSettingStore::handle(Earbud side, uint16_t cmdId, const Bytes& payload) {
    if (payload.size() < 2) return {kFail, {}};
    const uint16_t module = le16(payload, 0);
    Bytes body;
    std::lock_guard<std::mutex> lock(mutex_);
    // Renaming changes just the number in the answer; refusal and value are still looked up under
    // the number asked for.
    const auto renamed = renamed_[index(side)].find(module);
    pushLe16(body, renamed == renamed_[index(side)].end() ? module : renamed->second);
    const auto refused = refusals_[index(side)].find(module);
    // Checked before the value lookup, so a module the store lacks can be refused with a chosen
    // status too.
    if (refused != refusals_[index(side)].end()) return {refused->second, body};
    auto& values = values_[index(side)];
    auto it = values.find(module);
    if (it == values.end()) return {kFail, body};
    if (cmdId == kGet) {
        // A copy, so the trim leaves the store alone: 00 00 2C 01 is answered as 00 00 and the
        // stored time survives.
        Bytes data = it->second;
        // A disabled auto power-off answers the enable word alone.
        if (module == 1 && data.size() >= 2 && le16(data, 0) == 0) data.resize(2);
        body.insert(body.end(), data.begin(), data.end());
        return {0x00, body};
    }
    // Any id other than kGet is handled as a set. Module 6 needs 2 + 2 payload bytes; a shorter
    // payload changes nothing, and bytes past the value are ignored.
    const size_t n = setValueLength(module);
    if (payload.size() < 2 + n) return {kFail, body};
    it->second.assign(payload.begin() + 2, payload.begin() + 2 + static_cast<std::ptrdiff_t>(n));
    ++sets_[index(side)];
    return {0x00, body};
}

std::shared_ptr<MmiSettingStore> addModuleSettings(EarbudPairSim& pair) {
    auto store = std::make_shared<MmiSettingStore>();
    for (Earbud side : {Earbud::Agent, Earbud::Partner}) {
        // The handler holds the shared pointer, so the store outlives the caller's copy. One
        // handler serves both ids because handle() tells them apart.
        const NodeHandler handler = [store, side](const NodeCall& c) {
            const MmiSettingStore::Answer a = store->handle(side, c.command.cmdId(), c.command.payload());
            return c.response(a.status, a.body);
        };
        pair.onCommand(pair.node(side), kGet, handler);
        pair.onCommand(pair.node(side), kSet, handler);
    }
    return store;
}

// The frame does not carry the side, which just selects the store entry to change. Module 6 with
// -3 gives payload 06 00 FD FF.
void notifyMmiSettingChange(SimDevice& dev, MmiSettingStore& store, uint8_t channel, Earbud side,
                            uint16_t module, int32_t value) {
    Bytes payload;
    pushLe16(payload, module);
    Bytes data;
    if (module == 6) {
        pushLe16(data, static_cast<uint16_t>(value));
    } else {
        data.push_back(static_cast<uint8_t>(value));
    }
    // The store changes before the frame is queued, so a get prompted by the frame finds the new
    // value.
    if (module != 1) store.set(side, module, data);
    payload.insert(payload.end(), data.begin(), data.end());
    dev.queueFrame(channel, frame::vove(0x05, 0x5C, kSet, payload));
}

}  // namespace sim
