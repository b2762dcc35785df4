#include "engine/product_category.h"

#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "libLinker/common/log_sink_registry.h"

using queries::handleText;

namespace product_category {

namespace {
constexpr Match E = Match::Equals;
constexpr CategoryRule F = CategoryRule::Fixed;
}  // namespace

// clang-format off
const LocalRow kLocalRows[32] = {
    {E, "KR7756_HEADSET",             111,   F, 6,  2,     kKeep, true},
    {E, "KR7759_HEADSET",             111,   F, 6,  2,     kKeep, true},
    {E, "KR7756_EARBUDS",             111,   F, 7,  2,     kKeep, true},
    {E, "KR7759_EARBUDS",             111,   F, 7,  2,     kKeep, true},
    {E, "KR7756_LEA_DONGLE",          111,   F, 8,  2,     1,     true},
    {E, "KR7759_LEA_DONGLE",          111,   F, 8,  2,     1,     true},
    {E, "KR7756_ZLT2_DONGLE",         111,   F, 9,  1,     2,     true},
    {E, "KR7731",                     1,     CategoryRule::ByConnectedType, 0, kKeep, kKeep, false},
    {E, "KR7731_ZLT2_DONGLE",         1,     F, 10, 1,     2,     false},
    {E, "KR7734_ZLT2_DONGLE",         2,     F, 15, 1,     2,     false},
    {E, "KR7734",                     2,     F, 1,  2,     kKeep, false},
    {E, "KR7731_LEA_DONGLE",          1,     F, 2,  2,     1,     false},
    {E, "KR7731_DUAL_DONGLE",         1,     F, 3,  1,     kKeep, false},
    {E, "KR7734_DUAL_CHIP",           22,    F, 4,  2,     kKeep, false},
    {E, "KR7731_DUAL_CHIP",           21,    F, 5,  2,     kKeep, false},
    {E, "KR7731_HEADSET",             1,     F, 1,  2,     kKeep, false},
    {E, "KR7731_EARBUDS",             1,     F, 13, 2,     kKeep, false},
    {E, "KR7734_HEADSET",             2,     F, 1,  2,     kKeep, false},
    {E, "KR7734_EARBUDS",             2,     F, 14, 2,     kKeep, false},
    {E, "KR7731_ZLT1_DONGLE",         1,     F, 0,  1,     kKeep, false},
    {E, "KR7756_DUAL_CHIP_BT",        112,   F, 11, 2,     kKeep, false},
    {E, "KR7756_DUAL_CHIP_ZLT2_USB",  112,   F, 12, 2,     kKeep, false},
    {E, "KR7742D_ZLT2_DONGLE",        113,   F, 16, 1,     kKeep, false},
    {E, "KR7742D_ZLT1_DONGLE",        113,   F, 16, 1,     kKeep, false},
    {E, "KR7742D_LEA_DONGLE",         113,   F, 17, 2,     kKeep, false},
    {E, "KR7731_DUAL_CHIP_BT",        21,    F, 20, 2,     kKeep, false},
    {E, "KR7748AM_DUAL_CHIP_MASTER",  114,   F, 21, 2,     kKeep, false},
    {E, "KR7742_DUAL_CHIP_SLAVE",     114,   F, 22, 2,     kKeep, false},
    {E, "KR7731_8M_DUAL_CHIP_MASTER", 102,   F, 23, 2,     kKeep, false},
    {Match::Contains, "KR774",        113,   CategoryRule::ByContainedWord, 0, 2, kKeep, false},
    {E, "KR9286_HID_DONGLE",          113,   F, 25, 1,     kKeep, false},
    {Match::Any, "",                  kKeep, F, 26, 1,     0,     true},
};

const RemoteRow kRemoteRows[20] = {
    {E, "KR7756_HEADSET",             111, F, 6,  false},
    {E, "KR7759_HEADSET",             111, F, 6,  false},
    {E, "KR7756_EARBUDS",             111, F, 7,  false},
    {E, "KR7759_EARBUDS",             111, F, 7,  false},
    {E, "KR7731",                     1,   F, 1,  true},
    {E, "KR7734",                     2,   F, 1,  true},
    {E, "KR7734_DUAL_CHIP",           22,  F, 4,  true},
    {E, "KR7731_DUAL_CHIP",           21,  F, 5,  true},
    {E, "KR7731_HEADSET",             1,   F, 1,  true},
    {E, "KR7731_EARBUDS",             1,   F, 13, true},
    {E, "KR7734_HEADSET",             2,   F, 1,  true},
    {E, "KR7734_EARBUDS",             2,   F, 14, true},
    {E, "KR7756_DUAL_CHIP_BT",        112, F, 11, false},
    {E, "KR7756_DUAL_CHIP_ZLT2_USB",  112, F, 12, false},
    {Match::Contains, "KR774",        113, CategoryRule::ByContainedWordRemote, 26, false},
    {E, "KR7731_DUAL_CHIP_BT",        21,  F, 20, false},
    {E, "KR7748AM_DUAL_CHIP_MASTER",  114, F, 21, false},
    {E, "KR7742_DUAL_CHIP_SLAVE",     114, F, 22, false},
    {E, "KR7731_8M_DUAL_CHIP_MASTER", 102, F, 23, false},
    {Match::Any, "",                  -1,  F, 26, false},
};
// clang-format on

std::string categoryText(const std::vector<uint8_t>& value) {
    std::string text(value.begin(), value.end());
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

namespace {

bool applies(Match match, const char* literal, const std::string& text) {
    switch (match) {
    case Match::Equals: return text == literal;
    case Match::Contains: return text.find(literal) != std::string::npos;
    case Match::Any: return true;
    }
    return false;
}

int32_t byContainedWord(const std::string& text, bool withDongle, int32_t otherwise) {
    if (text.find("HEADSET") != std::string::npos) return 19;
    if (text.find("EARBUDS") != std::string::npos) return 18;
    if (withDongle && text.find("DONGLE") != std::string::npos) return 24;
    return otherwise;
}

void runCallback(const std::function<void()>& callback, uint16_t handle, const std::string& tag) {
    if (callback) {
        callback();
        return;
    }
    LogSinkRegistry::log(handle, 0, "tag = " + tag + ", step = getResult(), warning = no completion callback");
}

// The two reads: the category text and the KVFS version.
struct NvRead {
    const char* name;
    uint16_t key;
};
constexpr NvRead kCategoryRead = {"GetProductCategory", 0x1002};
constexpr NvRead kKvfsRead = {"GetKvfsVersion", 0x1001};

// Named and keyed by the read, its frame built and appended to the task.
std::shared_ptr<VoveReadNV> appendRead(DazaruBaseTask& task, const NvRead& read, uint32_t recipient,
                                       int32_t resultType = -1) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    auto packet = std::make_shared<VoveReadNV>(handle);
    packet->mName = nameWithHandle(read.name, handle);
    packet->mNvKey = read.key;
    packet->mCmdRecipient = recipient;
    packet->mResultType = resultType;
    std::vector<uint8_t> raw;
    packet->genPacket(raw);
    task.mTaskCmdList.push_back(packet);
    return packet;
}

std::vector<uint8_t> valueOf(const DazaruBaseTask& task, const std::shared_ptr<VoveReadNV>& read) {
    const VoveBaseResult* record = queries::recordOrWarn(task, read);
    return record ? record->mData : std::vector<uint8_t>();
}

}  // namespace

const LocalRow& findLocalRow(const std::string& upperText) {
    for (const LocalRow& row : kLocalRows)
        if (applies(row.match, row.text, upperText)) return row;
    return kLocalRows[31];
}

const RemoteRow& findRemoteRow(const std::string& upperText) {
    for (const RemoteRow& row : kRemoteRows)
        if (applies(row.match, row.text, upperText)) return row;
    return kRemoteRows[19];
}

int32_t raiseChipCode(int32_t chipCode, uint8_t kvfsVersion) {
    if (kvfsVersion <= 1) return chipCode;
    switch (chipCode) {
    case 1:
    case 2: return 101;
    case 21: return 102;
    case 22: return 103;
    default: return chipCode;
    }
}

}  // namespace product_category

