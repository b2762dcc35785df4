#include "fota/storage_cmds.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/answer_reader.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr uint32_t kStorageCmdTimeout = 9000;
constexpr uint16_t kEraseCmdId = 0x0404;
constexpr uint16_t kPageProgramCmdId = 0x0402;
constexpr uint16_t kDigestCmdId = 0x0431;
constexpr uint16_t kErasedStatusCmdId = 0x0433;
constexpr size_t kPageRecordSize = 1 + 4 + kProgramPageSize;

// Pure-answer bytes each layout reaches.
constexpr uint64_t kEraseAnswerLength = 16;
constexpr uint64_t kProgramAnswerLength = 13;
constexpr uint64_t kDigestAnswerLength = 49;
constexpr uint64_t kErasedStatusAnswerLength = 19;

void pushLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

std::string le32Text(uint32_t v) { return uint32ToLittleEndianHex(v); }

uint8_t handleStorageType(uint16_t handle) {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(handle);
    return fota ? fota->mAgentStorageType.load() : 0xFF;
}

void setUp(BaseVovePacket& packet, const char* className, uint16_t cmdId, uint8_t respType) {
    packet.mName = nameWithHandle(className, packet.mHandle);
    packet.mVoveCmdId = cmdId;
    packet.mRespType = respType;
    packet.mTimeout = kStorageCmdTimeout;
}

void logStep(const BaseVovePacket& packet, const std::string& text) {
    LogSinkRegistry::logStep(packet.mHandle, packet.mName, text);
}

}  // namespace

// ---- erase ----

VoveDiffFlashPartitionEraseStorage::VoveDiffFlashPartitionEraseStorage(uint16_t handle)
    : BaseFotaVovePacket(handle), mStorageType(handleStorageType(handle)) {
    setUp(*this, "VoveDiffFlashPartitionEraseStorage", kEraseCmdId, 0x5D);
}

void VoveDiffFlashPartitionEraseStorage::genPacket(std::vector<uint8_t>& out) {
    mPayload = {mStorageType};
    pushLe32(mPayload, mLength);
    pushLe32(mPayload, mAddress);
    genRawVovePacket(out);
}

bool VoveDiffFlashPartitionEraseStorage::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseFotaVovePacket::respParser(frame)) return false;
    AnswerReader answer(*this);
    uint32_t address = 0;
    if (!answer.holds(kEraseAnswerLength) || !answer.u32le(12, address)) return false;
    logStep(*this, "eraseAddr: " + le32Text(address));
    if (address != mAddress) {
        logStep(*this, "erase address check fail. sendAddr=" + le32Text(mAddress) + ", respAddr=" + le32Text(address));
        return false;
    }
    return true;
}

// ---- page program ----

VoveStoragePageProgram::VoveStoragePageProgram(uint16_t handle)
    : BaseFotaVovePacket(handle), mStorageType(handleStorageType(handle)) {
    setUp(*this, "VoveStoragePageProgram", kPageProgramCmdId, 0x5B);
}

void VoveStoragePageProgram::genPacket(std::vector<uint8_t>& out) {
    // Never more records than the list holds, whatever the count says.
    const size_t n = std::min<size_t>(mPageCount, mPageList.size());
    if (!mPageList.empty()) mFirstPageAddress = mPageList.front().mAddress;
    mPayload.clear();
    mPayload.reserve(2 + n * kPageRecordSize);
    mPayload.push_back(mStorageType);
    mPayload.push_back(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const PageData& page = mPageList[i];
        mPayload.push_back(page.mCrc);
        pushLe32(mPayload, page.mAddress);
        mPayload.insert(mPayload.end(), page.mData, page.mData + kProgramPageSize);
    }
    genRawVovePacket(out);
    // The frame is what goes out (and again on a resend); a second copy of the pages would
    // double the memory of an update's commands.
    std::vector<uint8_t>().swap(mPayload);
    std::vector<PageData>().swap(mPageList);
}

