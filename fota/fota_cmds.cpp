#include "fota/fota_cmds.h"

#include <string>

#include "engine/answer_reader.h"
#include "engine/codes.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "engine/image_blocks.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr uint32_t kFotaCmdTimeout = 9000;

// Pure-answer bytes each answer's layout reaches.
uint32_t layoutLength(FotaAnswer answer) {
    switch (answer) {
    case FotaAnswer::Inquiry: return 17;
    case FotaAnswer::Integrity: return 10;
    case FotaAnswer::StateWord:
    case FotaAnswer::Version:
    case FotaAnswer::Battery: return 9;
    case FotaAnswer::PairStateWords: return 11;
    case FotaAnswer::PairInquiry: return 26;
    case FotaAnswer::Accept: break;
    }
    return 7;
}

uint8_t maskOf(uint8_t role) { return role != 0 ? 3 : 1; }

void keep(BaseVovePacket& packet, std::vector<uint8_t> data) {
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = std::move(data);
    packet.addResult(record);
}

std::vector<uint8_t> le32Bytes(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

}  // namespace

FotaCmd::FotaCmd(uint16_t handle, const FotaCmdRow& row) : BaseFotaVovePacket(handle), mRow(row) {
    mName = nameWithHandle(row.name, handle);
    mVoveCmdId = row.cmdId;
    mCmdType = row.cmdType;
    mRespType = row.respType;
    mTimeout = kFotaCmdTimeout;
}

void FotaCmd::log(const std::string& text) const { LogSinkRegistry::logStep(mHandle, mName, text); }

void FotaCmd::genPacket(std::vector<uint8_t>& out) {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    switch (mRow.payload) {
    case FotaPayload::None: mPayload.clear(); break;
    case FotaPayload::Zero: mPayload = {0x00}; break;
    case FotaPayload::StartMask:
        mPayload = {maskOf(mRole), static_cast<uint8_t>(fota ? fota->mFotaMode.load() & 0xFF : 1)};
        break;
    case FotaPayload::CancelMask: mPayload = {0x80, maskOf(mRole), static_cast<uint8_t>(mReserved & 0xFF)}; break;
    case FotaPayload::PingRole: mPayload = {0x01, mRole}; break;
    case FotaPayload::Role: mPayload = {mRole}; break;
    case FotaPayload::State:
        mPayload = {static_cast<uint8_t>(mState & 0xFF), static_cast<uint8_t>((mState >> 8) & 0xFF)};
        break;
    case FotaPayload::StopPayload: mPayload.assign(mStopPayload.begin(), mStopPayload.end()); break;
    case FotaPayload::StateTwice: {
        const uint8_t lo = static_cast<uint8_t>(mState & 0xFF), hi = static_cast<uint8_t>((mState >> 8) & 0xFF);
        mPayload = {lo, hi, lo, hi};
        break;
    }
    case FotaPayload::Integrity: {
        uint8_t storage = 0xFF;
        if (fota) storage = mRole == 0 ? fota->mAgentStorageType.load() : fota->mPartnerStorageType.load();
        mPayload = {0x01, mRole, storage};
        break;
    }
    }
    genRawVovePacket(out);
}

bool FotaCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseFotaVovePacket::respParser(frame)) {
        if (mRow.failCode != kKeepResultCode) mResultCode = mRow.failCode;
        return false;
    }
    // The firmware-update check holds 7 bytes; the layouts reach further.
    if (!AnswerReader(*this).holds(layoutLength(mRow.answer))) return false;
    switch (mRow.answer) {
    case FotaAnswer::Accept: return true;
    case FotaAnswer::StateWord: return keepStateWord();
    case FotaAnswer::Inquiry: return checkInquiry();
    case FotaAnswer::Integrity: return keepIntegrity();
    case FotaAnswer::Version: return keepVersion();
    case FotaAnswer::Battery: return checkBattery();
    case FotaAnswer::PairStateWords: return keepPairStateWords();
    case FotaAnswer::PairInquiry: return checkPairInquiry();
    }
    return false;
}

bool FotaCmd::keepPairStateWords() {
    keep(*this, {mPureResp[7], mPureResp[8], mPureResp[9], mPureResp[10]});
    return true;
}

