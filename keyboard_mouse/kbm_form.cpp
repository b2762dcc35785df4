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

std::string lowerHex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

std::string valuesText(KbmPayload form, const KbmValues& v, const KbmBytes& bytes) {
    switch (form) {
    case KbmPayload::None: return "";
    case KbmPayload::StageAndWord: return std::to_string(v[1]);
    case KbmPayload::ThreeWords:
        return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
    case KbmPayload::Bytes: return std::string(bytes.begin(), bytes.end());
    case KbmPayload::IdTypeAndBytes: return std::to_string(v[0]) + ",keytype:" + std::to_string(v[1]);
    default: return std::to_string(v[0]);
    }
}

// Copies the bytes to the start of the message field, never past it.
void copyToMessage(BaseMessage& record, const std::vector<uint8_t>& bytes, size_t from = 0) {
    if (from >= bytes.size()) return;
    std::memcpy(record.message, bytes.data() + from, std::min(bytes.size() - from, sizeof record.message));
}

}  // namespace

uint32_t kbmRoute(uint16_t handle) {
    std::shared_ptr<FotaData> data = FotaDataMap::getInstance().getFotaData(handle);
    return data ? data->mCmdRecipient.load() : 0;
}

void routeKbmCmd(BaseVovePacket& cmd, const std::string& name, uint16_t handle, bool local) {
    cmd.mName = name;
    cmd.mCmdRecipient = local ? 0 : kbmRoute(handle);
}

// ---- command ----

KbmCmd::KbmCmd(uint16_t handle, const KbmCmdRow& row, KbmValues values, KbmBytes bytes)
    : BaseVovePacket(handle), mRow(row), mValues(values), mBytes(std::move(bytes)) {
    mName = nameWithHandle(row.name, handle);
    mVoveCmdId = row.cmdId;
    mRespType = row.respType;
    mNoStatusByte = row.noStatus;
    mTimeout = row.timeout;
    mMaxRetry = row.maxRetry;
    if (row.valueLine) LogSinkRegistry::log(handle, 2, row.valueLine + valuesText(row.payload, values, mBytes));
}

void KbmCmd::genVovePacket() {
    if (mRow.frameLine)
        LogSinkRegistry::log(mHandle, 2,
                             mRow.frameLine + (mRow.payload == KbmPayload::IdTypeAndBytes ? lowerHex(mBytes) : ""));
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
    case KbmPayload::ByteAndTwoWords:
        putLe(mPayload, mValues[0], 1);
        putLe(mPayload, mValues[1], 4);
        putLe(mPayload, mValues[2], 4);
        break;
    case KbmPayload::TwoWords:
        putLe(mPayload, mValues[0], 4);
        putLe(mPayload, mValues[1], 4);
        break;
    case KbmPayload::ByteWordBytes:
        putLe(mPayload, mValues[0], 1);
        putLe(mPayload, mValues[1], 4);
        mPayload.insert(mPayload.end(), mBytes.begin(), mBytes.end());
        break;
    case KbmPayload::Bytes: mPayload = mBytes; break;
    case KbmPayload::IdTypeAndBytes:
        putLe(mPayload, mValues[0], 1);
        putLe(mPayload, mValues[1], 1);
        mPayload.insert(mPayload.end(), mBytes.begin(), mBytes.end());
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
    return keep();
}

bool KbmCmd::keep() {
    auto record = std::make_shared<VoveBaseResult>();
    const auto dataBegin = mPureResp.begin() + static_cast<std::ptrdiff_t>(std::min(kDataOffset, mPureResp.size()));
    switch (mRow.keep) {
    case KbmKeep::None: return true;
    case KbmKeep::Whole: record->mData = mPureResp; break;
    case KbmKeep::Data: record->mData.assign(dataBegin, mPureResp.end()); break;
    case KbmKeep::Data12: {
        const size_t n = std::min<size_t>(kMaxRawData, static_cast<size_t>(mPureResp.end() - dataBegin));
        record->mData.assign(dataBegin, dataBegin + static_cast<std::ptrdiff_t>(n));
        break;
    }
    case KbmKeep::Status:
        // The base check held the status byte at offset 6.
        record->mData.assign(1, mPureResp.size() > mStatusIndex ? mPureResp[mStatusIndex] : 0);
        break;
    }
    addResult(record);
    return true;
}

