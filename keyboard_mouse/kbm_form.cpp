#include "keyboard_mouse/kbm_form.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/codes.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr size_t kDataOffset = 7;
constexpr size_t kMaxRawData = 12;

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Data byte i, 0 when the answer has none.
uint8_t dataByte(const std::vector<uint8_t>& data, size_t i) { return i < data.size() ? data[i] : 0; }

std::string valuesText(KbmPayload form, const KbmValues& v) {
    switch (form) {
    case KbmPayload::StageAndWord: return std::to_string(v[1]);
    case KbmPayload::ThreeWords:
        return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
    default: return std::to_string(v[0]);
    }
}

}  // namespace

uint32_t kbmRoute(uint16_t handle) {
    std::shared_ptr<FotaData> data = FotaDataMap::getInstance().getFotaData(handle);
    return data ? data->mCmdRecipient.load() : 0;
}

// ---- command ----

KbmCmd::KbmCmd(uint16_t handle, const KbmCmdRow& row, KbmValues values)
    : BaseVovePacket(handle), mRow(row), mValues(values) {
    mName = nameWithHandle(row.name, handle);
    mVoveCmdId = row.cmdId;
    mRespType = row.respType;
    mNoStatusByte = row.noStatus;
    mTimeout = row.timeout;
    mMaxRetry = row.maxRetry;
    if (row.valueLine) LogSinkRegistry::log(handle, 2, row.valueLine + valuesText(row.payload, values));
}

void KbmCmd::genVovePacket() {
    if (mRow.frameLine) LogSinkRegistry::log(mHandle, 2, mRow.frameLine);
    mPayload.clear();
    switch (mRow.payload) {
    case KbmPayload::None: break;
    case KbmPayload::Byte: putLe(mPayload, mValues[0], 1); break;
    case KbmPayload::Word: putLe(mPayload, mValues[0], 2); break;
    case KbmPayload::StageAndWord:
        putLe(mPayload, mValues[0], 1);
        putLe(mPayload, mValues[1], 2);
        break;
    case KbmPayload::ThreeWords:
        for (uint32_t v : mValues) putLe(mPayload, v, 4);
        break;
    }
    std::vector<uint8_t> out;
    genRawVovePacket(out);
}

bool KbmCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame)) {
        mResultCode = ResultCode::ErrorStatus;
        return false;
    }
    const std::string label = mRow.parserLine ? mRow.parserLine : std::string(mRow.name) + " respParser=";
    LogSinkRegistry::log(mHandle, 2, label + toHexString(mPureResp));
    auto record = std::make_shared<VoveBaseResult>();
    const auto dataBegin = mPureResp.begin() + static_cast<std::ptrdiff_t>(std::min(kDataOffset, mPureResp.size()));
    switch (mRow.keep) {
    case KbmKeep::Whole: record->mData = mPureResp; break;
    case KbmKeep::Data: record->mData.assign(dataBegin, mPureResp.end()); break;
    case KbmKeep::Data12: {
        const size_t n = std::min<size_t>(kMaxRawData, static_cast<size_t>(mPureResp.end() - dataBegin));
        record->mData.assign(dataBegin, dataBegin + static_cast<std::ptrdiff_t>(n));
        break;
    }
    }
    addResult(record);
    return true;
}

// ---- task ----

KbmTask::KbmTask(uint16_t handle, const KbmTaskRow& row, KbmValues values)
    : DazaruBaseTask(handle, row.task), mRow(row), mValues(values) {
    logLine("()");
}

void KbmTask::logLine(const std::string& text) const {
    LogSinkRegistry::log(static_cast<uint16_t>(mHandle), 2, className() + text);
}

void KbmTask::genTaskCmdList() {
    logLine(std::string(" genTaskCmdList()") + (mRow.genLine ? mRow.genLine : ""));
    mTaskCmdList.clear();
    std::shared_ptr<KbmCmd> cmd = makeCmd();
    if (!cmd) return;
    cmd->mName = mName;
    cmd->mCmdRecipient = kbmRoute(static_cast<uint16_t>(mHandle));
    cmd->genVovePacket();
    mTaskCmdList.push_back(std::move(cmd));
}

const std::vector<uint8_t>* KbmTask::keptData() const {
    const auto it = mResultMap.find(mName);
    return it == mResultMap.end() || !it->second ? nullptr : &it->second->mData;
}

std::shared_ptr<BaseMessage> KbmTask::getResult() {
    auto record = std::make_shared<BaseMessage>();
    const bool keyboard = mRow.keyboardResultType != 0 && mDeviceType == kKbmKeyboard;
    record->type = keyboard ? mRow.keyboardResultType : mResultType;
    record->status = EngineStatus::Success;
    if (mRow.kindLine == KbmKindLine::Keyboard || (mRow.kindLine == KbmKindLine::ByDeviceType && keyboard))
        logLine(" getResults(keyboard)");
    else if (mRow.kindLine == KbmKindLine::ByDeviceType)
        logLine(" getResults(mouse)");
    static const std::vector<uint8_t> kNone;
    const std::vector<uint8_t>* data = keptData();
    decode(*record, data ? *data : kNone);
    return record;
}

void KbmTask::decode(BaseMessage& record, const std::vector<uint8_t>& kept) {
    std::vector<uint8_t> data = kept;
    switch (mRow.decode) {
    case KbmDecode::None: break;
    case KbmDecode::ReportRateStatus: {
        record.status = -1;
        if (data.size() < kDataOffset) return;
        logLine(" getResult_hex_str=" + toHexString(data));
        const uint32_t rate = mValues[0];
        std::string message;
        switch (data[6]) {
        case 0: record.status = EngineStatus::Success; break;
        case 4: message = "Device is disconnect ,set Report Rate Fail: " + std::to_string(rate) + " "; break;
        case 10: message = "Not Support Set Report Rate : " + std::to_string(rate); break;
        default: message = "Not Support Report Rate : " + std::to_string(rate); break;
        }
        if (data[6] != 0) record.status = EngineStatus::Fail;
        std::snprintf(record.message, sizeof record.message, "%s", message.c_str());
        return;
    }
    case KbmDecode::Word: record.value1 = dataByte(data, 0) | dataByte(data, 1) << 8; break;
    case KbmDecode::Byte: record.value1 = dataByte(data, 0); break;
    case KbmDecode::Low7Bits:
        record.value1 = dataByte(data, 0) & 0x7F;
        record.value2 = mValues[0] & 0xFF;
        break;
    case KbmDecode::Battery:
        record.value1 = dataByte(data, 0);
        record.value2 = dataByte(data, 1);
        logLine(" is chargering (extra1)=" + std::to_string(dataByte(data, 0)));
        logLine(" battery (extra2)=" + std::to_string(dataByte(data, 1)));
        return;
    case KbmDecode::Dpi:
        if (data.size() > 1) {
            record.value1 = (data[1] & 0x80) ? 1.0 : 0.0;
            data[1] &= 0x7F;
        }
        std::memcpy(record.message, data.data(), std::min(data.size(), sizeof record.message));
        break;
    case KbmDecode::Raw:
        std::memcpy(record.message, data.data(), std::min(data.size(), sizeof record.message));
        break;
    }
    logLine(" getResult_hex_str=" + toHexString(data));
}