bool FotaCmd::checkPairInquiry() {
    AnswerReader answer(*this);
    uint8_t id = 0, agentStorage = 0, partnerStorage = 0;
    uint32_t agentAddress = 0, agentLength = 0, partnerAddress = 0, partnerLength = 0;
    answer.u8(7, id);
    answer.u8(8, agentStorage);
    answer.u32le(9, agentAddress);
    answer.u32le(13, agentLength);
    answer.u8(17, partnerStorage);
    answer.u32le(18, partnerAddress);
    answer.u32le(22, partnerLength);
    log("partition ID: " + std::to_string(id));
    log("agent storageType: " + std::to_string(agentStorage));
    log("agent partitionAddress : " + toPrefixedHex(le32Bytes(agentAddress)) + " =  " + std::to_string(agentAddress));
    log("agent partitionLength: " + toPrefixedHex(le32Bytes(agentLength)) + "  = " + std::to_string(agentLength));
    log("partner storageType: " + std::to_string(partnerStorage));
    log("partner partitionAddress : " + toPrefixedHex(le32Bytes(partnerAddress)) + " =  " +
        std::to_string(partnerAddress));
    log("partner partitionLength: " + toPrefixedHex(le32Bytes(partnerLength)) + "  = " + std::to_string(partnerLength));
    if (agentStorage != 1 && agentAddress == 0) {
        mResultCode = ResultCode::WrongPartitionAddr;
        return false;
    }
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    if (!fota) return true;
    fota->mPartitionAddress = agentAddress;
    fota->mPartitionLength = agentLength;
    fota->mAgentStorageType = agentStorage;
    fota->mPartnerStorageType = partnerStorage;
    fota->mPartnerPartitionAddress = partnerAddress;
    fota->mPartnerPartitionLength = partnerLength;

    const uint64_t right = imageFileSize(fota->mFilePath).value_or(0);
    const uint64_t left = imageFileSize(fota->mPartnerFilePath).value_or(0);
    log("rightBinFileSize=" + std::to_string(right));
    log("leftBinFileSize=" + std::to_string(left));
    const uint64_t rightAligned = alignToBlock(right, fota->mBlockSize);
    const uint64_t leftAligned = alignToBlock(left, fota->mBlockSize);
    log("4k align rightBinFileSize=" + std::to_string(rightAligned));
    log("4k align leftBinFileSize=" + std::to_string(leftAligned));
    const uint32_t rightLimit = agentLength - kImageBlockSize;
    const uint32_t leftLimit = partnerLength - kImageBlockSize;
    const bool rightTooLarge = rightLimit != 0 && rightAligned > rightLimit;
    const bool leftTooLarge = leftLimit != 0 && leftAligned > leftLimit;
    if (!rightTooLarge && !leftTooLarge) return true;
    log(rightTooLarge ? "Right Bin File Size is too large" : "Left Bin File Size is too large");
    mCmdStatus = false;
    mResultCode = ResultCode::FotaBinFileSizeTooLarge;
    return false;
}

bool FotaCmd::keepStateWord() {
    keep(*this, {mPureResp[7], mPureResp[8]});
    return true;
}

bool FotaCmd::checkInquiry() {
    AnswerReader answer(*this);
    uint8_t id = 0;
    uint8_t storage = 0;
    uint32_t address = 0;
    uint32_t length = 0;
    if (!answer.u8(7, id) || !answer.u8(8, storage) || !answer.u32le(9, address) || !answer.u32le(13, length))
        return false;
    log("partition ID: " + std::to_string(id));
    log("storageType: " + std::to_string(storage));
    log("partitionAddress : " + toPrefixedHex(le32Bytes(address)) + " =  " + std::to_string(address));
    log("partitionLength: " + toPrefixedHex(le32Bytes(length)) + "  = " + std::to_string(length));

    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    if (!fota) return true;
    fota->mPartitionAddress = address;
    fota->mPartitionLength = length;
    fota->mAgentStorageType = storage;

    // Counted in 64 bits: an image of 4 GB or more must not wrap to a small size and pass.
    const uint64_t size = imageFileSize(fota->mFilePath).value_or(0);
    log("rightBinFileSize=" + std::to_string(size));
    const uint64_t aligned = alignToBlock(size, fota->mBlockSize);
    log("4k align rightBinFileSize=" + std::to_string(aligned));
    const uint32_t limit = length - kImageBlockSize;
    if (limit != 0 && aligned > limit) {
        log("Right Bin File Size is too large");
        mCmdStatus = false;
        mResultCode = ResultCode::FotaBinFileSizeTooLarge;
        return false;
    }
    return true;
}

bool FotaCmd::keepIntegrity() {
    const uint8_t count = mPureResp[7];
    const uint8_t recipient = mPureResp[8];
    const uint8_t storage = mPureResp[9];
    log("recipientCount=" + std::to_string(count));
    log("recipient=" + std::to_string(recipient));
    log("storageType=" + std::to_string(storage));
    keep(*this, {recipient});
    return true;
}

bool FotaCmd::aboutOwnEarbud(uint8_t side) const { return side == (mRole != 0 ? 1 : 0); }

bool FotaCmd::keepVersion() {
    AnswerReader answer(*this);
    uint8_t side = 0;
    uint8_t length = 0;
    if (!answer.u8(7, side) || !answer.u8(8, length)) return false;
    // Both earbuds' queries may be out at once: an answer about the other earbud is the other
    // query's.
    if (!aboutOwnEarbud(side)) return false;
    if (length == 0) {
        log("version length = 0");
        return false;
    }
    std::vector<uint8_t> text;
    if (!answer.bytes(9, length, text)) return false;
    keep(*this, std::move(text));
    return true;
}

bool FotaCmd::checkBattery() {
    AnswerReader answer(*this);
    uint8_t side = 0;
    uint8_t level = 0;
    if (!answer.u8(7, side) || !answer.u8(8, level)) return false;
    log("agentOrClient=" + std::to_string(side) + ", batteryStatus=" + std::to_string(level));
    if (!aboutOwnEarbud(side)) return false;
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    const uint8_t threshold = static_cast<uint8_t>(fota ? fota->mBatteryLevelThrd.load() & 0xFF : 0);
    if (level < threshold) {
        mCmdStatus = false;
        mResultCode = side != 0 ? ResultCode::PartnerBatteryLevelLow : ResultCode::BatteryLevelLow;
        mResultType = FotaResultType::BatteryLow;
        return true;
    }
    keep(*this, {level});
    return true;
}
