/*
 * Plays the device end of a report-based link: written reports become frames, frames go to
 * handlers, and the queued answers are cut into input reports when the host polls. writeReport()
 * feeds reassembleLocked() and dispatch(); handlers usually reply through answer(), which ends in
 * queueLocked(), and getInputReport() drains that queue. Delays are counted in polls, pacing in
 * real time, and both are fixed when an answer is queued. A generation number ties open handles to
 * one plugged-in period, so replug() leaves earlier handles dead. The mutex is recursive because
 * public methods call each other while holding it.
 */
#include "tests/sim/sim_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

// The caller makes sure that at + 1 is inside b; the index is not checked.
uint16_t le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not run
// into the sign bit of int.
uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

void pushLe32(Bytes& b, uint32_t w) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

void pushLe16(Bytes& b, uint16_t w) {
    b.push_back(static_cast<uint8_t>(w));
    b.push_back(static_cast<uint8_t>(w >> 8));
}

namespace frame {

// The length field counts the id and the payload but not the four bytes before them. A three-byte
// payload gives length 5 (05 00) and a frame of 9 bytes.
Bytes vove(uint8_t start, uint8_t type, uint16_t cmdId, const Bytes& payload) {
    const size_t length = payload.size() + 2;
    Bytes f = {start, type, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
               static_cast<uint8_t>(cmdId), static_cast<uint8_t>(cmdId >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Bytes command(uint16_t cmdId, const Bytes& payload) { return vove(0x05, 0x5A, cmdId, payload); }

// The status travels as the first payload byte, so the length field covers it as well.
Bytes response(uint16_t cmdId, uint8_t status, const Bytes& body) {
    Bytes payload{status};
    payload.insert(payload.end(), body.begin(), body.end());
    return vove(0x05, 0x5B, cmdId, payload);
}

Bytes indication(uint16_t cmdId, const Bytes& payload) { return vove(0x05, 0x5D, cmdId, payload); }

Bytes hciEvent(uint8_t eventCode, const Bytes& params) {
    Bytes f{0x04, eventCode, static_cast<uint8_t>(params.size())};
    f.insert(f.end(), params.begin(), params.end());
    return f;
}

Bytes acl(const Bytes& body) {
    Bytes f{0x02, 0x00, 0x0F, static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8)};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// Pads short reports with zeros but never cuts: data longer than reportLength - 3 makes the report
// longer than asked for.
Bytes inputReport(uint8_t channel, const Bytes& data, size_t reportLength) {
    Bytes r{0x07, static_cast<uint8_t>(data.size()), channel};
    r.insert(r.end(), data.begin(), data.end());
    if (r.size() < reportLength) r.resize(reportLength, 0);
    return r;
}

}  // namespace frame

std::shared_ptr<SimDevice> SimDevice::create(uint16_t vid, uint16_t pid, bool withDefaultInterface) {
    auto d = std::make_shared<SimDevice>(vid, pid);
    if (withDefaultInterface) d->addInterface(SimInterface{});
    return d;
}

SimDevice::SimDevice(uint16_t vid, uint16_t pid) : vid_(vid), pid_(pid) {}

// A path given by the caller is kept. Otherwise the device's address and the interface index make
// one that differs between live devices and between their interfaces.
void SimDevice::fillPath(SimInterface& iface, size_t index) {
    if (!iface.path.empty()) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "sim:%p:%zu", static_cast<const void*>(this), index);
    iface.path = buf;
}

SimDevice& SimDevice::addInterface(SimInterface iface) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    fillPath(iface, ifaces_.size());
    ifaces_.push_back(IfaceState{std::move(iface)});
    return *this;
}

// The new entries start with openCount and openHandles at zero, even if handles on the old list
// are still open.
void SimDevice::setInterfaces(std::vector<SimInterface> list) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ifaces_.clear();
    for (auto& i : list) {
        fillPath(i, ifaces_.size());
        ifaces_.push_back(IfaceState{std::move(i)});
    }
}

