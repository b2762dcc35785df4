/*
 * Plays the receiving end of an RGB store transfer: a query hands out an id, blocks build up a
 * byte image per id, and a close compares that image with the length and sum the sender claims.
 * The handlers share one State behind a mutex, which tests script and read from outside. No order
 * of calls is enforced; a close judges whatever has arrived for its id by then.
 */
#include "tests/sim/kbm_rgb_store_service.h"

#include <algorithm>

#include "tests/sim/sim_digest.h"

namespace sim {

namespace {

constexpr uint16_t kIdQuery = 0x30B0;
constexpr uint16_t kBlockWrite = 0x30B1;
constexpr uint16_t kClose = 0x30B2;
constexpr size_t kBlock = 256;
constexpr size_t kBlockHead = 4 + 2 + 1;  // offset, store id, CRC-8
constexpr size_t kCloseSize = 4 + 2 + 2 + 4 + 1;
constexpr uint8_t kBadCrc = 1;
constexpr uint8_t kMismatch = 3;

// The chip's sum: the little-endian words of the data, all but the last.
uint32_t wordSum(const Bytes& data, size_t length) {
    uint32_t sum = 0;
    for (size_t at = 0; at + 4 < length; at += 4) sum += le32(data, at);
    return sum;
}

}  // namespace

void RgbStore::change(const std::function<void(State&)>& fn) {
    // Held while fn runs, so fn must not call back into this store: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    fn(state_);
}

RgbStore::State RgbStore::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

Bytes RgbStore::stored(uint16_t storeId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = state_.stores.find(storeId);
    return it == state_.stores.end() ? Bytes() : it->second;
}

ChipAnswer RgbStore::onIdQuery() {
    std::function<void(int)> hook;
    int n = 0;
    uint16_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        n = ++state_.queries;
        hook = state_.beforeIdAnswer;
        const std::vector<uint16_t>& ids = state_.storeIds;
        // With ids {7, 9} the answers run 7, 9, 9. The id is fixed before the hook runs, so a hook
        // that changes storeIds affects the next query, not this one.
        id = ids.empty() ? 0 : ids[std::min<size_t>(static_cast<size_t>(n - 1), ids.size() - 1)];
    }
    // The lock is released by now, so the hook may itself call change() or state().
    if (hook) hook(n);
    ChipAnswer a;
    pushLe16(a.data, id);
    return a;
}

ChipAnswer RgbStore::onBlock(const Bytes& p) {
    ChipAnswer a;
    if (p.size() != kBlockHead + kBlock) {
        a.status = kBadCrc;
        return a;
    }
    const uint32_t offset = le32(p, 0);
    const uint16_t id = le16(p, 4);
    uint32_t echo = offset;
    bool withOffset = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pageCrc8(p.data() + kBlockHead, kBlock) != p[6]) {
            a.status = kBadCrc;
        } else {
            state_.writes.emplace_back(id, offset);
            Bytes& store = state_.stores[id];
            // Blocks may come in any order: offset 512 first gives a 768-byte store whose first
            // 512 bytes read 0xFF until they are written.
            if (store.size() < offset + kBlock) store.resize(offset + kBlock, 0xFF);
            std::copy(p.begin() + kBlockHead, p.end(), store.begin() + offset);
        }
        // The echo knobs apply to a block with a bad CRC as well, since that answer also carries
        // the offset.
        if (state_.wrongEcho.count(offset)) echo = offset + kBlock;
        if (state_.shortEcho.count(offset)) withOffset = false;
    }
    if (withOffset) pushLe32(a.data, echo);
    return a;
}

ChipAnswer RgbStore::onClose(const Bytes& p) {
    ChipAnswer a;
    if (p.size() != kCloseSize) {
        a.status = kMismatch;
        return a;
    }
    Close c{le32(p, 0), le16(p, 4), le16(p, 6), le32(p, 8), p[12], false};
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = state_.stores.find(c.storeId);
    const Bytes none;
    const Bytes& store = it == state_.stores.end() ? none : it->second;
    // The blocks cover the length exactly: none missing, none past it.
    const size_t blocks = (c.length + kBlock - 1) / kBlock;
    // The size test must precede wordSum, which reads up to length without a bounds check of its
    // own. A length of 300 needs 2 blocks, so exactly 512 stored bytes.
    c.matched = c.start == 0 && c.length % 4 == 0 && store.size() == blocks * kBlock &&
                wordSum(store, c.length) == c.checksum;
    state_.closes.push_back(c);
    if (!c.matched) a.status = kMismatch;
    return a;
}

std::shared_ptr<RgbStore> addRgbStore(KbmChipSim& chip) {
    auto store = std::make_shared<RgbStore>();
    chip.handle(kIdQuery, [store](const NodeCall&) { return store->onIdQuery(); });
    chip.handle(kBlockWrite, [store](const NodeCall& c) { return store->onBlock(c.command.payload()); });
    chip.handle(kClose, [store](const NodeCall& c) { return store->onClose(c.command.payload()); });
    return store;
}

}  // namespace sim
