#include "custom/dump_cmds.h"

#include <memory>
#include <string>

#include "custom/dump_info.h"
#include "engine/answer_reader.h"
#include "engine/codes.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr size_t kRegionAnswerLength = 16;
constexpr size_t kPageAnswerLength = 270;
constexpr size_t kPageAddressAt = 10;
constexpr size_t kPageAt = 14;
// An echoed page address that is not the one asked for.
constexpr int32_t kWrongPageAddress = 38;

void pushLe32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads the two words at 8 and 12 of a 16-byte answer; a shorter one is refused unread.
bool twoWords(AnswerReader& answer, uint32_t& first, uint32_t& second) {
    return answer.holds(kRegionAnswerLength) && answer.u32le(8, first) && answer.u32le(12, second);
}

void warnRefused(const BaseVovePacket& packet, const std::string& what) {
    LogSinkRegistry::log(packet.mHandle, 0,
                         "tag = " + packet.mName + ", step = respParser(), warning = " + what + ", answer refused");
}

}  // namespace

bool DumpRegionPacket::keepOwnRecord() {
    AnswerReader answer(*this);
    uint32_t lowest = 0;
    uint32_t highest = 0;
    if (!twoWords(answer, lowest, highest)) return false;
    if (highest > kMaxDumpRegion) {
        warnRefused(*this, "highest region " + std::to_string(highest) + " above " + std::to_string(kMaxDumpRegion));
        return false;
    }
    auto record = std::make_shared<GetDumpRegionInfoResult>();
    record->mHighestRegion = highest;
    record->mLowestRegion = lowest;
    record->mDumpType = mValue;
    addResult(record);
    return true;
}

void DumpAddressPacket::genOwnPacket(std::vector<uint8_t>& out) {
    mPayload = {mDumpType};
    pushLe32(mPayload, mRegion);
    genRawVovePacket(out);
}

bool DumpAddressPacket::keepOwnRecord() {
    AnswerReader answer(*this);
    uint32_t length = 0;
    uint32_t start = 0;
    if (!twoWords(answer, length, start)) return false;
    if (length > kMaxDumpRegionLength) {
        warnRefused(*this, "region length " + std::to_string(length) + " above " + std::to_string(kMaxDumpRegionLength));
        return false;
    }
    auto record = std::make_shared<GetDumpAddressInfoResult>();
    record->mLength = length;
    record->mStartAddress = start;
    record->mDumpType = mDumpType;
    record->mRegion = mRegion;
    addResult(record);
    return true;
}

void ReadPagePacket::genOwnPacket(std::vector<uint8_t>& out) {
    mPayload = {mFirst, mSecond};
    pushLe32(mPayload, mAddress);
    genRawVovePacket(out);
}

bool ReadPagePacket::keepOwnRecord() {
    AnswerReader answer(*this);
    uint32_t address = 0;
    std::vector<uint8_t> page;
    if (!answer.holds(kPageAnswerLength) || !answer.u32le(kPageAddressAt, address)) return false;
    if (address != mAddress) {
        mResultCode = kWrongPageAddress;
        return false;
    }
    if (!answer.bytes(kPageAt, kDumpPageSize, page)) return false;
    keepAnswerBytes(*this, std::move(page));
    return true;
}

TriggerLogDumpPacket::TriggerLogDumpPacket(uint16_t handle) : BaseVovePacket(handle) {
    mResultCode = ResultCode::ErrorStatus;
}

bool TriggerLogDumpPacket::respParser(const std::vector<uint8_t>& frame) {
    if (BaseVovePacket::respParser(frame)) return true;
    mResultCode = ResultCode::ErrorStatus;
    return false;
}