SimInterface SimDevice::interface(size_t index) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return index < ifaces_.size() ? ifaces_[index].info : SimInterface{};
}

size_t SimDevice::interfaceCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ifaces_.size();
}

int SimDevice::openCount(size_t index) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return index < ifaces_.size() ? ifaces_[index].openCount : 0;
}

int SimDevice::openHandles(size_t index) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return index < ifaces_.size() ? ifaces_[index].openHandles : 0;
}

void SimDevice::setDescriptorReadable(bool readable) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    descriptorReadable_ = readable;
}

void SimDevice::onCommand(uint16_t cmdId, Handler handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    handlers_[cmdId] = std::move(handler);
}

void SimDevice::failCommand(uint16_t cmdId, uint8_t status) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failedCommands_[cmdId] = status;
}

std::vector<SimFrame> SimDevice::commands() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return commands_;
}

// Filters the copy that commands() returns, so the mutex is not held during the loop.
std::vector<SimFrame> SimDevice::commands(uint16_t cmdId) const {
    std::vector<SimFrame> out;
    for (const SimFrame& f : commands())
        if (f.cmdId() == cmdId) out.push_back(f);
    return out;
}

std::vector<Bytes> SimDevice::writtenReports() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return written_;
}

void SimDevice::clearRecords() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    commands_.clear();
    written_.clear();
}

// The caller holds mutex_. Dropping, delaying and pacing apply to answers alone; other bytes are
// ready at the next poll and can overtake a delayed answer.
void SimDevice::queueLocked(uint8_t channel, const Bytes& bytes, bool isAnswer) {
    if (bytes.empty()) return;
    // A dropped answer returns before the restart flag below, so it cannot set off a pending
    // restart.
    if (isAnswer && dropAnswers_ > 0) {
        --dropAnswers_;
        return;
    }
    Segment s{channel, bytes};
    // getInputReport() raises polls_ before it compares, hence the + 1. With polls_ at 5 and a
    // delay of 2 the answer is ready at poll 8, so polls 6 and 7 pass without it.
    s.readyAtPoll = polls_ + 1 + static_cast<uint64_t>(isAnswer ? delayPolls_ : 0);
    if (isAnswer && answerGap_.count() > 0) {
        // Each answer is placed one gap after the one before, or now if that time has passed. With
        // a gap of 1000 us, three answers queued together after a pause come at about 0, 1000 and
        // 2000 us.
        s.readyAt = std::max(std::chrono::steady_clock::now(), lastAnswerAt_ + answerGap_);
        lastAnswerAt_ = s.readyAt;
    }
    outgoing_.push_back(std::move(s));
    if (rebootPending_ && isAnswer) rebootAnswerQueued_ = true;
}

void SimDevice::answer(const SimFrame& to, uint8_t status, const Bytes& body) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Bytes f = frame::response(to.cmdId(), status, body);
    f[0] = to.start() ? to.start() : 0x05;  // answers keep the command's start byte
    queueLocked(to.channel, f, true);
}

void SimDevice::queueAnswer(uint8_t channel, const Bytes& f) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    queueLocked(channel, f, true);
}

void SimDevice::queueFrame(uint8_t channel, const Bytes& f) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    queueLocked(channel, f, false);
}

void SimDevice::queueBytes(uint8_t channel, const Bytes& bytes) { queueFrame(channel, bytes); }

void SimDevice::queueRawReport(const Bytes& report) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    rawReports_.push_back(report);
}

// Counts what is left of partly read segments: 100 bytes with 61 already read count as 39. Raw
// reports are not included.
size_t SimDevice::pendingBytes() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& s : outgoing_) n += s.bytes.size() - s.offset;
    return n;
}

void SimDevice::setMaxDataPerReport(size_t n) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    maxData_ = n;
}

void SimDevice::setInterleave(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    interleave_ = on;
}

void SimDevice::delayAnswers(int polls) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    delayPolls_ = polls < 0 ? 0 : polls;
}

void SimDevice::dropAnswers(int count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    dropAnswers_ = count;
}

