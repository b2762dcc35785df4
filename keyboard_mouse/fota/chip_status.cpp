#include "keyboard_mouse/fota/chip_status.h"

#include <cstdio>

#include "engine/answer_reader.h"
#include "engine/codes.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "fota/fota_cmds.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"
#include "libLinker/physical/string_utils.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr size_t kStatusAnswerSize = 122;

// One area's fields in the status answer, from their first offset.
struct AreaOffsets {
    size_t status;
    size_t start;
    size_t checksum;
    size_t version;
    size_t category;
};
constexpr AreaOffsets kArea1 = {8, 9, 13, 17, 33};
constexpr AreaOffsets kArea2 = {65, 66, 70, 74, 90};
constexpr size_t kVersionSize = 16;
constexpr size_t kCategorySize = 32;

// A text field: its bytes up to its first zero, or all of them.
std::string textField(const std::vector<uint8_t>& answer, size_t at, size_t size) {
    std::string text;
    for (size_t i = at; i < at + size && answer[i] != 0; ++i) text += static_cast<char>(answer[i]);
    return text;
}

std::string hexWord(uint32_t value) { return formatString("0x%x", value); }

}  // namespace

// ---- the status answer ----

Vove9275GetStatus::Vove9275GetStatus(uint16_t handle, KbmValues, KbmBytes) : KbmCmd(handle, kbm_rows::kGetStatusCmd) {}

bool Vove9275GetStatus::keep() {
    if (mPureResp.size() < kStatusAnswerSize) {
        LogSinkRegistry::log(mHandle, 0, "Vove9275GetStatus ERROR payload not enough");
        return false;
    }
    auto line = [this](const std::string& text) { LogSinkRegistry::log(mHandle, 2, "Vove9275GetStatus " + text); };
    AnswerReader answer(*this);
    RU9275ChipStatus s;
    answer.u8(7, s.code_area);
    line("code_area=" + std::to_string(s.code_area));
    struct Area {
        const char* name;
        const AreaOffsets& at;
        uint8_t& status;
        uint32_t& start;
        uint32_t& checksum;
        std::string& version;
        std::string& category;
    };
    for (const Area& a : {Area{"area1", kArea1, s.area1_status, s.area1_start_address, s.area1_checksum,
                               s.area1_version, s.area1_product_category},
                          Area{"area2", kArea2, s.area2_status, s.area2_start_address, s.area2_checksum,
                               s.area2_version, s.area2_product_category}}) {
        // All held: the answer has its 122 bytes.
        answer.u8(a.at.status, a.status);
        answer.u32le(a.at.start, a.start);
        answer.u32le(a.at.checksum, a.checksum);
        a.version = textField(mPureResp, a.at.version, kVersionSize);
        line("after_copy=" + a.version);
        a.category = textField(mPureResp, a.at.category, kCategorySize);
        line("after_copy=" + a.category);
        const std::string name = a.name;
        line(name + "_status=" + std::to_string(a.status));
        line(name + "_start_address=" + hexWord(a.start));
        line(name + "_checksum=" + hexWord(a.checksum));
        line(name + "_version=" + a.version);
        line(name + "_product_category=" + a.category);
    }
    if (std::shared_ptr<RU9275FotaData> data = RU9275FotaDataMap::getInstance().getRU9275FotaData(mHandle))
        data->setStatus(std::move(s));
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = mPureResp;
    addResult(record);
    return true;
}

// ---- status read ----

RU9275GetStatusTask::RU9275GetStatusTask(uint16_t handle) : KbmTask(handle, kbm_rows::kGetStatusTask) {}

std::shared_ptr<KbmCmd> RU9275GetStatusTask::makeCmd() const {
    return std::make_shared<Vove9275GetStatus>(static_cast<uint16_t>(mHandle));
}

void RU9275GetStatusTask::decode(BaseMessage&, const std::vector<uint8_t>& data) {
    if (keptData()) LogSinkRegistry::log(static_cast<uint16_t>(mHandle), 2, "RU9275GetStatus getResult_hex_str=" + toHexString(data));
}

// ---- version ----

RU9275GetVersionTask::RU9275GetVersionTask(uint16_t handle) : KbmTask(handle, kbm_rows::kGetVersionTask) {}

