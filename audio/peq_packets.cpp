/*
 * Builds the payloads of the EQ commands and turns the device's answers into changes of the
 * handle's PeqData. Each genPacket gathers its bytes from staged data or the command's own fields
 * and leaves the framing to the base classes. The parsers run the base check first, then compare
 * the echoed key or module id before they touch PeqData. Commands share state only through that
 * record, so order counts: storeUiData looks up a category's sequence number and the running
 * index, which the subset and group-index reads must have supplied.
 */
#include "audio/peq_packets.h"

#include <string>

#include "engine/le_bytes.h"
#include "audio/peq_nv_records.h"
#include "engine/answer_reader.h"
#include "engine/common_queries.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"
#include "mmi/mmi_task.h"

namespace {

constexpr uint16_t kReclaimCmdId = 0x0A03;
constexpr uint16_t kHostAudioStatusCmdId = 0x09FD;
constexpr uint16_t kRealTimeUpdateCmdId = 0x0E03;
constexpr uint16_t kGetGroupIndexCmdId = 0x0901;
constexpr uint16_t kSetGroupIndexCmdId = 0x0900;
constexpr uint32_t kShortAnswer = 7;
constexpr size_t kKeyOffset = 7;
constexpr size_t kValueOffset = 11;
constexpr size_t kModuleOffset = 6;
// The module id fills bytes 6 and 7 of a group-index answer, which puts the status at 8 and the
// running index at 9.
constexpr uint32_t kGroupIndexStatus = 8;
constexpr size_t kRunningIndexOffset = 9;
constexpr uint16_t kPlainHeadsetModule = 0x000B;
constexpr uint16_t kA2dpPathId = 1;
constexpr uint8_t kPlainHeadsetLead = 0x10;

// Attaches the value to the command as a result record, which is how a task such as
// GetAudioPathTask gets at it once the answer is parsed.
void keep(BaseVovePacket& packet, std::vector<uint8_t> data) {
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = std::move(data);
    packet.addResult(std::move(record));
}

void named(BaseVovePacket& packet, const char* className, uint16_t cmdId, uint32_t minRespLength) {
    packet.mName = nameWithHandle(className, packet.mHandle);
    packet.mVoveCmdId = cmdId;
    packet.mMinRespLength = minRespLength;
}

}  // namespace

// The device type is read on each call, not cached. Only type 0 selects the plain-headset values,
// and all four fields switch together.
PeqDeviceRoute peqDeviceRoute(uint16_t handle) {
    const bool plainHeadset = readMmiDeviceFields(handle).connectedDeviceType == 0;
    return plainHeadset ? PeqDeviceRoute{kRouteLocal, kPlainHeadsetModule, kA2dpPathId, kPlainHeadsetLead}
                        : PeqDeviceRoute{kRouteRemote, 0x0000, 0, 0x00};
}

std::shared_ptr<PeqData> peqDataOf(uint16_t handle) { return PeqDataMap::getInstance().getPeqData(handle); }

// ---- NV reads ----

PeqNvReadCmd::PeqNvReadCmd(uint16_t handle, const PeqNvReadRow& row) : NvReadPacket(handle), mRow(row) {
    // mRow is a reference, so a row has to outlive its command; the rows defined with the commands
    // are namespace-scope constants.
    mName = nameWithHandle(row.name, handle);
    mMinRespLength = row.minRespLength;
    mNvKey = 0;
    // With {0, 0} the key stays 0 here: a task sets it later, as for LoadPeqUiDataCmd, or
    // genPacket takes it from PeqData.
    if (row.key.older != 0 || row.key.newer != 0) mNvKey = peqNvKey(row.key, queries::handleKvfsVersion(handle));
}

void PeqNvReadCmd::genPacket(std::vector<uint8_t>& out) {
    // The key is fetched when the packet is built, not when the command is constructed, so a
    // group-base key must be staged by then. mKeyBytes is kept for the comparison in respParser.
    mKeyBytes = mRow.fromGroupBaseKey ? peqDataOf(mHandle)->getBytes(PeqBytesField::GroupBaseKey) : le::bytes16(mNvKey);
    if (mKeyBytes.size() == 2) {
        mNvKey = le::load16(mKeyBytes.data());
        genReadNvPacket(out);
        return;
    }
    // A key of another length goes as it stands.
    mPayload = mKeyBytes;
    // 1000 is 0x03E8, sent low byte first.
    mPayload.insert(mPayload.end(), {0xE8, 0x03});
    genRawVovePacket(out);
}

