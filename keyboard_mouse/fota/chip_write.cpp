#include "keyboard_mouse/fota/chip_write.h"

#include <algorithm>

#include "engine/answer_reader.h"
#include "engine/digest.h"
#include "engine/hex_util.h"
#include "keyboard_mouse/fota/chip_image.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/physical/string_utils.h"

namespace {

constexpr uint32_t kErase64K = 0x10000;
constexpr uint32_t kErase32K = 0x8000;
constexpr uint32_t kErase4K = 0x1000;
constexpr size_t kWriteAnswerSize = 11;
constexpr uint8_t kCrcFailure = 2;
constexpr size_t kCrcStart = 52;   // the bootloader image's CRC-32 covers its bytes from here
constexpr size_t kCrcField = 48;   // and is written here
constexpr size_t kMinBootloaderArea = 52;

std::string handleText(uint16_t handle) { return "(" + uint16ToHex(handle, false) + ")"; }

void line(uint16_t handle, const std::string& text, int level = 2) { LogSinkRegistry::log(handle, level, text); }

std::shared_ptr<RU9275FotaData> chipData(int32_t handle) {
    return RU9275FotaDataMap::getInstance().getRU9275FotaData(static_cast<uint16_t>(handle));
}

// The area the update writes: area 2 on a bootloader chip, else the one the chip does not run
// from; 0 when it runs from neither.
int targetArea(const RU9275ChipStatus& chip, bool bootloaderDevice) {
    if (bootloaderDevice) return 2;
    return chip.code_area == 1 ? 2 : chip.code_area == 2 ? 1 : 0;
}

// The file's areas inside the file, area 1 above 0x200000, the area to write not empty (its
// checksum of nothing would pass and the chip be switched to it), and a bootloader chip's area
// long enough for its CRC field.
bool areasFit(const ChipImageLayout& l, uint64_t fileSize, bool bootloaderDevice, int target) {
    const bool empty = (target == 1 && l.size1 == 0) || (target == 2 && l.size2 == 0);
    return l.areasInFile(fileSize) && !empty && (!bootloaderDevice || l.size2 >= kMinBootloaderArea);
}

}  // namespace

// ---- commands ----

Vove9275ErasePartition::Vove9275ErasePartition(uint16_t handle, uint32_t address, uint32_t length)
    : KbmCmd(handle, kbm_rows::kErasePartitionCmd, KbmValues{address, length, 0}) {
    mName = "ERASE_" + blockKey(address) + handleText(handle);
}

Vove9275WritePartition::Vove9275WritePartition(uint16_t handle, const PageData& page)
    : KbmCmd(handle, kbm_rows::kWritePartitionCmd, KbmValues{page.mCrc, page.mAddress, 0},
             KbmBytes(page.mData, page.mData + kProgramPageSize)) {
    mName = "WRITE_" + blockKey(page.mAddress) + handleText(handle);
}

bool Vove9275WritePartition::keep() {
    // A block sent again after a recovery keeps no record of its earlier CRC failure.
    mResults.clear();
    AnswerReader answer(*this);
    uint8_t status = 0;
    answer.u8(6, status);  // held: the base check asked for 7 bytes
    uint32_t echoed = 0;
    const bool hasAddress = mPureResp.size() >= kWriteAnswerSize && answer.u32le(7, echoed);
    auto echoDiffers = [&] {
        line(mHandle, formatString("Vove9275WritePartition address=0x%x", address()));
        line(mHandle, formatString("Vove9275WritePartition address_rsp=0x%x", echoed));
        line(mHandle, "Vove9275WritePartition address not match");
        return false;
    };
    if (status == kCrcFailure) {
        line(mHandle, "Vove9275WritePartition crc8_fail");
        // Another block's failure is not this one's answer.
        if (hasAddress && echoed != address()) return echoDiffers();
        auto record = std::make_shared<VoveBaseResult>();
        record->mData = mPureResp;
        addResult(record);
        return true;
    }
    if (status != 0) {
        line(mHandle, "Vove9275WritePartition response_fail,status=" + std::to_string(status));
        return false;
    }
    if (!hasAddress) {
        line(mHandle, "Vove9275WritePartition response_fail,data_not_enough");
        return false;
    }
    return echoed == address() ? true : echoDiffers();
}

// ---- image check and planning ----

RU9275EraseTask::RU9275EraseTask(uint16_t handle) : KbmTask(handle, kbm_rows::kEraseTask) {}

void RU9275EraseTask::fail(const std::string& text) {
    mTaskCmdList.clear();
    mProgramCommands.clear();
    if (mOnFailure) mOnFailure(text);
}

