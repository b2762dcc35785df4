#include "tests/sim/fota_service.h"

#include <algorithm>

#include "tests/sim/sim_digest.h"

namespace sim {

namespace {

constexpr uint16_t kInquiry = 0x1C00;
constexpr uint16_t kIntegrity = 0x1C01;
constexpr uint16_t kCommit = 0x1C02;
constexpr uint16_t kCancel = 0x1C03;
constexpr uint16_t kQueryState = 0x1C04;
constexpr uint16_t kWriteState = 0x1C06;
constexpr uint16_t kStart = 0x1C08;
constexpr uint16_t kTransaction = 0x1C0A;
constexpr uint16_t kPing = 0x1C1B;
constexpr uint16_t kErase = 0x0404;
constexpr uint16_t kProgram = 0x0402;
constexpr uint16_t kDigest = 0x0431;
constexpr uint16_t kErasedStatus = 0x0433;
constexpr uint16_t kCommands[] = {kInquiry, kIntegrity,   kCommit, kCancel, kQueryState, kWriteState, kStart,
                                  kTransaction, kPing, kErase, kProgram, kDigest, kErasedStatus};
constexpr size_t kPageRecord = 1 + 4 + 256;
constexpr uint8_t kFail = 0x01;

uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

void pushLe32(Bytes& b, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

size_t indexOf(Earbud side) { return side == Earbud::Agent ? 0 : 1; }

// Commands whose payload names the earbud (byte 1): the agent answers them for that earbud.
bool namesEarbud(uint16_t id) { return id == kIntegrity || id == kDigest || id == kErasedStatus || id == kPing; }

}  // namespace

SimFlash::SimFlash() { reset(address, length); }

void SimFlash::reset(uint32_t partitionAddress, uint32_t partitionLength) {
    address = partitionAddress;
    length = partitionLength;
    bytes.assign(length, 0xFF);
    erased.assign((length + kFlashBlock - 1) / kFlashBlock, true);
}

void SimFlash::eraseAll() {
    std::fill(bytes.begin(), bytes.end(), 0xFF);
    erased.assign(erased.size(), true);
}

void SimFlash::load(const Bytes& image) {
    const size_t n = std::min(image.size(), bytes.size());
    std::copy(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n), bytes.begin());
    for (size_t b = 0; b < (n + kFlashBlock - 1) / kFlashBlock; ++b) erased[b] = false;
}

Bytes SimFlash::read(size_t n) const {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

bool SimFlash::holds(const Bytes& image) const {
    return image.size() <= bytes.size() && std::equal(image.begin(), image.end(), bytes.begin());
}

bool SimFlash::inside(uint64_t start, uint64_t n) const {
    return start >= address && start + n <= uint64_t{address} + length;
}

void FotaService::update(Earbud side, const std::function<void(SimFlash&)>& change) {
    std::lock_guard<std::mutex> lock(mMutex);
    change(mFlash[indexOf(side)]);
}

SimFlash FotaService::flash(Earbud side) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFlash[indexOf(side)];
}

std::vector<FotaCall> FotaService::calls() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

size_t FotaService::count(uint16_t cmdId) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<size_t>(
        std::count_if(mCalls.begin(), mCalls.end(), [cmdId](const FotaCall& c) { return c.cmdId == cmdId; }));
}

void FotaService::clearCalls() {
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.clear();
}

void FotaService::silenceFrom(uint16_t cmdId, int n) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSilentIn[cmdId] = std::max(n - 1, 0);
}

void FotaService::answerAll() {
    std::lock_guard<std::mutex> lock(mMutex);
    mSilentIn.clear();
}

Bytes FotaService::handle(const NodeCall& call, Earbud side) {
    std::lock_guard<std::mutex> lock(mMutex);
    const uint16_t id = call.command.cmdId();
    const Bytes payload = call.command.payload();
    mCalls.push_back(FotaCall{side, id, payload, 0xFF});
    const auto silent = mSilentIn.find(id);
    if (silent != mSilentIn.end()) {
        if (silent->second == 0) return {};
        --silent->second;
    }
    Earbud target = side;
    if (side == Earbud::Agent && namesEarbud(id) && payload.size() >= 2 && payload[1] == 1) target = Earbud::Partner;
    uint8_t status = 0;
    Bytes reply = answer(call, mFlash[indexOf(target)], status);
    mCalls.back().status = reply.empty() ? 0xFF : status;
    return reply;
}