// A negative count is never decremented by getInputReport(), so reads fail until a call with count
// 0.
void SimDevice::failReads(int errnoValue, int count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    readErrno_ = errnoValue;
    readFailures_ = count;
}

void SimDevice::failWrites(int errnoValue, int count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    writeErrno_ = errnoValue;
    writeFailures_ = count;
}

void SimDevice::unplug() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    plugged_ = false;
}

// Does nothing on a device that is still plugged in. Half-received frames and unread output are
// discarded so that they cannot mix with the next session; handlers, records and fault settings
// stay.
void SimDevice::replug() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (plugged_) return;
    plugged_ = true;
    ++generation_;  // handles of before the unplug stay dead, as on a real bus
    rxAssembly_.clear();
    outgoing_.clear();
    rawReports_.clear();
}

bool SimDevice::plugged() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return plugged_;
}

// Clearing rebootAnswerQueued_ means that answers queued earlier do not count: the restart waits
// for one queued after this call.
void SimDevice::rebootAfterAnswers(int listings) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    rebootPending_ = true;
    rebootAnswerQueued_ = false;
    rebootListings_ = listings;
}

// The caller holds mutex_. The whole outgoing queue must be empty, so unasked frames hold the
// restart back as well as answers.
void SimDevice::restartWhenAnswersReadLocked() {
    // The answer that comes with the restart (a commit's) is read first.
    if (!rebootPending_ || !rebootAnswerQueued_ || !outgoing_.empty()) return;
    rebootPending_ = false;
    plugged_ = false;
}

// With 2 listings to miss, the first two calls after the device has left return false and the
// third replugs it and returns true. A plain unplug() leaves rebootListings_ at -1, and the device
// stays away until replug().
bool SimDevice::listed() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (plugged_) return true;
    if (rebootPending_ || rebootListings_ < 0) return false;
    if (rebootListings_ > 0) {
        --rebootListings_;
        return false;
    }
    rebootListings_ = -1;
    replug();
    return true;
}

void SimDevice::setRecording(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    recording_ = on;
}

void SimDevice::setAnswerPacing(std::chrono::microseconds gap) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    answerGap_ = gap;
}

uint64_t SimDevice::generation() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return generation_;
}

// openCount only grows, while closeInterface() lowers openHandles, so a test can tell reopening
// from handles left open.
bool SimDevice::openInterface(size_t index) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!plugged_ || index >= ifaces_.size()) return false;
    ++ifaces_[index].openCount;
    ++ifaces_[index].openHandles;
    return true;
}

// Works on an unplugged device too, since a dead handle still has to be closed.
void SimDevice::closeInterface(size_t index) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (index < ifaces_.size() && ifaces_[index].openHandles > 0) --ifaces_[index].openHandles;
}

int SimDevice::findPath(const std::string& path) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (size_t i = 0; i < ifaces_.size(); ++i)
        if (ifaces_[i].info.path == path) return static_cast<int>(i);
    return -1;
}

namespace {
// HID Report Count item: 0x95 takes a one-byte count, 0x96 a two-byte little-endian one. 63
// becomes 95 3F and 300 becomes 96 2C 01.
void appendCount(Bytes& d, size_t count) {
    if (count <= 0xFF) {
        d.insert(d.end(), {0x95, static_cast<uint8_t>(count)});
    } else {
        d.insert(d.end(), {0x96, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)});
    }
}
}  // namespace

bool SimDevice::descriptor(const std::string& path, Bytes& d) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int index = findPath(path);
    if (index < 0 || !descriptorReadable_) return false;
    const SimInterface& i = ifaces_[static_cast<size_t>(index)].info;
    // Vendor collection with input report 0x07 and output report 0x06 of the configured lengths.
    d = {0x06, static_cast<uint8_t>(i.usagePage), static_cast<uint8_t>(i.usagePage >> 8),
         0x09, static_cast<uint8_t>(i.usage), 0xA1, 0x01, 0x75, 0x08};
    // The configured length includes the report id, which the descriptor's count leaves out: 64
    // gives a count of 63. A length of 0 or 1 leaves no data, so that report is not described at
    // all.
    if (i.inputReportLength > 1) {
        d.insert(d.end(), {0x85, 0x07});
        appendCount(d, i.inputReportLength - 1);
        d.insert(d.end(), {0x09, 0x01, 0x81, 0x02});
    }
    if (i.outputReportLength > 1) {
        d.insert(d.end(), {0x85, 0x06});
        appendCount(d, i.outputReportLength - 1);
        d.insert(d.end(), {0x09, 0x01, 0x91, 0x02});
    }
    // Ends the collection opened by A1 01 above.
    d.push_back(0xC0);
    return true;
}