bool VoveStoragePageProgram::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseFotaVovePacket::respParser(frame)) return false;
    AnswerReader answer(*this);
    uint32_t first = 0;
    if (!answer.holds(kProgramAnswerLength) || !answer.u32le(9, first)) return false;
    logStep(*this, "program sendAddr=" + le32Text(mFirstPageAddress) + ", respAddr=" + le32Text(first));
    if (first != mFirstPageAddress) {
        logStep(*this, "program address check fail");
        return false;
    }
    return true;
}

// ---- digest and erased-status queries ----

StorageRangeQuery::StorageRangeQuery(uint16_t handle, const char* className, uint16_t cmdId)
    : BaseFotaVovePacket(handle), mStorageType(handleStorageType(handle)) {
    setUp(*this, className, cmdId, 0x5D);
}

void StorageRangeQuery::genPacket(std::vector<uint8_t>& out) {
    mPayload = {mStorageType, mRole};
    pushLe32(mPayload, mAddress);
    pushLe32(mPayload, mLength);
    genRawVovePacket(out);
}

void StorageRangeQuery::log(const std::string& text) const { logStep(*this, text); }

bool StorageRangeQuery::addressMatches() {
    uint32_t address = 0;
    AnswerReader(*this).u32le(9, address);
    log("partitionAddress: " + le32Text(address));
    if (address == mAddress) return true;
    log("partition address check fail. sendAddr=" + le32Text(mAddress) + ", respAddr=" + le32Text(address));
    return false;
}

uint32_t StorageRangeQuery::loggedBlockCount() {
    uint32_t length = 0;
    AnswerReader(*this).u32le(13, length);
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    const uint32_t block = fota ? fota->mBlockSize.load() : kImageBlockSize;
    const uint32_t blocks = block != 0 ? length / block : 0;
    log("partitionLength: " + le32Text(length));
    log("totalBitNum: " + std::to_string(blocks));
    return blocks;
}

VoveGetStoragePartitionSHA256::VoveGetStoragePartitionSHA256(uint16_t handle)
    : StorageRangeQuery(handle, "VoveGetStoragePartitionSHA256", kDigestCmdId) {}

bool VoveGetStoragePartitionSHA256::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseFotaVovePacket::respParser(frame)) return false;
    if (!AnswerReader(*this).holds(kDigestAnswerLength)) return false;
    if (!addressMatches()) return false;
    loggedBlockCount();
    auto record = std::make_shared<GetStoragePartitionSHA256Result>();
    AnswerReader(*this).u32le(9, record->mAddress);
    std::memcpy(record->mSha256, mPureResp.data() + 17, sizeof record->mSha256);
    record->mRole = mRole;
    addResult(record);
    return true;
}

VoveStorageGetPartitionErasedStatus::VoveStorageGetPartitionErasedStatus(uint16_t handle)
    : StorageRangeQuery(handle, "VoveStorageGetPartitionErasedStatus", kErasedStatusCmdId) {}

bool VoveStorageGetPartitionErasedStatus::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseFotaVovePacket::respParser(frame)) return false;
    AnswerReader answer(*this);
    if (!answer.holds(kErasedStatusAnswerLength)) return false;
    if (!addressMatches()) return false;
    const uint8_t role = mPureResp[8];
    if (role != mRole) {
        log("role check fail. send role=" + std::to_string(mRole) + ", resp role=" + std::to_string(role));
        return false;
    }
    uint16_t n = 0;
    std::vector<uint8_t> status;
    answer.u16le(17, n);
    // The count comes from the device: the bytes it names must have arrived.
    if (!answer.bytes(19, n, status)) return false;
    const uint32_t blocks = loggedBlockCount();
    log("eraseStatusSize: " + toPrefixedHex({mPureResp[17], mPureResp[18]}));
    log("eraseStatusByteLen: " + std::to_string(n));
    log("eraseStatus: " + toPrefixedHex(status));

    auto record = std::make_shared<EraseStatusResult>();
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    if (role == 0) {
        if (fota) fota->mAgentErasedSum += blocks;
        record->mData = status;
        record->mAgentEraseStatus = std::move(status);
    } else if (role == 1) {
        if (fota) fota->mPartnerErasedSum += blocks;
        record->mRole = 1;
        record->mPartnerEraseStatus = std::move(status);
    }
    addResult(record);
    return true;
}
