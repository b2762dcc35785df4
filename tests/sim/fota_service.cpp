/*
 * Plays the firmware-update side of an earbud pair, with one flash store per earbud and a record
 * of the commands taken. Registered commands go to handle, which records the command, applies
 * silence, picks the flash, has answer or answerPair build the reply, notes the status, restarts
 * after a commit and adds the busy bit. mmiState is a separate path that shows a restart through
 * the count of low answers left by restart. Service state is shared under one mutex; answer,
 * answerPair and restart expect it to be held already.
 */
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
constexpr uint16_t kMmiState = 0x2C80;
constexpr uint16_t kPairTransaction = 0x1C10;
constexpr uint16_t kPairCommit = 0x1C11;
constexpr uint16_t kPairQueryState = 0x1C12;
constexpr uint16_t kPairWriteState = 0x1C13;
constexpr uint16_t kPairInquiry = 0x1C14;
constexpr uint16_t kPairErase = 0x0432;
constexpr uint16_t kPairCommands[] = {kPairTransaction, kPairCommit,   kPairQueryState,
                                      kPairWriteState,  kPairInquiry, kPairErase};
constexpr size_t kPageRecord = 1 + 4 + 256;
constexpr uint8_t kFail = 0x01;

size_t indexOf(Earbud side) { return side == Earbud::Agent ? 0 : 1; }

// 0xFF over the range, its blocks marked erased; kFail for a range outside the partition.
uint8_t eraseRange(SimFlash& f, uint32_t address, uint32_t length) {
    if (!f.inside(address, length)) return kFail;
    const size_t from = address - f.address;
    std::fill(f.bytes.begin() + static_cast<std::ptrdiff_t>(from),
              f.bytes.begin() + static_cast<std::ptrdiff_t>(from + length), 0xFF);
    // The start rounds down and the end rounds up to an exclusive bound: offset 0x1000 with length
    // 0x2000 gives 1 and 0x3FFF / 0x1000 = 3, so blocks 1 and 2 are marked.
    for (size_t b = from / kFlashBlock; b < (from + length + kFlashBlock - 1) / kFlashBlock; ++b) f.erased[b] = true;
    return 0;
}

// Commands whose payload names the earbud (byte 1): the agent answers them for that earbud.
bool namesEarbud(uint16_t id) { return id == kIntegrity || id == kDigest || id == kErasedStatus || id == kPing; }

}  // namespace

// Member defaults are set before the body runs, so reset gets 0x00080000 and 0x200000 and sizes
// the vectors for 2 MiB and 512 blocks.
SimFlash::SimFlash() { reset(address, length); }

void SimFlash::reset(uint32_t partitionAddress, uint32_t partitionLength) {
    address = partitionAddress;
    length = partitionLength;
    bytes.assign(length, 0xFF);
    erased.assign((length + kFlashBlock - 1) / kFlashBlock, true);
    pagesOverData = 0;
}

void SimFlash::eraseAll() {
    std::fill(bytes.begin(), bytes.end(), 0xFF);
    erased.assign(erased.size(), true);
    pagesOverData = 0;
}

void SimFlash::eraseBlock(size_t index) {
    // Both ends are clamped to the partition: a short last block is erased up to its end, and an
    // index past the end changes nothing.
    const size_t from = std::min(index * kFlashBlock, bytes.size());
    const size_t to = std::min(from + kFlashBlock, bytes.size());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to), 0xFF);
    if (index < erased.size()) erased[index] = true;
}

void SimFlash::load(const Bytes& image) {
    // An image longer than the partition is cut to fit. Unmarking rounds up, so an image of 5000
    // bytes clears the marks of blocks 0 and 1.
    const size_t n = std::min(image.size(), bytes.size());
    std::copy(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n), bytes.begin());
    for (size_t b = 0; b < (n + kFlashBlock - 1) / kFlashBlock; ++b) erased[b] = false;
}

Bytes SimFlash::read(size_t n) const {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

bool SimFlash::holds(const Bytes& image) const {
    // The size test comes first because std::equal reads as many flash bytes as the image has and
    // would run past a smaller partition. An empty image matches whatever the flash holds.
    return image.size() <= bytes.size() && std::equal(image.begin(), image.end(), bytes.begin());
}

bool SimFlash::inside(uint64_t start, uint64_t n) const {
    // The 64-bit sum cannot wrap for 32-bit inputs: start 0xFFFFFF00 with n 0x200 gives
    // 0x100000100 and is refused, where 32 bits would give 0x100.
    return start >= address && start + n <= uint64_t{address} + length;
}

// The callback runs with the mutex held, which is not recursive, so it must not call back into the
// service. It should move or resize the partition through reset, which keeps bytes and erased in
// step with length.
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
    // Stores how many commands are still answered: n = 3 stores 2, so two get answers and the
    // third does not. An n of 1 or less silences the id at once.
    mSilentIn[cmdId] = std::max(n - 1, 0);
}