// The caller holds mutex_. Bytes of an unfinished frame stay in the channel's queue until later
// reports complete it, and one report may complete several frames.
std::vector<SimFrame> SimDevice::reassembleLocked(uint8_t channel, const uint8_t* data, size_t n) {
    std::vector<SimFrame> frames;
    std::deque<uint8_t>& q = rxAssembly_[channel];
    q.insert(q.end(), data, data + n);
    while (!q.empty()) {
        if (q.front() != 0x05 && q.front() != 0x15) {  // the device skips what cannot start a frame
            q.pop_front();
            continue;
        }
        // The length field ends at the fourth byte, so the total cannot be computed earlier.
        if (q.size() < 4) break;
        // For 05 5A 02 00 01 01 the length is 2 and the total 6. The frame waits until all of it
        // has arrived.
        const size_t total = static_cast<size_t>(q[2] | q[3] << 8) + 4;
        if (q.size() < total) break;
        SimFrame f;
        f.channel = channel;
        f.bytes.assign(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(total));
        q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(total));
        frames.push_back(std::move(f));
    }
    return frames;
}

// Called without the lock held. The handler is copied out and run after the mutex is released, so
// a slow handler does not block other threads, and one that re-registers its own id does not
// destroy the function being run.
void SimDevice::dispatch(const SimFrame& f) {
    Handler handler;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (recording_) commands_.push_back(f);
        if (f.type() != 0x5A) return;
        // A status set by failCommand() wins over a registered handler, which is then not called.
        auto failed = failedCommands_.find(f.cmdId());
        if (failed != failedCommands_.end()) {
            answer(f, failed->second, {});
            return;
        }
        auto it = handlers_.find(f.cmdId());
        if (it == handlers_.end()) return;
        handler = it->second;
    }
    handler(*this, f);
}

// Handlers run on the writer's thread before this returns, so an answer they queue directly is
// already waiting at the next read.
int SimDevice::writeReport(size_t index, uint64_t generation, const uint8_t* data, size_t length) {
    std::vector<SimFrame> frames;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!plugged_ || generation != generation_) {
            errno = ENODEV;
            return -1;
        }
        // Checked before recording and reassembly, so a failed write leaves no trace in
        // writtenReports() or in a half-built frame. A negative count lasts until it is cleared.
        if (writeFailures_ != 0) {
            if (writeFailures_ > 0) --writeFailures_;
            errno = writeErrno_;
            return -1;
        }
        if (recording_) written_.emplace_back(data, data + length);
        if (length >= 3 && data[0] == 0x06) {
            // The declared count is capped by the bytes really present: a 64-byte report that
            // claims 200 yields 61.
            const size_t n = std::min<size_t>(data[1], length - 3);
            frames = reassembleLocked(data[2], data + 3, n);
        }
    }
    // Done after the block above has released the mutex, so handlers are not run under it.
    for (const auto& f : frames) dispatch(f);
    return static_cast<int>(length);
}