bool RU9275EraseTask::checkBinFile(std::string& message) {
    const uint16_t h = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<RU9275FotaData> data = chipData(mHandle);
    if (!data) return false;
    std::vector<uint8_t> file;
    if (!readWholeFile(data->binFilePath(), file)) {
        line(h, mName + " read_file_fail.", 0);
        return false;
    }
    if (file.size() < kChipImageMinSize) {
        line(h, mName + " file_size too small.", 0);
        message = "File size too samll";
        return false;
    }
    line(h, formatString("RU9275EraseTask bin file_size=%d", static_cast<int>(file.size())));
    const ChipImageLayout l = readChipImageLayout(file);
    const RU9275ChipStatus chip = data->status();
    line(h, formatString("RU9275EraseTask bin area1_start_address=0x%x", l.area1Address));
    line(h, formatString("RU9275EraseTask bin area2_start_address=0x%x", l.area2Address));
    line(h, formatString("check_address area1_start_address_dut =0x%x", chip.area1_start_address));
    line(h, formatString("check_address area1_start_address_bin =0x%x", l.area1Address - kFlashToFileOffset));
    line(h, formatString("check_address area2_start_address_dut =0x%x", chip.area2_start_address));
    line(h, formatString("check_address area2_start_address_bin =0x%x", l.area2Address - kFlashToFileOffset));
    line(h, formatString("magic_number_bootloader=0x%x", l.mark));
    const bool chipBootloader = chip.area1_start_address == kBootloaderMark;
    const bool imageBootloader = l.bootloaderImage();
    line(h, std::string("is_dut_bootloader=") + (chipBootloader ? "1" : "0") +
                ", is_bin_bootloader=" + (imageBootloader ? "1" : "0"));
    if (chipBootloader != imageBootloader) {
        message = chipBootloader ? "Device is Bootloader DFU, but Bin file is A/B Image DFU."
                                 : "Device is  A/B Image DFU, but Bin file is Bootloader DFU.";
        return false;
    }
    if (!chipBootloader && (chip.area1_start_address != l.area1Address - kFlashToFileOffset ||
                            chip.area2_start_address != l.area2Address - kFlashToFileOffset)) {
        message = "Start address of bin file and device are NOT match.";
        return false;
    }
    if (!areasFit(l, file.size(), chipBootloader, targetArea(chip, chipBootloader))) {
        line(h, "Bin file area out of range.", 0);
        message = "Bin file area out of range.";
        return false;
    }
    return true;
}

