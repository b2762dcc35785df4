#include "keyboard_mouse/rgb/rgb_save.h"

#include <algorithm>
#include <fstream>

#include "engine/answer_reader.h"
#include "engine/digest.h"
#include "engine/hex_util.h"
#include "engine/image_blocks.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/physical/string_utils.h"

namespace {

constexpr size_t kStatusAnswerSize = 9;
constexpr size_t kWriteAnswerSize = 11;
constexpr size_t kStatusOffset = 6;
constexpr size_t kDataOffset = 7;

void line(uint16_t handle, const std::string& text, int level = 2) { LogSinkRegistry::log(handle, level, text); }

void putLe(KbmBytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Offset, store id, CRC-8, then the block: the bytes given and 0xFF to 256.
KbmBytes blockPayload(uint32_t offset, uint16_t storeId, const uint8_t* data, size_t length) {
    uint8_t block[kProgramPageSize];
    std::fill(block, block + kProgramPageSize, 0xFF);
    std::copy(data, data + std::min<size_t>(length, kProgramPageSize), block);
    KbmBytes payload;
    putLe(payload, offset, 4);
    putLe(payload, storeId, 2);
    payload.push_back(calcCrc8(block, kProgramPageSize));
    payload.insert(payload.end(), block, block + kProgramPageSize);
    return payload;
}

KbmBytes closePayload(uint16_t storeId, uint16_t length, uint32_t checksum, uint8_t param) {
    KbmBytes payload;
    putLe(payload, 0, 4);
    putLe(payload, storeId, 2);
    putLe(payload, length, 2);
    putLe(payload, checksum, 4);
    payload.push_back(param);
    return payload;
}

std::shared_ptr<RgbSaveJob> jobOrEmpty(std::shared_ptr<RgbSaveJob> job) {
    return job ? std::move(job) : std::make_shared<RgbSaveJob>();
}

}  // namespace

RgbFileCheck readRgbFile(uint16_t handle, const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in.is_open()) return RgbFileCheck::OpenFail;
    const std::streamoff end = in.tellg();
    const uint64_t size = end > 0 ? static_cast<uint64_t>(end) : 0;
    line(handle, "RU9275KBMouseRGBSaveTask RGB data file_size=" + std::to_string(size));
    if (size > kRgbFileLimit) return RgbFileCheck::TooLarge;
    if (bytes) {
        // No more than was checked, should the file grow meanwhile.
        bytes->assign(static_cast<size_t>(size), 0);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size));
        bytes->resize(static_cast<size_t>(in.gcount()));
    }
    return RgbFileCheck::Fits;
}

std::string rgbFileFailure(RgbFileCheck check, const std::string& path) {
    switch (check) {
    case RgbFileCheck::Fits: return "";
    case RgbFileCheck::OpenFail: return formatString("%s %s", path.c_str(), " open fail.");
    case RgbFileCheck::TooLarge: return "Data size exceed (max is 40 kbytes).";
    }
    return "";
}

uint32_t rgbChecksum(const std::vector<uint8_t>& padded) {
    uint32_t sum = 0;
    for (size_t at = 0; at + 4 < padded.size(); at += 4)
        sum += static_cast<uint32_t>(padded[at]) | static_cast<uint32_t>(padded[at + 1]) << 8 |
               static_cast<uint32_t>(padded[at + 2]) << 16 | static_cast<uint32_t>(padded[at + 3]) << 24;
    return sum;
}

// ---- commands ----

Vove9275GetRGBStatusInfo::Vove9275GetRGBStatusInfo(uint16_t handle, std::shared_ptr<RgbSaveJob> job)
    : KbmCmd(handle, kbm_rows::kGetRgbStatusInfoCmd), mJob(jobOrEmpty(std::move(job))) {}

bool Vove9275GetRGBStatusInfo::keep() {
    int32_t storeId = -1;
    if (mPureResp.size() < kStatusAnswerSize) {
        line(mHandle, "Vove9275GetRGBStatusInfo ERROR payload not enough", 0);
    } else {
        AnswerReader answer(*this);
        uint8_t status = 0;
        uint16_t id = 0;
        answer.u8(kStatusOffset, status);  // held: the answer has its 9 bytes
        answer.u16le(kDataOffset, id);
        if (status != 0) {
            line(mHandle, "Vove9275GetRGBStatusInfo response fail", 0);
        } else {
            storeId = id;
            line(mHandle, formatString("Vove9275GetRGBStatusInfo rgb_store_id=%d", storeId));
        }
    }
    mJob->storeId = storeId;
    if (std::shared_ptr<RU9275FotaData> data = RU9275FotaDataMap::getInstance().getRU9275FotaData(mHandle))
        data->rgb_store_id = storeId;
    return true;
}

Vove9275WriteRGBData::Vove9275WriteRGBData(uint16_t handle, uint32_t offset, uint16_t storeId, const uint8_t* data,
                                           size_t length)
    : KbmCmd(handle, kbm_rows::kWriteRgbDataCmd, KbmValues{offset, storeId, 0},
             blockPayload(offset, storeId, data, length)) {
    mName = nameWithHandle("WRITE_RGB_" + uint32ToLittleEndianHex(offset), handle);
}

