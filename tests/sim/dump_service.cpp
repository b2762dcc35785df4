#include "tests/sim/dump_service.h"

namespace sim {

namespace {

constexpr uint16_t kRegion = 0x1E04;
constexpr uint16_t kAddress = 0x1E05;
constexpr uint16_t kReadPage = 0x0403;
constexpr uint16_t kTrigger = 0x1E07;
constexpr uint8_t kFail = 0x01;

}  // namespace

void DumpStore::update(const std::function<void(DumpState&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(state_);
}

uint8_t DumpStore::flashByte(uint32_t address) {
    return static_cast<uint8_t>((address * 37u) ^ (address >> 8) ^ 0x5Au);
}

Bytes DumpStore::flash(uint32_t address, size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = flashByte(address + static_cast<uint32_t>(i));
    return b;
}

std::vector<uint32_t> DumpStore::pageReads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pageReads_;
}

Bytes DumpStore::handle(const NodeCall& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint16_t id = call.command.cmdId();
    const Bytes p = call.command.payload();
    Bytes body;
    switch (id) {
    case kRegion: {
        if (p.size() != 1) return call.response(kFail, {});
        const auto it = state_.ranges.find(p[0]);
        const DumpRange range = it == state_.ranges.end() ? DumpRange{0, 0} : it->second;
        body.push_back(0x00);
        pushLe32(body, range.lowest);
        pushLe32(body, range.highest);
        break;
    }
    case kAddress: {
        if (p.size() != 5) return call.response(kFail, {});
        const auto it = state_.regions.find({p[0], le32(p, 1)});
        const DumpRegion region = it == state_.regions.end() ? DumpRegion{0, 0} : it->second;
        body.push_back(0x00);
        pushLe32(body, region.length);
        pushLe32(body, region.start);
        break;
    }
    case kReadPage: {
        if (p.size() != 6) return call.response(kFail, {});
        const uint32_t address = le32(p, 2);
        if (state_.silentPages.count(address)) return {};
        pageReads_.push_back(address);
        body = {0x00, 0x00, 0x00};
        pushLe32(body, static_cast<uint32_t>(address + state_.echoedAddressOffset));
        const Bytes page = flash(address, 256);
        body.insert(body.end(), page.begin(), page.end());
        break;
    }
    case kTrigger: {
        Bytes answers;
        for (uint8_t type : state_.triggerTypes) {
            const Bytes answer = call.reply(type, {0x00});
            answers.insert(answers.end(), answer.begin(), answer.end());
        }
        return answers;
    }
    default: return {};
    }
    const auto cut = state_.shortBy.find(id);
    if (cut != state_.shortBy.end()) body.resize(body.size() > cut->second ? body.size() - cut->second : 0);
    return call.response(0, body);
}

std::shared_ptr<DumpStore> addDumps(EarbudPairSim& pair) {
    auto store = std::make_shared<DumpStore>();
    for (uint16_t id : {kRegion, kAddress, kReadPage, kTrigger})
        pair.onCommand(pair.agent, id, [store](const NodeCall& c) { return store->handle(c); });
    return store;
}

}  // namespace sim
