/*
 * Checks the answers of NV reads and builds the one-word payloads of other NV packets. A read
 * fixes its key in the constructor, and respParser() compares the answer with it before storing
 * the record for the task to collect.
 */
#include "mmi/mmi_nv_cmd.h"

#include <algorithm>
#include <memory>

#include "engine/answer_reader.h"
#include "engine/common_queries.h"
#include "mmi/mmi_task.h"
#include "mmi/module_setting_cmd.h"

namespace {
constexpr size_t kNvKeyOffset = 7;
constexpr size_t kAddressOffset = 21;
constexpr size_t kAddressLength = 6;
}  // namespace

MmiNvReadCmd::MmiNvReadCmd(uint16_t handle, const MmiNvReadRow& row)
    : NvReadPacket(handle), mForm(row.form), mKeepEmpty(row.keepEmpty), mMinDataRespLength(row.minRespLength) {
    // Capped at the data offset so that an answer without data can pass the base's length check;
    // respParser() applies the row's full length once there is data.
    mMinRespLength = std::min<uint32_t>(row.minRespLength, kNvDataOffset);
    mNoStatusByte = !row.checkStatus;
    mName = mmiName(row.className, handle);
    mNvKey = row.oldKey == row.newKey
                 ? row.oldKey
                 : queries::nvKeyByKvfs(queries::handleKvfsVersion(handle), row.oldKey, row.newKey);
}

bool MmiNvReadCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame) || !answerWordIs(*this, kNvKeyOffset, mNvKey, "check nv id fail!"))
        return false;
    std::vector<uint8_t> data;
    if (!checkNvAnswerLength(*this, &data)) return false;
    if (!data.empty() && !AnswerReader(*this).holds(mMinDataRespLength)) return false;
    // An empty answer succeeds either way. Without mKeepEmpty it leaves no result; with it, an
    // empty record is stored.
    if (data.empty() && !mKeepEmpty) return true;
    // The address is bytes 10-15 of the data, whatever length the device stated.
    if (!data.empty() && mForm == NvRecordForm::Address &&
        !AnswerReader(*this).bytes(kAddressOffset, kAddressLength, data))
        return false;
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = std::move(data);
    addResult(std::move(record));
    return true;
}

void NvKeyPacket::genOwnPacket(std::vector<uint8_t>& out) { genOneWordPacket(*this, mNvKey, out); }

void NvReclaimPacket::genOwnPacket(std::vector<uint8_t>& out) {
    // Only the low 16 bits are sent: 0x12345 goes out as 0x2345.
    genOneWordPacket(*this, static_cast<uint16_t>(mReclaimArgument & 0xFFFF), out);
}

MmiCmdCopies mmiReloadCopies(uint16_t handle, uint16_t nvKey) {
    MmiCmdCopies copies;
    copies.className = "ReloadNvCmd";
    // Captures by value because the function outlives this call. The side is ignored: both earbuds
    // reload the same key.
    copies.make = [handle, nvKey](MmiSide, const std::string& name, uint32_t route) {
        auto cmd = std::make_shared<ReloadNvCmd>(handle);
        cmd->mNvKey = nvKey;
        return mmiCopy(cmd, name, route);
    };
    return copies;
}