void RU9275EraseTask::genTaskCmdList() {
    const uint16_t h = static_cast<uint16_t>(mHandle);
    mTaskCmdList.clear();
    mProgramCommands.clear();
    const std::shared_ptr<RU9275FotaData> data = chipData(mHandle);
    if (!data) return;
    const RU9275ChipStatus chip = data->status();
    const std::string path = data->binFilePath();
    line(h, formatString("RU9275EraseTask code_area=%d", chip.code_area));
    line(h, formatString("RU9275EraseTask area1_start_address=0x%x", chip.area1_start_address));
    line(h, formatString("RU9275EraseTask area2_start_address=0x%x", chip.area2_start_address));
    line(h, "RU9275EraseTask RU9275_BIN_FILE_PATH=" + path);
    data->setProgramCommands({});

    std::vector<uint8_t> file;
    if (!readWholeFile(path, file)) {
        line(h, mName + " " + path + " open fail.", 0);
        return fail(path + " open fail.");
    }
    if (file.size() < kChipImageMinSize) {
        line(h, mName + " file_size too small.", 0);
        return fail("File size too samll");
    }
    line(h, formatString("RU9275EraseTask bin file_size=%d", static_cast<int>(file.size())));
    const ChipImageLayout l = readChipImageLayout(file);
    uint32_t bootVersion = 0;
    uint32_t revision1 = 0;
    uint32_t revision2 = 0;
    uint32_t checksum1 = 0;
    uint32_t checksum2 = 0;
    readU32(file, kBootVersionOffset, bootVersion);
    readU32(file, l.area1 + 4, revision1);
    readU32(file, l.area2 + 4, revision2);
    sumWords(file, l.area1, l.size1, checksum1);
    sumWords(file, l.area2, l.size2, checksum2);
    line(h, formatString("RU9275EraseTask bin boot_version=0x%x", bootVersion));
    line(h, formatString("RU9275EraseTask bin area1_start_address=0x%x", l.area1Address));
    line(h, formatString("RU9275EraseTask bin area2_start_address=0x%x", l.area2Address));
    line(h, formatString("RU9275EraseTask bin area1_size=0x%x", l.size1));
    line(h, formatString("RU9275EraseTask bin area1_start_address_bin=0x%llx", static_cast<unsigned long long>(l.area1)));
    line(h, formatString("RU9275EraseTask bin area2_start_address_bin=0x%llx", static_cast<unsigned long long>(l.area2)));
    line(h, formatString("RU9275EraseTask bin area2_size=0x%x", l.size2));
    line(h, formatString("RU9275EraseTask bin area1_revision=0x%x", revision1));
    line(h, formatString("RU9275EraseTask bin area2_revision=0x%x", revision2));
    line(h, formatString("RU9275EraseTask bin checksum1=0x%x", checksum1));
    line(h, formatString("RU9275EraseTask bin checksum2=0x%x", checksum2));
    line(h, formatString("check_address area1_start_address_dut =0x%x", chip.area1_start_address));
    line(h, formatString("check_address area1_start_address_bin =0x%x", l.area1Address - kFlashToFileOffset));
    line(h, formatString("check_address area2_start_address_dut =0x%x", chip.area2_start_address));
    line(h, formatString("check_address area2_start_address_bin =0x%x", l.area2Address - kFlashToFileOffset));
    const bool chipBootloader = chip.area1_start_address == kBootloaderMark;
    line(h, std::string("is_dut_bootloader=") + (chipBootloader ? "1" : "0"));

    const int target = targetArea(chip, chipBootloader);
    if (!chipBootloader) {
        const bool startsMatch = uint64_t{chip.area1_start_address} == l.area1 &&
                                 uint64_t{chip.area2_start_address} + kFlashToFileOffset == l.area2Address;
        if (!startsMatch) {
            line(h, "check_address not_match", 0);
            return fail("check_address not_match");
        }
        if (target == 0) {
            line(h, mName + " working area error.", 0);
            return fail(mName + " working area error.");
        }
    }
    if (!areasFit(l, file.size(), chipBootloader, target)) {
        line(h, "Bin file area out of range.", 0);
        return fail("Bin file area out of range.");
    }
    line(h, formatString("RU9275EraseTask target_area=%d", target));
    const uint32_t start = target == 1 ? l.area1Address : l.area2Address;
    const uint32_t size = target == 1 ? l.size1 : l.size2;
    const uint64_t from = target == 1 ? l.area1 : l.area2;
    uint32_t checksum = target == 1 ? checksum1 : checksum2;
    const uint64_t end = uint64_t{start} + size - 1;  // start - 1 for an empty area: nothing to erase
    line(h, formatString("RU9275EraseTask addr_start=0x%x", start));
    line(h, formatString("RU9275EraseTask addr_end=0x%llx", static_cast<unsigned long long>(end)));
    // Without an erase before it, flash would be written over old data.
    if (start % kErase4K != 0) {
        line(h, "Start address is not 4 KB aligned.", 0);
        return fail("Start address is not 4 KB aligned.");
    }

    for (uint64_t current = start; current <= end && size != 0;) {
        const uint64_t left = end + 1 - current;
        uint32_t step;
        if ((current & 0xFFFF) == 0 && left >= kErase64K)
            step = kErase64K;
        else if (current % kErase32K == 0 && left >= kErase32K)
            step = kErase32K;
        else
            step = kErase4K;  // the start is 4 KB aligned, so every step is
        line(h, formatString("RU9275EraseTask addr_start=0x%x, offset=0x%x", static_cast<uint32_t>(current), step));
        auto erase = std::make_shared<Vove9275ErasePartition>(h, static_cast<uint32_t>(current), step);
        routeKbmCmd(*erase, erase->mName, h);
        erase->genVovePacket();
        mTaskCmdList.push_back(std::move(erase));
        current += step;
    }

    std::vector<uint8_t> image(file.begin() + static_cast<std::ptrdiff_t>(from),
                               file.begin() + static_cast<std::ptrdiff_t>(from + size));
    if (chipBootloader) patchCrc32(image, checksum);
    generateProgramCommands(image, start);

    data->target_code_area = target;
    data->target_bin_size = static_cast<uint32_t>(image.size());
    data->target_bin_checksum = checksum;
    line(h, formatString("RU9275EraseTask target_code_area=%d", target));
    line(h, formatString("RU9275EraseTask target_bin_size=0x%x", static_cast<uint32_t>(image.size())));
    line(h, formatString("RU9275EraseTask target_bin_checksum=0x%x", checksum));
    data->setProgramCommands(std::move(mProgramCommands));
    mProgramCommands.clear();
}

void RU9275EraseTask::patchCrc32(std::vector<uint8_t>& image, uint32_t& checksum) {
    const uint16_t h = static_cast<uint16_t>(mHandle);
    const uint32_t length = static_cast<uint32_t>(image.size() - kCrcStart);
    const uint32_t crc = calcCrc32(image.data() + kCrcStart, length);
    line(h, formatString("RU9275EraseTask crc32=0x%x", crc));
    line(h, formatString("RU9275EraseTask crc32_len=0x%x", length));
    for (int i = 0; i < 4; ++i) image[kCrcField + i] = static_cast<uint8_t>(crc >> (8 * i));
    uint32_t sum = 0;
    for (uint64_t at = 0; at <= image.size(); at += 4) {
        uint32_t word = 0;
        readU32(image, at, word);  // the last whole word ends at the end: not read
        sum += word;
    }
    checksum = sum;
    line(h, formatString("RU9275EraseTask bin checksum3=0x%x", checksum));
}