bool PeqNvReadCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame)) return false;
    // With the default base 0xEF00, key 0xEF02 gives 2 + 101 = category 103.
    if (mRow.use == PeqNvReadUse::UiData) mCategoryId = mNvKey - mUiKeyBase + kFirstCustomCategory;
    AnswerReader answer(*this);
    std::vector<uint8_t> key;
    if (!answer.bytes(kKeyOffset, 2, key)) return false;
    // The echo is taken as two bytes, so a key sent with any other length cannot match and the
    // answer is refused.
    if (key != mKeyBytes) {
        LogSinkRegistry::logStep(mHandle, mName, "check nv id fail!");
        return false;
    }
    std::vector<uint8_t> data;
    switch (mRow.use) {
    case PeqNvReadUse::Record:
        if (!checkNvAnswerLength(*this, &data)) return false;
        // An empty value still counts as success but leaves no record; GetAudioPathTask then
        // treats the path as empty and uses its fallback.
        if (!data.empty()) keep(*this, std::move(data));
        return true;
    case PeqNvReadUse::SubsetList: {
        if (!checkNvAnswerLength(*this, &data)) return false;
        const std::shared_ptr<PeqData> peq = peqDataOf(mHandle);
        if (data.empty()) data = defaultSubsetList(peq->getBytes(PeqBytesField::CoefNvKey));
        // The list must be stored before keep() moves data away.
        peq->setSubsetData(data);
        keep(*this, std::move(data));
        return true;
    }
    case PeqNvReadUse::UiData:
        // The length field is not used: the record runs to the end of the answer.
        answer.bytesFrom(kValueOffset, data);
        storeUiData(data);
        return true;
    }
    return false;
}

void PeqNvReadCmd::storeUiData(const std::vector<uint8_t>& data) {
    const std::shared_ptr<PeqData> peq = peqDataOf(mHandle);
    const int32_t seq = peq->getSeqNumByCategoryId(mCategoryId);
    // A category the subset list lacks has no group to file the record under.
    if (seq == -1) return;
    EqSettingRecord record;
    record.categoryId = mCategoryId;
    // Custom groups are matched with the running index, and filed, by sequence number and not by
    // category id.
    record.running = seq == peq->getRunningGroupIndex() ? 1 : 0;
    record.params = uiDataToEqParams(uiDataFromBytes(data));
    record.params.index = static_cast<uint32_t>(seq);
    peq->setEqSetting(seq, record);
}

// ---- NV writes ----

std::vector<uint8_t> mergedPeqSubset(const NvWriteCmd& cmd) { return mergeSubset(*peqDataOf(cmd.mHandle), cmd.mName); }

// ---- the others ----

ReclaimPeqNvKeyCmd::ReclaimPeqNvKeyCmd(uint16_t handle) : BaseVovePacket(handle) {
    named(*this, "ReclaimPeqNvKeyCmd", kReclaimCmdId, kShortAnswer);
    mNoStatusByte = true;
}

void ReclaimPeqNvKeyCmd::genPacket(std::vector<uint8_t>& out) {
    // mReclaimKind is the index into this array, so the order is fixed by the kinds the tasks set;
    // kind 1 must stay the subset list.
    static constexpr PeqBytesField kFields[] = {PeqBytesField::CoefBytes, PeqBytesField::SubsetData,
                                                PeqBytesField::AudioPathRecord, PeqBytesField::UiDataBytes,
                                                PeqBytesField::UiExtDataBytes};
    // An out-of-range kind gives 0 without looking at PeqData. The staged field must be filled
    // before this command is built, or the size will not match the write that follows.
    const size_t size =
        mReclaimKind < sizeof kFields / sizeof kFields[0] ? peqDataOf(mHandle)->getBytes(kFields[mReclaimKind]).size() : 0;
    LogSinkRegistry::log(mHandle, 2, "tag = " + mName + ", variable = reclaimSize " + std::to_string(size));
    mPayload = le::bytes16(static_cast<uint16_t>(size));
    genRawVovePacket(out);
}

