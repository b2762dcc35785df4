#include "keyboard_mouse/fota/ru9275_fota_data.h"

RU9275ChipStatus RU9275FotaData::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void RU9275FotaData::setStatus(RU9275ChipStatus status) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = std::move(status);
}

std::string RU9275FotaData::binFilePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bin_file_path;
}

void RU9275FotaData::setBinFilePath(std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    bin_file_path = std::move(path);
}

std::string RU9275FotaData::rgbFilePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rgb_file_path;
}

void RU9275FotaData::setRgbFilePath(std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    rgb_file_path = std::move(path);
}

std::vector<std::shared_ptr<BaseVovePacket>> RU9275FotaData::programCommands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return program_commands;
}

void RU9275FotaData::setProgramCommands(std::vector<std::shared_ptr<BaseVovePacket>> commands) {
    std::lock_guard<std::mutex> lock(mutex_);
    program_commands = std::move(commands);
}

RU9275FotaDataMap& RU9275FotaDataMap::getInstance() {
    static RU9275FotaDataMap instance;
    return instance;
}

std::shared_ptr<RU9275FotaData> RU9275FotaDataMap::getRU9275FotaData(uint16_t handle) {
    if (handle == 0xFFFF) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : entries_)
        if (entry.first == handle) return entry.second;
    auto record = std::make_shared<RU9275FotaData>();
    entries_.emplace_back(handle, record);
    return record;
}