void RU9275EraseTask::generateProgramCommands(const std::vector<uint8_t>& image, uint32_t start) {
    const size_t quotient = image.size() / kProgramPageSize;
    const size_t remainder = image.size() % kProgramPageSize;
    line(static_cast<uint16_t>(mHandle),
         formatString("RU9275EraseTask quotient=%d, remainder=%d", static_cast<int>(quotient), static_cast<int>(remainder)));
    for (size_t i = 0; i < quotient; ++i)
        generateProgramCommandOne(image.data() + kProgramPageSize * i, kProgramPageSize,
                                  start + static_cast<uint32_t>(kProgramPageSize * i));
    if (remainder != 0)
        generateProgramCommandOne(image.data() + kProgramPageSize * quotient, remainder,
                                  start + static_cast<uint32_t>(kProgramPageSize * quotient));
}

bool RU9275EraseTask::generateProgramCommandOne(const uint8_t* block, size_t length, uint32_t address) {
    const uint16_t h = static_cast<uint16_t>(mHandle);
    PageData page;
    if (!makePage(block, length, address, page)) {
        line(h, "RU9275EraseTask generateProgramCommandOne=isAllDummyHexFF");
        return false;
    }
    auto write = std::make_shared<Vove9275WritePartition>(h, page);
    routeKbmCmd(*write, write->mName, h);
    write->genVovePacket();
    mProgramCommands.push_back(std::move(write));
    return true;
}

// ---- programming ----

RU9275ProgramTask::RU9275ProgramTask(uint16_t handle) : KbmTask(handle, kbm_rows::kProgramTask) {}

void RU9275ProgramTask::genTaskCmdList() {
    const std::shared_ptr<RU9275FotaData> data = chipData(mHandle);
    mTaskCmdList = data ? data->programCommands() : std::vector<std::shared_ptr<BaseVovePacket>>();
    logLine(" genTaskCmdList, taskCmdList.size=()=" + std::to_string(mTaskCmdList.size()));
}

void RU9275ProgramTask::setResults(const std::string& key, const std::vector<std::shared_ptr<VoveBaseResult>>& records) {
    const uint16_t h = static_cast<uint16_t>(mHandle);
    logLine(" setResults");
    // Only a write's accepted CRC failure is filed as a record.
    if (records.size() != 1 || !records[0] || records[0]->mData.size() < 7 || records[0]->mData[6] != kCrcFailure)
        return;
    std::shared_ptr<Vove9275WritePartition> failed;
    for (const auto& cmd : mTaskCmdList)
        if (cmd && cmd->mName == key) failed = std::dynamic_pointer_cast<Vove9275WritePartition>(cmd);
    if (!failed) return;
    if (++mRecoveries > kMaxRecoveries) {
        mTaskCmdList.clear();
        if (mOnFailure) mOnFailure("RU9275ProgramTask retry_4k limit");
        return;
    }
    logLine(" retry_4k");
    uint32_t echoed = failed->address();
    int32_t readCode = 0;
    AnswerReader(records[0]->mData, readCode).u32le(7, echoed);  // a short answer names none
    const uint32_t sector = failed->address() & ~(kErase4K - 1);
    logLine(formatString(" address_rsp=0x%x", echoed));
    logLine(formatString(" address_4k=0x%x", sector));
    std::vector<std::shared_ptr<BaseVovePacket>> list;
    auto erase = std::make_shared<Vove9275ErasePartition>(h, sector, kErase4K);
    routeKbmCmd(*erase, erase->mName, h);
    erase->genVovePacket();
    list.push_back(std::move(erase));
    const std::shared_ptr<RU9275FotaData> data = chipData(mHandle);
    for (const auto& cmd : data ? data->programCommands() : std::vector<std::shared_ptr<BaseVovePacket>>()) {
        const auto write = std::dynamic_pointer_cast<Vove9275WritePartition>(cmd);
        if (write && write->address() >= sector) list.push_back(cmd);
    }
    mTaskCmdList = std::move(list);
    mReplaced = true;
    logLine(" genTaskCmdList, taskCmdList.size=()=" + std::to_string(mTaskCmdList.size()));
}

bool RU9275ProgramTask::takeReplacedCmdList(std::vector<std::shared_ptr<BaseVovePacket>>& out) {
    if (!mReplaced) return false;
    mReplaced = false;
    out = mTaskCmdList;
    return true;
}