// The order of checks decides what a poll sees: a dead handle first, then injected failures, then
// raw reports, then queued segments. A report built from segments carries bytes of a single
// channel.
int SimDevice::getInputReport(size_t index, uint64_t generation, uint8_t* buffer, size_t length) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!plugged_ || generation != generation_) {
        errno = ENODEV;
        return -1;
    }
    if (readFailures_ != 0) {
        if (readFailures_ > 0) --readFailures_;
        errno = readErrno_;
        return -1;
    }
    // Failed reads return before this, so they do not use up the polls that delayed answers wait
    // for.
    ++polls_;
    const size_t reportLength = index < ifaces_.size() ? ifaces_[index].info.inputReportLength : 0;
    const size_t n = std::min(length, reportLength);
    if (n == 0) return 0;
    std::memset(buffer, 0, n);
    // A raw report is copied as it is, cut to n or padded with zeros. It leaves the queued
    // segments untouched for a later poll.
    if (!rawReports_.empty()) {
        const Bytes raw = rawReports_.front();
        rawReports_.pop_front();
        std::memcpy(buffer, raw.data(), std::min(raw.size(), n));
        return static_cast<int>(n);
    }
    buffer[0] = 0x07;
    if (n < 3) return static_cast<int>(n);
    // Three bytes go to the report id, the length and the channel, so a 64-byte report has room
    // for 61. The length is one byte, hence the cap at 0xFF below.
    size_t room = n - 3;
    if (maxData_ > 0) room = std::min(room, maxData_);
    room = std::min<size_t>(room, 0xFF);

    // Choose the channel of this report.
    const auto now = std::chrono::steady_clock::now();
    const Segment* chosen = nullptr;
    // Without interleaving the oldest ready segment wins. With it, the first ready segment on a
    // channel other than the last one wins: after channel 1, a queue of 1, 1, 2 selects 2. If all
    // the ready ones are on the last channel, the oldest of them is kept.
    for (const auto& s : outgoing_) {
        if (s.readyAtPoll > polls_ || s.readyAt > now) continue;
        if (!chosen) chosen = &s;
        if (!interleave_ || static_cast<int>(s.channel) != lastChannel_) {
            chosen = &s;
            break;
        }
    }
    // An idle poll makes the restart check too.
    if (!chosen) {
        restartWhenAnswersReadLocked();
        return static_cast<int>(n);  // L = 0
    }
    const uint8_t channel = chosen->channel;
    size_t used = 0;
    // Packs ready segments of the chosen channel in queue order and steps over the rest. With room
    // for 61, segments of 40 and 30 bytes give 40 + 21, and the last 9 stay queued.
    for (auto it = outgoing_.begin(); it != outgoing_.end() && used < room;) {
        if (it->channel != channel || it->readyAtPoll > polls_ || it->readyAt > now) {
            ++it;
            continue;
        }
        const size_t take = std::min(room - used, it->bytes.size() - it->offset);
        std::memcpy(buffer + 3 + used, it->bytes.data() + it->offset, take);
        used += take;
        it->offset += take;
        // A used-up segment is removed, and erase() returns the next one to look at. A partly sent
        // one keeps its place, with offset marking where to resume.
        if (it->offset == it->bytes.size())
            it = outgoing_.erase(it);
        else
            break;  // the segment continues in the next report of this channel
    }
    buffer[1] = static_cast<uint8_t>(used);
    buffer[2] = channel;
    lastChannel_ = channel;
    // Checked after the data is copied: the read that empties the queue still succeeds, and the
    // next one on this handle fails with ENODEV.
    restartWhenAnswersReadLocked();
    return static_cast<int>(n);
}

namespace {
// Guards the list of plugged devices only; each device has its own mutex.
std::mutex gBusMutex;
std::vector<std::shared_ptr<SimDevice>> gBus;
}  // namespace

void plug(std::shared_ptr<SimDevice> device) {
    std::lock_guard<std::mutex> lock(gBusMutex);
    gBus.push_back(std::move(device));
}

// Drops the bus's references. A device that a test or an open handle still shares lives on, and
// its plugged() state does not change.
void unplugAll() {
    std::lock_guard<std::mutex> lock(gBusMutex);
    gBus.clear();
}

// Returns a copy, so a caller can walk the devices without holding the bus lock and keeps them
// alive meanwhile.
std::vector<std::shared_ptr<SimDevice>> devices() {
    std::lock_guard<std::mutex> lock(gBusMutex);
    return gBus;
}

}  // namespace sim