void FotaService::answerAll() {
    std::lock_guard<std::mutex> lock(mMutex);
    mSilentIn.clear();
}

void FotaService::setReboot(const RebootPlan& plan) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReboot = plan;
}

void FotaService::setBusy(bool on) {
    std::lock_guard<std::mutex> lock(mMutex);
    mBusy = on;
}

void FotaService::setRecording(bool on) {
    std::lock_guard<std::mutex> lock(mMutex);
    mRecording = on;
}

Bytes FotaService::mmiState(const NodeCall& call) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (call.node.shortMmiAnswer) return call.reply(0x5B, {});
    uint8_t state = call.node.mmiState;
    // With lowMmiChecks at 3, the next three answers built here give 2, then the node's own state
    // returns. A short answer has already left above and uses up none of them.
    if (mLowMmiLeft > 0) {
        --mLowMmiLeft;
        state = 2;
    }
    return call.response(state, {});
}

// Runs inside handle with the mutex held, so it must not lock again. Both flashes get the new
// state word whichever earbud took the commit. The bus step is skipped when no device was given or
// it no longer exists.
void FotaService::restart(const NodeCall& call) {
    if (!mReboot.restart) return;
    for (SimFlash& f : mFlash) f.state = mReboot.stateAfter;
    if (!mReboot.versionAfter.empty())
        for (SimNode* node : {&call.pair.agent, &call.pair.partner}) node->fwVersion = mReboot.versionAfter;
    mLowMmiLeft = mReboot.lowMmiChecks;
    if (mReboot.goneForListings > 0)
        if (auto device = mDevice.lock()) device->rebootAfterAnswers(mReboot.goneForListings);
}