std::shared_ptr<KbmCmd> RU9275GetVersionTask::makeCmd() const {
    return std::make_shared<Vove9275GetStatus>(static_cast<uint16_t>(mHandle));
}

void RU9275GetVersionTask::genTaskCmdList() {
    mTaskCmdList.clear();
    std::shared_ptr<KbmCmd> cmd = makeCmd();
    routeKbmCmd(*cmd, cmd->mName, static_cast<uint16_t>(mHandle));
    logLine(" CmdRecipient=" + std::to_string(cmd->mCmdRecipient));
    if (mProbeWaitMs != 0) {
        cmd->mMaxRetry = 0;
        cmd->mTimeout = mProbeWaitMs;
    }
    cmd->genVovePacket();
    mTaskCmdList.push_back(std::move(cmd));
}

void RU9275GetVersionTask::decode(BaseMessage& record, const std::vector<uint8_t>&) {
    std::shared_ptr<RU9275FotaData> data = RU9275FotaDataMap::getInstance().getRU9275FotaData(static_cast<uint16_t>(mHandle));
    const RU9275ChipStatus s = data ? data->status() : RU9275ChipStatus{};
    const bool area2 = s.area1_start_address != kBootloaderMark && s.code_area == 2;
    const std::string text = area2 ? s.area2_version + "," + s.area2_product_category
                                   : s.area1_version + "," + s.area1_product_category;
    std::snprintf(record.message, sizeof record.message, "%s", text.c_str());
}

// ---- update information ----

RU9275QueryFotaInfoTask::RU9275QueryFotaInfoTask(uint16_t handle) : KbmTask(handle, kbm_rows::kQueryFotaInfoTask) {}

std::shared_ptr<KbmCmd> RU9275QueryFotaInfoTask::makeCmd() const {
    return std::make_shared<Vove9275GetStatus>(static_cast<uint16_t>(mHandle));
}

void RU9275QueryFotaInfoTask::genTaskCmdList() {
    mTaskCmdList.clear();
    std::shared_ptr<KbmCmd> status = makeCmd();
    routeKbmCmd(*status, nameWithHandle("GetStatus", static_cast<uint16_t>(mHandle)), static_cast<uint16_t>(mHandle));
    status->genVovePacket();
    mTaskCmdList.push_back(std::move(status));
    if (mSendFotaStart == 0) return;
    // After the status: the device switches its link once it takes the update start.
    auto start = std::make_shared<VoveFotaStart>(static_cast<uint16_t>(mHandle));
    routeKbmCmd(*start, nameWithHandle("START_FOTA", static_cast<uint16_t>(mHandle)), static_cast<uint16_t>(mHandle));
    start->mRole = 0;
    std::vector<uint8_t> frame;
    start->genPacket(frame);
    mTaskCmdList.push_back(std::move(start));
}

std::shared_ptr<BaseMessage> RU9275QueryFotaInfoTask::getResult() {
    auto record = std::make_shared<BaseMessage>();
    record->type = mResultType;
    record->status = EngineStatus::Success;
    const auto it = mResultMap.find(nameWithHandle("GetStatus", static_cast<uint16_t>(mHandle)));
    if (it != mResultMap.end() && it->second)
        LogSinkRegistry::log(static_cast<uint16_t>(mHandle), 2, "GetStatus getResult_hex_str=" + toHexString(it->second->mData));
    complete();
    return record;
}

// ---- readiness ----

RU9275FotaQueryReadyTask::RU9275FotaQueryReadyTask(uint16_t handle) : KbmTask(handle, kbm_rows::kFotaQueryReadyTask) {
    mName = nameWithHandle("FotaQueryReadyTask", handle);
}

std::shared_ptr<KbmCmd> RU9275FotaQueryReadyTask::makeCmd() const {
    return std::make_shared<Vove9275FotaQueryReady>(static_cast<uint16_t>(mHandle));
}

void RU9275FotaQueryReadyTask::decode(BaseMessage&, const std::vector<uint8_t>&) {
    logLine(" getResults()");
    if (!keptData()) return;
    if (std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(mHandle))) {
        fota->IsCIS2BLEReady = 1;
        logLine(" IsCIS2BLEReady=1");
    }
}
