/*
 * Turns requests about remote devices into dongle commands, checks the answers and carries their
 * effects into the device directory. Each task copies its request into a new command whose frame
 * is built on the spot, so the task's fields must be set before genTaskCmdList runs. An answer
 * passes the shared base check and then, where the command has one, its own comparison of the
 * echoed address or operation byte, which an unknown-device status skips. The removal changes the
 * directory straight from its parser, whereas the status report does so later, in getResult, from
 * the record reached through mCmd.
 */
#include "lea/lea_remote_cmd.h"

#include <algorithm>
#include <cstring>

#include "engine/answer_reader.h"
#include "engine/codes.h"
#include "engine/device_directory.h"

namespace {

constexpr size_t kStatusOffset = 6;
constexpr size_t kDataOffset = 7;
// In the connect answer the echoed flag takes byte 7 and moves the address to 8; the status and
// removal answers have the address at 7.
constexpr size_t kConnectAddressOffset = 8;
// 7 + 7 = 14: the remote id follows the address in bytes 7 to 13, and two more status bytes come
// at 15 and 16.
constexpr size_t kStatusIdOffset = kDataOffset + kLeaAddressLength;
constexpr size_t kActiveIdOffset = 8;
constexpr uint8_t kUnknownDevice = 0xFF;
constexpr uint8_t kNoRemoteId = 0xFF;
constexpr uint8_t kReadActive = 0x00;
constexpr uint8_t kSelectActive = 0x01;

uint16_t handleOf(const DazaruBaseTask& task) { return static_cast<uint16_t>(task.mHandle); }

// The bytes at the start of the record's message, as many as fit with the final zero.
void putMessage(BaseMessage& record, const std::vector<uint8_t>& bytes) {
    // At most one byte less than the buffer is copied, so the last byte of message is left
    // untouched.
    const size_t n = std::min(bytes.size(), sizeof record.message - 1);
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (n != 0) std::memcpy(record.message, bytes.data(), n);
}

}  // namespace

// ---- commands ----

VoveLEAScan::VoveLEAScan(uint16_t handle) : LeaDongleCmd(handle, kVoveLEAScanRow) {}

void VoveLEAScan::genPacket(std::vector<uint8_t>& out) {
    // The duration goes low byte first: 10 is sent as 0A 00, and 300 (0x012C) as 2C 01.
    build({mScan, static_cast<uint8_t>(mDuration & 0xFF), static_cast<uint8_t>(mDuration >> 8)}, out);
}

VoveLEAConnect::VoveLEAConnect(uint16_t handle) : LeaDongleCmd(handle, kVoveLEAConnectRow) {}

void VoveLEAConnect::genPacket(std::vector<uint8_t>& out) {
    std::vector<uint8_t> payload{mFlag};
    payload.insert(payload.end(), mAddress.begin(), mAddress.end());
    build(std::move(payload), out);
}

bool VoveLEAConnect::respParser(const std::vector<uint8_t>& frame) {
    if (!LeaDongleCmd::respParser(frame)) return false;
    AnswerReader answer(*this);
    uint8_t echo = 0;
    // The row's minimum of 7 bytes covers only bytes 0 to 6, so byte 7 can be absent and the read
    // has to be tested.
    if (!answer.u8(kDataOffset, echo)) return false;
    if (!echoesAddress(kConnectAddressOffset, mAddress, "connect address check fail.")) return false;
    // Only echo 1 files a record. Another value, such as the 0 of a disconnect, still leaves the
    // command accepted, with no record.
    if (echo == 1) {
        auto record = std::make_shared<LEAConnectResult>();
        record->mAddress = mAddress;
        addResult(std::move(record));
    }
    return true;
}

VoveLEAGetDeviceStatus::VoveLEAGetDeviceStatus(uint16_t handle) : LeaDongleCmd(handle, kVoveLEAGetDeviceStatusRow) {
    // The status byte is this parser's to judge; the rest of the base check holds.
    mNoStatusByte = true;
}

void VoveLEAGetDeviceStatus::genPacket(std::vector<uint8_t>& out) { build(mAddress, out); }

