/*
 * Keeps key remaps for the simulated chip and answers the commands that write, read and delete
 * them. addKeyRemaps creates the store and registers handlers that each hold a shared pointer to
 * it, so it lives on with them even if the caller drops the returned pointer. Tests and handlers
 * use the same locked methods, so either side sees what the other stored.
 */
#include "tests/sim/kbm_key_remap_service.h"

namespace sim {

void KeyRemapStore::setKey(KeyKind kind, uint8_t keyId, const Bytes& typeAndData) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The kind is the array index, so a further KeyKind needs a larger keys_. Key 5 of the mouse
    // and key 5 of the keyboard are separate entries.
    keys_[static_cast<int>(kind)][keyId] = typeAndData;
}

Bytes KeyRemapStore::key(KeyKind kind, uint8_t keyId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto& keys = keys_[static_cast<int>(kind)];
    const auto it = keys.find(keyId);
    // An empty result means either a key never set or one stored with no bytes after its id.
    return it == keys.end() ? Bytes() : it->second;
}

void KeyRemapStore::setKeyCount(uint8_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    keyCount_ = count;
}

uint8_t KeyRemapStore::keyCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keyCount_;
}

void KeyRemapStore::setRemapId(const Bytes& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    remapId_ = data;
}

Bytes KeyRemapStore::remapId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return remapId_;
}

void KeyRemapStore::deleted(const Bytes& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    deleted_.push_back(name);
}

std::vector<Bytes> KeyRemapStore::deletedNames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deleted_;
}

std::shared_ptr<KeyRemapStore> addKeyRemaps(KbmChipSim& chip) {
    auto store = std::make_shared<KeyRemapStore>();
    struct Ids {
        KeyKind kind;
        uint16_t write;
        uint16_t read;
    };
    // Mouse and keyboard differ only in their ids and kind, so one pair of handlers serves both,
    // each with its own copy of ids.
    for (const Ids ids : {Ids{KeyKind::Mouse, 0x30C2, 0x30C3}, Ids{KeyKind::Keyboard, 0x30E2, 0x30E3}}) {
        chip.handle(ids.write, [store, ids](const NodeCall& c) {
            const Bytes p = c.command.payload();
            ChipAnswer a;
            if (p.empty()) {
                a.status = 1;
                return a;
            }
            // Payload 05 06 E9 00 00 00 stores 06 E9 00 00 00 under key 5. A lone key id stores an
            // empty value.
            store->setKey(ids.kind, p[0], Bytes(p.begin() + 1, p.end()));
            return a;
        });
        chip.handle(ids.read, [store, ids](const NodeCall& c) {
            const Bytes p = c.command.payload();
            ChipAnswer a;
            if (p.empty()) {
                a.status = 1;
                return a;
            }
            a.data = {p[0]};
            const Bytes stored = store->key(ids.kind, p[0]);
            a.data.insert(a.data.end(), stored.begin(), stored.end());
            return a;
        });
    }
    chip.handle(0x30C1, [store](const NodeCall&) {
        ChipAnswer a;
        // The count is what setKeyCount last set, 0 at first; storing remaps does not change it.
        a.data = {store->keyCount()};
        return a;
    });
    chip.handle(0x30E4, [store](const NodeCall&) {
        ChipAnswer a;
        a.data = store->remapId();
        return a;
    });
    chip.handle(0x30D1, [store](const NodeCall& c) {
        // Only the name is recorded, even an empty one; stored remaps are not touched.
        store->deleted(c.command.payload());
        return ChipAnswer{};
    });
    return store;
}

}  // namespace sim