Bytes FotaService::answer(const NodeCall& call, SimFlash& f, uint8_t& status) {
    const Bytes p = call.command.payload();
    switch (call.command.cmdId()) {
    case kInquiry: {
        Bytes body{f.partitionId, f.storageType};
        pushLe32(body, f.address);
        pushLe32(body, f.length);
        return call.response(0, body);
    }
    case kIntegrity: {
        if (p.size() < 3) return {};
        status = !f.reference.empty() && f.holds(f.reference) ? 0 : kFail;
        return call.reply(0x5D, {status, 0x01, p[1], p[2]});
    }
    case kCommit:
    case kCancel:
    case kTransaction: return call.response(0, {});
    case kQueryState: return call.response(0, {static_cast<uint8_t>(f.state), static_cast<uint8_t>(f.state >> 8)});
    case kWriteState:
        if (p.size() < 2) return {};
        f.state = static_cast<uint16_t>(p[0] | p[1] << 8);
        return call.response(0, {});
    case kStart:
    case kPing: return call.reply(0x5D, {0x00});
    case kErase: {
        if (p.size() < 9) return {};
        const uint32_t length = le32(p, 1);
        const uint32_t address = le32(p, 5);
        if (f.inside(address, length)) {
            const size_t from = address - f.address;
            std::fill(f.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      f.bytes.begin() + static_cast<std::ptrdiff_t>(from + length), 0xFF);
            for (size_t b = from / kFlashBlock; b < (from + length + kFlashBlock - 1) / kFlashBlock; ++b)
                f.erased[b] = true;
        } else {
            status = kFail;
        }
        Bytes body{status, p[0]};
        pushLe32(body, length);
        pushLe32(body, address);
        return call.reply(0x5D, body);
    }
    case kProgram: {
        if (p.size() < 2) return {};
        const size_t pages = p[1];
        if (p.size() != 2 + pages * kPageRecord) status = kFail;
        Bytes addresses;
        for (size_t i = 0; i < pages && status == 0; ++i) {
            const size_t at = 2 + i * kPageRecord;
            const uint32_t address = le32(p, at + 1);
            const uint8_t* data = p.data() + at + 5;
            if (pageCrc8(data, 256) != p[at] || !f.inside(address, 256)) {
                status = kFail;
                break;
            }
            const size_t from = address - f.address;
            for (size_t k = 0; k < 256; ++k) f.bytes[from + k] &= data[k];
            f.erased[from / kFlashBlock] = false;
            pushLe32(addresses, address);
        }
        Bytes body{p[0], static_cast<uint8_t>(pages)};
        body.insert(body.end(), addresses.begin(), addresses.end());
        return call.response(status, body);
    }
    case kDigest:
    case kErasedStatus: {
        if (p.size() < 10) return {};
        const uint32_t address = le32(p, 2);
        const uint32_t length = le32(p, 6);
        Bytes body{0x00, p[0], p[1]};
        pushLe32(body, address);
        pushLe32(body, length);
        if (!f.inside(address, length)) {
            status = kFail;
            body[0] = kFail;
            return call.reply(0x5D, body);
        }
        const size_t from = address - f.address;
        if (call.command.cmdId() == kDigest) {
            const auto digest = sha256(f.bytes.data() + from, length);
            body.insert(body.end(), digest.begin(), digest.end());
        } else {
            const size_t blocks = length / kFlashBlock;
            Bytes bits((blocks + 7) / 8, 0x00);
            for (size_t b = 0; b < blocks; ++b)
                if (f.erased[from / kFlashBlock + b]) bits[b / 8] = static_cast<uint8_t>(bits[b / 8] | (0x80 >> (b % 8)));
            pushLe16(body, static_cast<uint16_t>(bits.size()));
            body.insert(body.end(), bits.begin(), bits.end());
        }
        return call.reply(0x5D, body);
    }
    default: return {};
    }
}

std::shared_ptr<FotaService> addFotaService(EarbudPairSim& pair) {
    auto service = std::make_shared<FotaService>();
    for (Earbud side : {Earbud::Agent, Earbud::Partner})
        for (uint16_t id : kCommands)
            pair.onCommand(pair.node(side), id, [service, side](const NodeCall& c) { return service->handle(c, side); });
    return service;
}

}  // namespace sim