bool VoveLEAGetDeviceStatus::respParser(const std::vector<uint8_t>& frame) {
    if (!LeaDongleCmd::respParser(frame)) return false;
    AnswerReader answer(*this);
    uint8_t status = 0;
    if (!answer.u8(kStatusOffset, status)) return false;
    // An unknown-device answer is judged by byte 6 alone, so 7 bytes are enough for it. Any other
    // status must be followed by the address asked about.
    if (status != kUnknownDevice && !echoesAddress(kDataOffset, mAddress, "device address check fail.")) return false;
    // True for every status except 0xFF, including those that mark the command unsuccessful;
    // getResult uses it to choose the kind of report.
    mKnownDevice = status != kUnknownDevice;
    auto record = std::make_shared<LEAStatusResult>();
    if (status == kUnknownDevice) {
        record->state = 0;
        record->address = mAddress;
        // Pads with zeros or cuts, so the record's address has seven bytes whatever length was
        // asked about.
        record->address.resize(kLeaAddressLength, 0);
        record->remote_handle_id = kNoRemoteId;
        record->group_id = 0xFF;
        record->group_extra = 0xFF;
    } else {
        uint8_t id = 0;
        // These reads reach byte 16, so the answer needs 17 bytes. A shorter one returns here,
        // before mResults is cleared, and leaves an earlier record in place.
        if (!answer.bytes(kDataOffset, kLeaAddressLength, record->address) || !answer.u8(kStatusIdOffset, id) ||
            !answer.u8(kStatusIdOffset + 1, record->group_id) || !answer.u8(kStatusIdOffset + 2, record->group_extra))
            return false;
        record->state = 1;
        record->remote_handle_id = id;
        // The link type is not taken from the answer but from the local device, low byte only.
        // With no local device the record keeps its initial link type.
        const std::shared_ptr<DeviceState> local = deviceDirectory().localStateOf(mHandle);
        if (local) record->link_type = static_cast<uint8_t>(local->mDongleLinkMode.load() & 0xFF);
        if (status != 0) {
            // Filed, but the engine resends the command and finally reports it failed.
            mCmdStatus = false;
            mResultCode = ResultCode::ErrorStatus;
        }
    }
    // A resend's answer replaces what an earlier one filed.
    mResults.clear();
    addResult(std::move(record));
    return true;
}

VoveLEARemovePairedRecord::VoveLEARemovePairedRecord(uint16_t handle)
    : LeaDongleCmd(handle, kVoveLEARemovePairedRecordRow) {}

void VoveLEARemovePairedRecord::genPacket(std::vector<uint8_t>& out) { build(mAddress, out); }

bool VoveLEARemovePairedRecord::respParser(const std::vector<uint8_t>& frame) {
    if (!LeaDongleCmd::respParser(frame)) return false;
    if (!echoesAddress(kDataOffset, mAddress, "device address check fail.")) return false;
    // Reached only once the echoed address matches, so an answer about another device cannot
    // remove this one. The removal happens during parsing and does not wait for the task's
    // getResult.
    deviceDirectory().removeRemoteDevice(mHandle, mAddress);
    return true;
}

VoveLEAGetActiveDev::VoveLEAGetActiveDev(uint16_t handle) : LeaDongleCmd(handle, kVoveLEAGetActiveDevRow) {}

void VoveLEAGetActiveDev::genPacket(std::vector<uint8_t>& out) { build({kReadActive, 0xFF}, out); }

bool VoveLEAGetActiveDev::respParser(const std::vector<uint8_t>& frame) {
    // Reading and selecting share one command id, so the echoed operation byte keeps a select's
    // answer from being taken for a read's. The base check comes first, and its failure skips the
    // echo test.
    if (!LeaDongleCmd::respParser(frame) || !echoesOperation(kReadActive)) return false;
    AnswerReader answer(*this);
    uint8_t id = 0;
    // Byte 8 lies beyond the 7-byte minimum; if it is missing, the answer is refused and no id is
    // kept.
    if (!answer.u8(kActiveIdOffset, id)) return false;
    keep({id});
    return true;
}

VoveLEASwitchActiveDev::VoveLEASwitchActiveDev(uint16_t handle) : LeaDongleCmd(handle, kVoveLEASwitchActiveDevRow) {}

void VoveLEASwitchActiveDev::genPacket(std::vector<uint8_t>& out) { build({kSelectActive, mDeviceId}, out); }

bool VoveLEASwitchActiveDev::respParser(const std::vector<uint8_t>& frame) {
    // Nothing is filed here, which is why the task reports the id it asked for.
    return LeaDongleCmd::respParser(frame) && echoesOperation(kSelectActive);
}

// ---- tasks ----

