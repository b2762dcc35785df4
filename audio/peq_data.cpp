/*
 * Keeps the EQ state of each device handle and hands out copies of it. PeqDataMap finds or makes
 * the one record of a handle. On that record an EQ read begins with init, and rebuildSubsetList
 * later turns the raw subset list into sequence-numbered groups, which the look-ups by category or
 * number then use. The public accessors take the record's mutex, which is not recursive, so code
 * that already holds it must use the Locked helpers or field instead.
 */
#include "audio/peq_data.h"

#include <cctype>
#include <cstdio>

#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

// Room for the two default rates and the two that LDAC support adds.
constexpr size_t kMaxSampleRates = 4;
constexpr size_t kExtraParamTextSize = 64;

std::string lowerCased(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the detour through
    // unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

PeqData::PeqData(uint32_t handle) : mHandle(handle) { resetSampleRatesLocked(); }

// Clears only what a read fills in anew; the byte fields and the text options stay as they are.
// The mutex is taken twice, with the device look-up in between.
void PeqData::init() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRunningGroupIndex = -1;
        mSubsetList.clear();
        mEqSettings.clear();
        resetSampleRatesLocked();
    }
    // The device look-up takes the directory's locks: never under the record's.
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    // Without a device the key base keeps its earlier value, which is 0 if no init has succeeded
    // yet.
    if (!deviceDirectory().stateOf(handle)) {
        LogSinkRegistry::log(static_cast<int>(mHandle), 0, "tag = " + mName + ", step = init, warning = no device.");
        return;
    }
    const uint16_t base = peqNvKey(kPeqNvKeyBase, queries::handleKvfsVersion(handle));
    std::lock_guard<std::mutex> lock(mMutex);
    mCoefNvKeyBase = base;
}

void PeqData::resetSampleRatesLocked() {
    mSampleRates.clear();
    mSampleRates[1] = 44100.0;
    mSampleRates[2] = 48000.0;
}

void PeqData::resetSampleRates() {
    std::lock_guard<std::mutex> lock(mMutex);
    resetSampleRatesLocked();
}

bool PeqData::addEqExtraParam(int32_t key, double rate) {
    std::lock_guard<std::mutex> lock(mMutex);
    return addEqExtraParamLocked(key, rate);
}

bool PeqData::addEqExtraParamLocked(int32_t key, double rate) {
    // Checked before the size, so a key that is already present succeeds even when the table is
    // full.
    if (mSampleRates.count(key) != 0) return true;
    if (mSampleRates.size() >= kMaxSampleRates) return false;
    mSampleRates[key] = rate;
    return true;
}

std::map<int32_t, double> PeqData::getSampleRates() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSampleRates;
}

void PeqData::setOption(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOptions[lowerCased(key)] = lowerCased(value);
}

std::string PeqData::getOption(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mOptions.find(lowerCased(key));
    return it == mOptions.end() ? std::string() : it->second;
}

void PeqData::setExtraParam(const std::string& key, const std::string& value) {
    if (lowerCased(key) != "support_ldac") return;
    const std::string v = lowerCased(value);
    if (v != "true" && v != "false") return;
    std::lock_guard<std::mutex> lock(mMutex);
    // The reset and the additions share one lock, so no reader sees a half-built table. Starting
    // from the two defaults leaves room for both new rates: "true" gives the keys 1, 2, 5 and 6.
    resetSampleRatesLocked();
    if (v == "true") {
        addEqExtraParamLocked(5, 88200.0);
        addEqExtraParamLocked(6, 96000.0);
    }
    // Stored directly because setOption would lock the mutex a second time and deadlock.
    mOptions[lowerCased(key)] = v;
}

void PeqData::copyExtraParam(const std::string& key, char* value) const {
    if (value == nullptr) return;
    std::snprintf(value, kExtraParamTextSize, "%s", getOption(key).c_str());
}

// Casting const away is sound here because this overload runs on a non-const object. Both
// overloads return a reference into the record, so the caller must hold mMutex for as long as it
// uses the reference.
std::vector<uint8_t>& PeqData::field(PeqBytesField which) {
    return const_cast<std::vector<uint8_t>&>(static_cast<const PeqData&>(*this).field(which));
}

const std::vector<uint8_t>& PeqData::field(PeqBytesField which) const {
    switch (which) {
        case PeqBytesField::GroupBaseKey: return mGroupBaseKey;
        case PeqBytesField::CoefBytes: return mCoefBytes;
        case PeqBytesField::UiDataBytes: return mUiDataBytes;
        case PeqBytesField::UiExtDataBytes: return mUiExtDataBytes;
        case PeqBytesField::CoefNvKey: return mCoefNvKey;
        case PeqBytesField::UiNvKey: return mUiNvKey;
        case PeqBytesField::UiExtNvKey: return mUiExtNvKey;
        case PeqBytesField::SubsetData: return mSubsetData;
        case PeqBytesField::AudioPathRecord: break;
    }
    return mAudioPathRecord;
}

std::vector<uint8_t> PeqData::getBytes(PeqBytesField which) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return field(which);
}

void PeqData::setBytes(PeqBytesField which, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    field(which) = std::move(bytes);
}