SavePeqHostAudioStatusCmd::SavePeqHostAudioStatusCmd(uint16_t handle) : BaseVovePacket(handle) {
    named(*this, "SavePeqHostAudioStatusCmd", kHostAudioStatusCmdId, kShortAnswer);
}

void SavePeqHostAudioStatusCmd::genPacket(std::vector<uint8_t>& out) {
    // Assigning, not appending, starts the payload afresh, so building the command twice gives the
    // same bytes. While no key is staged, this 00 is the whole payload.
    mPayload = {0x00};
    const std::vector<uint8_t> key = peqDataOf(mHandle)->getBytes(PeqBytesField::CoefNvKey);
    mPayload.insert(mPayload.end(), key.begin(), key.end());
    genRawVovePacket(out);
}

RealTimeUpdatePeqCmd::RealTimeUpdatePeqCmd(uint16_t handle) : BaseVovePacket(handle) {
    named(*this, "RealTimeUpdatePeqCmd", kRealTimeUpdateCmdId, kShortAnswer);
}

void RealTimeUpdatePeqCmd::genPacket(std::vector<uint8_t>& out) {
    // Both parts are the command's own fields, so the task must set them before the build; nothing
    // here is read from PeqData.
    mPayload = {mLeadByte};
    mPayload.insert(mPayload.end(), mCoefBytes.begin(), mCoefBytes.end());
    genRawVovePacket(out);
}

PeqGroupIndexCmd::PeqGroupIndexCmd(uint16_t handle, const char* className, uint16_t cmdId, uint32_t minRespLength)
    : BaseVovePacket(handle) {
    named(*this, className, cmdId, minRespLength);
    mStatusIndex = kGroupIndexStatus;
}

bool PeqGroupIndexCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame)) return false;
    AnswerReader answer(*this);
    uint16_t module = 0;
    if (!answer.u16le(kModuleOffset, module)) return false;
    // An answer for another module must not change the running index, so takeAnswer is reached
    // only after this check.
    if (module != mModuleId) {
        LogSinkRegistry::logStep(mHandle, mName, "check module id fail!");
        return false;
    }
    return takeAnswer();
}

// The minimum of 10 reaches through the index at byte 9; the write needs only 9, since its answer
// is read no further than the status at 8.
GetPeqGrpIdxCmd::GetPeqGrpIdxCmd(uint16_t handle) : PeqGroupIndexCmd(handle, "GetPeqGrpIdxCmd", kGetGroupIndexCmdId, 10) {}

void GetPeqGrpIdxCmd::genPacket(std::vector<uint8_t>& out) {
    mPayload = le::bytes16(mModuleId);
    genRawVovePacket(out);
}

bool GetPeqGrpIdxCmd::takeAnswer() {
    AnswerReader answer(*this);
    uint8_t running = 0;
    if (!answer.u8(kRunningIndexOffset, running)) return false;
    peqDataOf(mHandle)->setRunningGroupIndex(running);
    // The index goes both to PeqData, for the tasks, and into the command's own record.
    keep(*this, {running});
    return true;
}

SetPeqGrpIdxCmd::SetPeqGrpIdxCmd(uint16_t handle) : PeqGroupIndexCmd(handle, "SetPeqGrpIdxCmd", kSetGroupIndexCmdId, 9) {}

void SetPeqGrpIdxCmd::genPacket(std::vector<uint8_t>& out) {
    mPayload = le::bytes16(mModuleId);
    mPayload.push_back(static_cast<uint8_t>(mGroupIndex & 0xFF));
    genRawVovePacket(out);
}

bool SetPeqGrpIdxCmd::takeAnswer() {
    // No index is read from this answer, so once the checks have passed the requested one is
    // recorded as running.
    peqDataOf(mHandle)->setRunningGroupIndex(static_cast<int32_t>(mGroupIndex));
    return true;
}