using namespace product_category;

GetProductCategoryTask::GetProductCategoryTask(uint16_t handle) : DazaruBaseTask(handle, kGetProductCategoryTaskRow) {}

// The read carries the task's result type, so its failure reaches the host as one.
void GetProductCategoryTask::genTaskCmdList() { mCategoryCmd = appendRead(*this, kCategoryRead, 0, mResultType); }

std::shared_ptr<BaseMessage> GetProductCategoryTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::string text = categoryText(valueOf(*this, mCategoryCmd));
    LogSinkRegistry::logStep(handle, mName, "product category=" + text);
    const LocalRow& row = findLocalRow(text);

    const auto device = queries::deviceOf(handle, mName, "getResult()");
    const auto fota = FotaDataMap::getInstance().getFotaData(handle);
    int32_t category = device ? device->mProductCategory.load() : 26;
    int32_t fotaMode = row.fotaMode;
    if (row.rule == CategoryRule::ByConnectedType) {
        const int32_t connectedType = device ? device->mConnectedDeviceType.load() : -1;
        if (connectedType == 0) {
            category = 1;
            fotaMode = 2;
        } else if (connectedType == 2) {
            category = 0;
            fotaMode = 1;
        }
    } else if (row.rule == CategoryRule::ByContainedWord) {
        category = byContainedWord(text, true, category);
    } else if (row.rule == CategoryRule::Fixed) {
        category = row.category;
    }
    if (device) {
        if (row.chipCode != kKeep) device->mChipCode = row.chipCode;
        device->mProductCategory = category;
    }
    if (fota && fotaMode != kKeep) fota->mFotaMode = static_cast<uint32_t>(fotaMode);
    if (device && row.dongleLinkMode != kKeep) device->mDongleLinkMode = row.dongleLinkMode;

    if (!row.reports) {
        mIsReportResult = false;  // the KVFS step reports
        return mResult;
    }
    mSkipStage = 10;  // GET_KVFS_VERSION: the queued KVFS step is dropped
    auto record = makeResult(device ? device->mProductCategory.load() : category);
    runCallback(mCompletionCallback, handle, mName);
    return record;
}