// ---- task ----

KbmTask::KbmTask(uint16_t handle, const KbmTaskRow& row, KbmValues values, KbmBytes bytes)
    : DazaruBaseTask(handle, row.task), mRow(row), mValues(values), mBytes(std::move(bytes)) {
    if (row.ctorLine) logLine(row.ctorLine);
}

void KbmTask::logLine(const std::string& text) const {
    LogSinkRegistry::log(static_cast<uint16_t>(mHandle), 2, className() + text);
}

std::string KbmTask::genLine() const { return mRow.genLine ? std::string(" genTaskCmdList()") + mRow.genLine : ""; }

void KbmTask::genTaskCmdList() {
    const std::string line = genLine();
    if (!line.empty()) logLine(line);
    mTaskCmdList.clear();
    std::shared_ptr<KbmCmd> cmd = makeCmd();
    if (!cmd) return;
    routeKbmCmd(*cmd, mName, static_cast<uint16_t>(mHandle), mRow.localRoute);
    if (mRow.keyboardCmdId != 0 && isKeyboard()) cmd->mVoveCmdId = mRow.keyboardCmdId;
    cmd->genVovePacket();
    mTaskCmdList.push_back(std::move(cmd));
}

const std::vector<uint8_t>* KbmTask::keptData() const {
    const auto it = mResultMap.find(mName);
    return it == mResultMap.end() || !it->second ? nullptr : &it->second->mData;
}

std::shared_ptr<BaseMessage> KbmTask::getResult() {
    auto record = std::make_shared<BaseMessage>();
    const bool keyboard = mRow.keyboardResultType != 0 && isKeyboard();
    record->type = keyboard ? mRow.keyboardResultType : mResultType;
    record->status = EngineStatus::Success;
    switch (mRow.kindLine) {
    case KbmKindLine::None: break;
    case KbmKindLine::ByDeviceType: logLine(keyboard ? " getResults(keyboard)" : " getResults(mouse)"); break;
    case KbmKindLine::Keyboard: logLine(" getResults(keyboard)"); break;
    case KbmKindLine::Plain: logLine(" getResults"); break;
    }
    static const std::vector<uint8_t> kNone;
    const std::vector<uint8_t>* data = keptData();
    decode(*record, data ? *data : kNone);
    complete();
    return record;
}

void KbmTask::complete() {
    if (!mCompletion) return;
    // Taken out first: a second getResult finds none.
    std::function<void()> completion = std::move(mCompletion);
    mCompletion = nullptr;
    completion();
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
        case 0: break;
        case 4: message = "Device is disconnect ,set Report Rate Fail: " + std::to_string(rate) + " "; break;
        case 10: message = "Not Support Set Report Rate : " + std::to_string(rate); break;
        default: message = "Not Support Report Rate : " + std::to_string(rate); break;
        }
        record.status = data[6] == 0 ? EngineStatus::Success : EngineStatus::Fail;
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
        copyToMessage(record, data);
        break;
    case KbmDecode::Raw: copyToMessage(record, data); break;
    case KbmDecode::FirstAndRest:
        record.value1 = dataByte(data, 0);
        logLine(" extra1=" + std::to_string(dataByte(data, 0)));
        copyToMessage(record, data, 1);
        break;
    case KbmDecode::Quiet: return;
    case KbmDecode::McuVersion: {
        if (!keptData()) {
            record.status = EngineStatus::Fail;
            return;
        }
        logLine(" getResult_hex_str=" + toHexString(data));
        std::string text;
        for (size_t i = 6; i < data.size() && data[i] != 0; ++i) text += static_cast<char>(data[i]);
        logLine(" GET_USB_MCU_VERSION=" + text);
        std::snprintf(record.message, sizeof record.message, "%s", text.c_str());
        return;
    }
    }
    logLine(" getResult_hex_str=" + toHexString(data));
}