std::vector<uint8_t> PeqData::updateSubsetData(const SubsetChange& change) {
    std::lock_guard<std::mutex> lock(mMutex);
    // The callback runs under the mutex, so calling an accessor of this same record from it would
    // deadlock. Doing the merge in one step keeps another thread's change from being lost between
    // a read and a write.
    mSubsetData = change(mSubsetData, mCoefNvKey);
    return mSubsetData;
}

int32_t PeqData::getRunningGroupIndex() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRunningGroupIndex;
}

void PeqData::setRunningGroupIndex(int32_t index) {
    std::lock_guard<std::mutex> lock(mMutex);
    mRunningGroupIndex = index;
}

uint16_t PeqData::getCoefNvKeyBase() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCoefNvKeyBase;
}

std::vector<PeqSubsetEntry> PeqData::getSubsetList() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<PeqSubsetEntry> list;
    // The map gives the entries in order of sequence number; the number itself is not part of an
    // entry.
    for (const auto& entry : mSubsetList) list.push_back(entry.second);
    return list;
}

std::optional<PeqSubsetEntry> PeqData::findSubsetEntry(int32_t seqNum) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mSubsetList.find(seqNum);
    if (it == mSubsetList.end()) return std::nullopt;
    return it->second;
}

void PeqData::setSubsetEntry(int32_t seqNum, const PeqSubsetEntry& entry) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSubsetList[seqNum] = entry;
}

int32_t PeqData::seqNumLocked(int32_t categoryId) const {
    // The map is walked in key order, so the lowest sequence number wins if several groups share a
    // category.
    for (const auto& entry : mSubsetList)
        if (entry.second.categoryId == categoryId) return entry.first;
    return -1;
}

int32_t PeqData::getSeqNumByCategoryId(int32_t categoryId) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return seqNumLocked(categoryId);
}

// Adds to the list as it stands, which is empty after init. A preset, a custom group in slot 0 and
// another preset then get the sequence numbers 1 to 3 and the categories 1, 101 and 3, and the
// call returns 2.
int32_t PeqData::rebuildSubsetList() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSubsetData.empty()) return 0;
    int32_t presets = 0;
    // The device's count is read by its low byte only.
    for (const PeqSubsetGroup& group : wholeSubsetGroups(mSubsetData, mSubsetData[0])) {
        // A group without items has no key: it stays a preset, so later groups keep their
        // positions.
        const uint16_t key = group.itemKeys.empty() ? 0 : group.itemKeys.front();
        // Signed, so that a key below the custom range gives a negative slot and the group counts
        // as a preset.
        const int32_t slot = static_cast<int32_t>(key) - mCoefNvKeyBase - kCustomCoefKeyOffset;
        PeqSubsetEntry entry;
        entry.nvKey = key;
        if (!group.itemKeys.empty() && slot >= 0 && slot < kCustomSlotCount) {
            entry.custom = 1;
            entry.uiSlot = static_cast<uint32_t>(slot);
            entry.categoryId = kFirstCustomCategory + slot;
        } else {
            entry.categoryId = static_cast<int32_t>(mSubsetList.size()) + 1;
            ++presets;
        }
        const int32_t seq = seqNumLocked(entry.categoryId);
        // A category already listed is overwritten in place, so reading the same custom group
        // again adds no second entry.
        mSubsetList[seq != -1 ? seq : static_cast<int32_t>(mSubsetList.size()) + 1] = entry;
    }
    return presets;
}

EqSettingRecord PeqData::eqSetting(int32_t key) {
    std::lock_guard<std::mutex> lock(mMutex);
    // A missing key is inserted, so getAllEqSettings returns the default record from then on;
    // findEqSetting looks without adding.
    return mEqSettings[key];
}

void PeqData::setEqSetting(int32_t key, const EqSettingRecord& record) {
    std::lock_guard<std::mutex> lock(mMutex);
    mEqSettings[key] = record;
}

std::optional<EqSettingRecord> PeqData::findEqSetting(int32_t key) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mEqSettings.find(key);
    if (it == mEqSettings.end()) return std::nullopt;
    return it->second;
}

std::vector<EqSettingRecord> PeqData::getAllEqSettings() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<EqSettingRecord> records;
    for (const auto& entry : mEqSettings) records.push_back(entry.second);
    return records;
}

PeqDataMap& PeqDataMap::getInstance() {
    static PeqDataMap store;
    return store;
}

std::shared_ptr<PeqData> PeqDataMap::getPeqData(uint32_t handle) {
    if (handle == 0xFFFFFFFF) return nullptr;
    // Held over both the search and the insert, so two threads asking for a new handle get the
    // same record.
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& entry : mEntries)
        if (entry.first == handle) return entry.second;
    auto record = std::make_shared<PeqData>(handle);
    mEntries.emplace_back(handle, record);
    return record;
}

void PeqDataMap::removeAll() {
    // Declared before the lock, so it is destroyed after the mutex is released: records that only
    // the map still owned are freed outside the lock.
    std::vector<std::pair<uint32_t, std::shared_ptr<PeqData>>> dropped;
    std::lock_guard<std::mutex> lock(mMutex);
    dropped.swap(mEntries);
}