GetKvfsVersionTask::GetKvfsVersionTask(uint16_t handle) : DazaruBaseTask(handle, kGetKvfsVersionTaskRow) {}

void GetKvfsVersionTask::genTaskCmdList() { mKvfsCmd = appendRead(*this, kKvfsRead, 0); }

std::shared_ptr<BaseMessage> GetKvfsVersionTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const uint8_t version = queries::firstByte(queries::recordOrWarn(*this, mKvfsCmd));
    LogSinkRegistry::logStep(handle, mName, "KvfsVersion=" + std::to_string(version));
    const auto device = queries::deviceOf(handle, mName, "getResult()");
    if (device) {
        device->mChipCode = raiseChipCode(device->mChipCode.load(), version);
    }
    auto record = makeResult(device ? device->mProductCategory.load() : 26);
    runCallback(mCompletionCallback, handle, mName);
    return record;
}

GetRemoteProductCategoryTask::GetRemoteProductCategoryTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetRemoteProductCategoryTaskRow) {}

void GetRemoteProductCategoryTask::genTaskCmdList() {
    const uint32_t recipient = queries::queryRecipient(static_cast<uint16_t>(mHandle), mName);
    mCategoryCmd = appendRead(*this, kCategoryRead, recipient);
    mKvfsCmd = appendRead(*this, kKvfsRead, recipient);
}

std::shared_ptr<BaseMessage> GetRemoteProductCategoryTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const uint8_t version = queries::firstByte(queries::recordOrWarn(*this, mKvfsCmd));
    const std::string text = categoryText(valueOf(*this, mCategoryCmd));
    const RemoteRow& row = findRemoteRow(text);
    int32_t chipCode = row.chipCode;
    const int32_t category = row.rule == CategoryRule::ByContainedWordRemote ? byContainedWord(text, false, 26) : row.category;
    if (row.kvfs) chipCode = raiseChipCode(chipCode, version);

    std::shared_ptr<DeviceState> target = queries::deviceOf(handle, mName, "getResult()");
    const int32_t mode = target ? target->mConnectionMode.load() : 0;
    if (mode != 1 && mode != 4) {
        // Reached through this dongle on another connection mode: the remote device of id 0x80.
        target = nullptr;
        const uint16_t remoteHandle = static_cast<uint16_t>((handle & 0xFF00) | 0x80);
        if (queries::localDeviceOf(handle, mName, "getResult()")) {
            IDeviceDirectory& directory = deviceDirectory();
            directory.reportConnectedRemoteDevice(handle, 0x80);
            target = directory.receiverOf(handle, 0x80);
            if (!target)
                LogSinkRegistry::log(handle, 0,
                                     "tag = " + mName + ", step = getResult(), warning = no remote device " +
                                         handleText(remoteHandle));
        }
    }
    if (target) {
        target->mChipCode = chipCode;
        target->mProductCategory = category;
    }
    return makeResult(3);
}