Bytes FotaService::handle(const NodeCall& call, Earbud side) {
    std::lock_guard<std::mutex> lock(mMutex);
    const uint16_t id = call.command.cmdId();
    const Bytes payload = call.command.payload();
    if (mRecording) mCalls.push_back(FotaCall{side, id, payload, 0xFF});
    const auto silent = mSilentIn.find(id);
    if (silent != mSilentIn.end()) {
        // Leaves before the command takes effect: a silenced program or state write changes no
        // flash, and a silenced commit does not restart. Its record keeps the 0xFF set above.
        if (silent->second == 0) return {};
        --silent->second;
    }
    Earbud target = side;
    // Only the agent redirects: a digest request to it with 1 in byte 1 hashes the partner's
    // flash. A command handled for the partner uses the partner's flash whatever that byte says.
    if (side == Earbud::Agent && namesEarbud(id) && payload.size() >= 2 && payload[1] == 1) target = Earbud::Partner;
    uint8_t status = 0;
    const bool pairCommand = std::find(std::begin(kPairCommands), std::end(kPairCommands), id) != std::end(kPairCommands);
    Bytes reply = pairCommand ? answerPair(call, status) : answer(call, mFlash[indexOf(target)], status);
    // The entry pushed above is still the last one because the lock has been held since. The
    // status is noted before the busy bit, so the record shows 1 where the frame carries 0x81.
    if (mRecording) mCalls.back().status = reply.empty() ? 0xFF : status;
    if (!reply.empty() && (id == kCommit || id == kPairCommit) && status == 0) restart(call);
    if (mBusy && reply.size() > 6) reply[6] = static_cast<uint8_t>(reply[6] | 0x80);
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
        // An empty reference is ruled out because holds is true for an empty image, and the check
        // would pass with no image set.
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
        // Length comes before address here, the reverse of the digest and erased-status requests
        // below; the answer echoes them in the request's order.
        const uint32_t length = le32(p, 1);
        const uint32_t address = le32(p, 5);
        status = eraseRange(f, address, length);
        Bytes body{status, p[0]};
        pushLe32(body, length);
        pushLe32(body, address);
        return call.reply(0x5D, body);
    }
    case kProgram: {
        if (p.size() < 2) return {};
        const size_t pages = p[1];
        // A wrong size skips the loop, so no record is read past the payload; the answer then has
        // status 1, the page count and no addresses.
        if (p.size() != 2 + pages * kPageRecord) status = kFail;
        Bytes addresses;
        for (size_t i = 0; i < pages && status == 0; ++i) {
            const size_t at = 2 + i * kPageRecord;
            const uint32_t address = le32(p, at + 1);
            const uint8_t* data = p.data() + at + 5;
            // The CRC covers the 256 data bytes, not the address. The first bad page ends the
            // loop; pages before it stay programmed, and theirs are the addresses answered.
            if (pageCrc8(data, 256) != p[at] || !f.inside(address, 256)) {
                status = kFail;
                break;
            }
            const size_t from = address - f.address;
            const auto page = f.bytes.begin() + static_cast<std::ptrdiff_t>(from);
            // Tested before the write, since the AND below changes the page. Programming can only
            // clear bits: 0x3C over 0xF0 leaves 0x30, so the image no longer matches.
            if (std::any_of(page, page + 256, [](uint8_t b) { return b != 0xFF; })) ++f.pagesOverData;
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
        // Must precede the offset below, or the hash and the block lookup could read outside the
        // vectors. The failing answer still echoes address and length, without digest or bitmap.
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
            // Counts whole blocks. Ten of them need two bytes: block 0 is 0x80 in the first byte
            // and block 9 is 0x40 in the second. The byte count goes ahead of the bitmap.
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

Bytes FotaService::answerPair(const NodeCall& call, uint8_t& status) {
    const Bytes p = call.command.payload();
    SimFlash& agent = mFlash[0];
    SimFlash& partner = mFlash[1];
    switch (call.command.cmdId()) {
    case kPairTransaction: return call.reply(0x5D, {0x00});
    case kPairCommit: return call.response(0, {});
    case kPairQueryState:
        return call.reply(0x5D, {0x00, static_cast<uint8_t>(agent.state), static_cast<uint8_t>(agent.state >> 8),
                                 static_cast<uint8_t>(partner.state), static_cast<uint8_t>(partner.state >> 8)});
    case kPairWriteState:
        if (p.size() < 4) return {};
        // The agent's word comes first, each low byte first: 01 01 00 02 gives the agent 0x0101
        // and the partner 0x0200.
        agent.state = static_cast<uint16_t>(p[0] | p[1] << 8);
        partner.state = static_cast<uint16_t>(p[2] | p[3] << 8);
        return call.reply(0x5D, {0x00});
    case kPairInquiry: {
        Bytes body{0x00, agent.partitionId, agent.storageType};
        pushLe32(body, agent.address);
        pushLe32(body, agent.length);
        body.push_back(partner.storageType);
        pushLe32(body, partner.address);
        pushLe32(body, partner.length);
        return call.reply(0x5D, body);
    }
    case kPairErase: {
        if (p.size() < 18) return {};
        Bytes body{0x00};
        for (int side = 0; side < 2; ++side) {
            SimFlash& f = side == 0 ? agent : partner;
            const size_t at = side == 0 ? 0 : 9;
            const uint32_t length = le32(p, at + 1);
            const uint32_t address = le32(p, at + 5);
            // A failure on one side neither stops nor undoes the other; the one status byte,
            // filled in after the loop, is then 1 for both.
            if (length != 0 && eraseRange(f, address, length) != 0) status = kFail;
            body.push_back(p[at]);
            pushLe32(body, length);
            pushLe32(body, address);
        }
        body[0] = status;
        return call.reply(0x5D, body);
    }
    default: return {};
    }
}

std::shared_ptr<FotaService> addFotaService(EarbudPairSim& pair, std::shared_ptr<SimDevice> device) {
    auto service = std::make_shared<FotaService>();
    // Held weakly, so the handlers, which own the service, do not keep the device alive through
    // it.
    service->mDevice = device;
    for (Earbud side : {Earbud::Agent, Earbud::Partner})
        for (uint16_t id : kCommands)
            pair.onCommand(pair.node(side), id, [service, side](const NodeCall& c) { return service->handle(c, side); });
    for (uint16_t id : kPairCommands)
        pair.onCommand(pair.agent, id, [service](const NodeCall& c) { return service->handle(c, Earbud::Agent); });
    pair.onCommand(pair.agent, kMmiState, [service](const NodeCall& c) { return service->mmiState(c); });
    return service;
}

Bytes stopRequest(uint8_t b0, uint8_t b1, uint8_t reason) { return frame::command(kCancel, {b0, b1, reason}); }

Bytes rhoNotice(uint16_t module, uint8_t result, uint8_t agentChannel) {
    return frame::command(0x0900, {static_cast<uint8_t>(module), static_cast<uint8_t>(module >> 8), result,
                                   agentChannel});
}

Bytes mmiNotice(uint8_t state) { return frame::vove(0x05, 0x5C, kMmiState, {state}); }

}  // namespace sim