bool Vove9275WriteRGBData::keep() {
    AnswerReader answer(*this);
    uint8_t status = 0;
    if (answer.u8(kStatusOffset, status) && status != 0) {
        line(mHandle, "Vove9275WriteRGBData response_fail,status=" + std::to_string(status));
        return false;
    }
    uint32_t echoed = 0;
    // Measured first: a short answer is refused, not a failed read that would name the time-out.
    if (mPureResp.size() < kWriteAnswerSize || !answer.u32le(kDataOffset, echoed)) {
        line(mHandle, "Vove9275WriteRGBData response_fail,data_not_enough");
        return false;
    }
    if (echoed != offset()) {
        line(mHandle, formatString("Vove9275WriteRGBData offset=0x%x", offset()));
        line(mHandle, formatString("Vove9275WriteRGBData offset_rsp=0x%x", echoed));
        line(mHandle, "Vove9275WriteRGBData address not match");
        return false;
    }
    return true;
}

Vove9275RGBWriteBinCRC::Vove9275RGBWriteBinCRC(uint16_t handle, uint16_t storeId, uint16_t length, uint32_t checksum,
                                               uint8_t param)
    : KbmCmd(handle, kbm_rows::kRgbWriteBinCrcCmd, KbmValues{storeId, length, checksum},
             closePayload(storeId, length, checksum, param)) {}

// ---- tasks ----

RU9275GetRGBProfileTask::RU9275GetRGBProfileTask(uint16_t handle, std::shared_ptr<RgbSaveJob> job)
    : KbmTask(handle, kbm_rows::kGetRgbProfileTask), mJob(jobOrEmpty(std::move(job))) {}

std::shared_ptr<KbmCmd> RU9275GetRGBProfileTask::makeCmd() const {
    return std::make_shared<Vove9275GetRGBStatusInfo>(static_cast<uint16_t>(mHandle), mJob);
}

void RU9275GetRGBProfileTask::genTaskCmdList() {
    mTaskCmdList.clear();
    std::shared_ptr<KbmCmd> cmd = makeCmd();
    routeKbmCmd(*cmd, cmd->mName, static_cast<uint16_t>(mHandle));
    cmd->genVovePacket();
    mTaskCmdList.push_back(std::move(cmd));
}

RU9275KBMouseRGBSaveTask::RU9275KBMouseRGBSaveTask(uint16_t handle, std::shared_ptr<RgbSaveJob> job)
    : KbmTask(handle, kbm_rows::kRgbSaveTask), mJob(jobOrEmpty(std::move(job))) {}

void RU9275KBMouseRGBSaveTask::genTaskCmdList() {
    const uint16_t h = static_cast<uint16_t>(mHandle);
    mTaskCmdList.clear();
    if (std::shared_ptr<RU9275FotaData> data = RU9275FotaDataMap::getInstance().getRU9275FotaData(h))
        data->setProgramCommands({});

    std::vector<uint8_t> bytes;
    const RgbFileCheck check = readRgbFile(h, mJob->path, &bytes);
    if (check != RgbFileCheck::Fits) {
        if (check == RgbFileCheck::OpenFail) line(h, mName + " " + mJob->path + " open fail.", 0);
        if (mOnFailure) mOnFailure(rgbFileFailure(check, mJob->path));
        return;
    }
    while (bytes.size() % 4 != 0) bytes.push_back(0xFF);
    line(h, "RU9275KBMouseRGBSaveTask RGB data data_to_program.size()=" + std::to_string(bytes.size()));
    const uint32_t checksum = rgbChecksum(bytes);
    const size_t quotient = bytes.size() / kProgramPageSize;
    const size_t remainder = bytes.size() % kProgramPageSize;
    line(h, formatString("RU9275KBMouseRGBSaveTask quotient=%d, remainder=%d", static_cast<int>(quotient),
                         static_cast<int>(remainder)));

    const uint16_t storeId = static_cast<uint16_t>(mJob->storeId.load());
    auto add = [&](std::shared_ptr<KbmCmd> cmd) {
        routeKbmCmd(*cmd, cmd->mName, h);
        cmd->genVovePacket();
        mTaskCmdList.push_back(std::move(cmd));
    };
    for (size_t at = 0; at < bytes.size(); at += kProgramPageSize)
        add(std::make_shared<Vove9275WriteRGBData>(h, static_cast<uint32_t>(at), storeId, bytes.data() + at,
                                                   std::min<size_t>(kProgramPageSize, bytes.size() - at)));
    add(std::make_shared<Vove9275RGBWriteBinCRC>(h, storeId, static_cast<uint16_t>(bytes.size()), checksum,
                                                 static_cast<uint8_t>(mJob->param)));
    line(h, formatString("RU9275KBMouseRGBSaveTask checksum=0x%x", checksum));
}