LEAScanTask::LEAScanTask(uint16_t handle) : DazaruBaseTask(handle, kLEAScanTaskRow) {}

void LEAScanTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = std::make_shared<VoveLEAScan>(handleOf(*this));
    cmd->mScan = mScan;
    cmd->mDuration = mDuration;
    appendLeaCmd(*this, std::move(cmd));
}

std::shared_ptr<BaseMessage> LEAScanTask::getResult() { return makeResult(); }

// The row supplies both the task's identity and the flag, so connect (1) and disconnect (0) share
// the code below.
LeaConnectionTask::LeaConnectionTask(uint16_t handle, const LeaConnectTaskRow& row)
    : DazaruBaseTask(handle, row.task), mFlag(row.flag) {}

void LeaConnectionTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = std::make_shared<VoveLEAConnect>(handleOf(*this));
    cmd->mFlag = mFlag;
    // The task's address starts empty and replaces the command's seven zeros. It must be set
    // before the list is built, or the payload would be the flag alone.
    cmd->mAddress = mAddress;
    appendLeaCmd(*this, std::move(cmd));
}

std::shared_ptr<BaseMessage> LeaConnectionTask::getResult() { return makeResult(); }

LEAGetDeviceStatusTask::LEAGetDeviceStatusTask(uint16_t handle) : DazaruBaseTask(handle, kLEAGetDeviceStatusTaskRow) {}

void LEAGetDeviceStatusTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = std::make_shared<VoveLEAGetDeviceStatus>(handleOf(*this));
    cmd->mAddress = mAddress;
    mCmd = appendLeaCmd(*this, std::move(cmd));
}

std::shared_ptr<BaseMessage> LEAGetDeviceStatusTask::getResult() {
    auto result = makeResult();
    // resultOf gives the base type. The cast yields null for a missing record as well as for one
    // of another type, and both take the else branch.
    const auto* record = dynamic_cast<const LEAStatusResult*>(resultOf(mCmd));
    if (record) {
        // Applied for any filed record, even one whose status left the command unsuccessful. A
        // 0xFF status is passed as UnknownStatus, the others as Full.
        deviceDirectory().updateRemoteDeviceStatus(handleOf(*this), *record,
                                                   mCmd->mKnownDevice ? LeaReport::Full : LeaReport::UnknownStatus);
        putMessage(*result, record->address);
    } else {
        putMessage(*result, mAddress);
    }
    // Called last, with the message already filled, and also when no record was filed and the list
    // stayed as it was.
    if (mOnDeviceStatus) mOnDeviceStatus();
    return result;
}

LEARemovePairedRecordTask::LEARemovePairedRecordTask(uint16_t handle)
    : DazaruBaseTask(handle, kLEARemovePairedRecordTaskRow) {}

void LEARemovePairedRecordTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = std::make_shared<VoveLEARemovePairedRecord>(handleOf(*this));
    cmd->mAddress = mAddress;
    appendLeaCmd(*this, std::move(cmd));
}

std::shared_ptr<BaseMessage> LEARemovePairedRecordTask::getResult() { return makeResult(); }

LEAGetActiveDevTask::LEAGetActiveDevTask(uint16_t handle) : DazaruBaseTask(handle, kLEAGetActiveDevTaskRow) {}

void LEAGetActiveDevTask::genTaskCmdList() {
    mTaskCmdList.clear();
    mCmd = appendLeaCmd(*this, std::make_shared<VoveLEAGetActiveDev>(handleOf(*this)));
}

std::shared_ptr<BaseMessage> LEAGetActiveDevTask::getResult() {
    const VoveBaseResult* record = resultOf(mCmd);
    // Both tests guard the read of the first byte; without a kept id the value reported is 0.
    const bool held = record && !record->mData.empty();
    return makeResult(held ? record->mData[0] : 0);
}

LEASwitchActiveDevTask::LEASwitchActiveDevTask(uint16_t handle) : DazaruBaseTask(handle, kLEASwitchActiveDevTaskRow) {}

void LEASwitchActiveDevTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = std::make_shared<VoveLEASwitchActiveDev>(handleOf(*this));
    // Replaces the command's default 0xFF before the frame is built with operation byte 01 in
    // front of it.
    cmd->mDeviceId = mDeviceId;
    appendLeaCmd(*this, std::move(cmd));
}

std::shared_ptr<BaseMessage> LEASwitchActiveDevTask::getResult() { return makeResult(mDeviceId); }
