#include "keyboard_mouse/fota/chip_commit.h"

#include <cstdio>

#include "keyboard_mouse/fota/ru9275_fota_data.h"
#include "libLinker/physical/string_utils.h"

namespace {

constexpr uint32_t kChecksumTimeoutMs = 3000;

std::string hexWord(uint32_t value) { return formatString("0x%x", value); }

std::shared_ptr<RU9275FotaData> chipData(int32_t handle) {
    return RU9275FotaDataMap::getInstance().getRU9275FotaData(static_cast<uint16_t>(handle));
}

}  // namespace

RU9275WriteBinCheckSumTask::RU9275WriteBinCheckSumTask(uint16_t handle)
    : KbmTask(handle, kbm_rows::kWriteBinCheckSumTask) {}

void RU9275WriteBinCheckSumTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const std::shared_ptr<RU9275FotaData> data = chipData(mHandle);
    if (!data) return;
    const uint8_t area = static_cast<uint8_t>(data->target_code_area.load());
    const uint32_t size = data->target_bin_size;
    const uint32_t checksum = data->target_bin_checksum;
    auto cmd = std::make_shared<Vove9275WriteBinCheckSum>(static_cast<uint16_t>(mHandle), KbmValues{area, size, checksum});
    routeKbmCmd(*cmd, mName, static_cast<uint16_t>(mHandle));
    logLine(" target_code_area=" + std::to_string(area));
    logLine(" target_bin_size=" + hexWord(size));
    logLine(" target_bin_checksum=" + hexWord(checksum));
    cmd->mTimeout = kChecksumTimeoutMs;
    cmd->genVovePacket();
    mTaskCmdList.push_back(std::move(cmd));
}

RU9275ChangeActiveCodeArea::RU9275ChangeActiveCodeArea(uint16_t handle)
    : KbmTask(handle, kbm_rows::kChangeActiveCodeAreaTask) {}

void RU9275ChangeActiveCodeArea::genTaskCmdList() {
    mTaskCmdList.clear();
    const std::shared_ptr<RU9275FotaData> data = chipData(mHandle);
    if (!data) return;
    const uint8_t area = static_cast<uint8_t>(data->target_code_area.load());
    auto cmd = std::make_shared<Vove9275ChangeActiveCodeArea>(static_cast<uint16_t>(mHandle), KbmValues{area, 0, 0});
    routeKbmCmd(*cmd, mName, static_cast<uint16_t>(mHandle));
    logLine(" target_code_area=" + std::to_string(area));
    cmd->genVovePacket();
    mTaskCmdList.push_back(std::move(cmd));
}
