// What the library knows of the keyboard/mouse chip's code areas and what a chip update or an
// RGB save prepares for its later steps: one record per device handle, kept for the process.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class BaseVovePacket;

// The chip's status answer (0x3000): the active area and each area's status, start address,
// checksum, version and product category. The fields change together.
struct RU9275ChipStatus {
    uint8_t code_area = 0;
    uint8_t area1_status = 0;
    uint32_t area1_start_address = 0;
    uint32_t area1_checksum = 0;
    std::string area1_version;           // at most 16 characters
    std::string area1_product_category;  // at most 32 characters
    uint8_t area2_status = 0;
    uint32_t area2_start_address = 0;
    uint32_t area2_checksum = 0;
    std::string area2_version;
    std::string area2_product_category;
};

// The area-1 start address of a chip that runs a bootloader image instead of two code areas.
constexpr uint32_t kBootloaderMark = 0xA5A5B00A;

// Written and read on the caller's, the receive and the timer threads: the status, the paths and
// the write commands are copied in and out under the record's mutex, the numbers are atomics.
class RU9275FotaData {
public:
    RU9275ChipStatus status() const;
    void setStatus(RU9275ChipStatus status);

    std::string binFilePath() const;
    void setBinFilePath(std::string path);
    std::string rgbFilePath() const;
    void setRgbFilePath(std::string path);

    // The write commands of the last planning, in rising address order.
    std::vector<std::shared_ptr<BaseVovePacket>> programCommands() const;
    void setProgramCommands(std::vector<std::shared_ptr<BaseVovePacket>> commands);

    std::atomic<int32_t> rgb_store_id{0};
    std::atomic<uint32_t> rgb_param{0};
    std::atomic<int32_t> target_code_area{0};
    std::atomic<uint32_t> target_bin_size{0};
    std::atomic<uint32_t> target_bin_checksum{0};

private:
    mutable std::mutex mutex_;
    RU9275ChipStatus status_;
    std::string rgb_file_path;
    std::string bin_file_path;
    std::vector<std::shared_ptr<BaseVovePacket>> program_commands;
};

// Process-wide store of the records, one per handle, never removed.
class RU9275FotaDataMap {
public:
    static RU9275FotaDataMap& getInstance();
    // The handle's record, made on first request; 0xFFFF gives none.
    std::shared_ptr<RU9275FotaData> getRU9275FotaData(uint16_t handle);

    RU9275FotaDataMap(const RU9275FotaDataMap&) = delete;
    RU9275FotaDataMap& operator=(const RU9275FotaDataMap&) = delete;

private:
    RU9275FotaDataMap() = default;

    std::mutex mutex_;  // two threads asking for a new handle at once get one record
    std::vector<std::pair<uint32_t, std::shared_ptr<RU9275FotaData>>> entries_;
};
