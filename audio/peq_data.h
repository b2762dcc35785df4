#pragma once
// The per-device EQ state that outlives a task: what the device last reported, the
// sampling-rate table, the host's text options and what a custom-EQ save stages.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/eq_records.h"

// One EQ group of the device.
struct PeqSubsetEntry {
    uint8_t custom = 0;    // 1: the group's key is one of the four custom coefficient keys
    uint32_t nvKey = 0;    // key of the group's coefficient record
    uint32_t uiSlot = 0;   // 0 to 3 for a custom group
    int32_t categoryId = 0;  // 0 to 100 a preset, 101 to 104 a custom EQ
};

struct EqSettingRecord {
    int32_t categoryId = 0;
    int32_t running = 0;  // 1: the device runs this record's group
    EqParams params;
};

// The byte fields of the record.
enum class PeqBytesField {
    GroupBaseKey,     // mGroupBaseKey: key of the subset list, two bytes
    CoefBytes,        // mCoefBytes, staged by a save
    UiDataBytes,      // mUiDataBytes, staged by a save
    UiExtDataBytes,   // mUiExtDataBytes, staged by a save
    CoefNvKey,        // mCoefNvKey, staged by a save
    UiNvKey,          // mUiNvKey, staged by a save
    UiExtNvKey,       // mUiExtNvKey, staged by a save
    SubsetData,       // mSubsetData: the subset list as last read or merged
    AudioPathRecord,  // mAudioPathRecord: as last read
};

// Exports run on host threads and the parsers on the receive thread, so every accessor
// copies in or out under the record's mutex; nothing is logged while it is held.
class PeqData {
public:
    explicit PeqData(uint32_t handle);

    const std::string mName = "PeqData";
    const uint32_t mHandle;

    // Start of every EQ read: no running group, no subset list or records, the default rate
    // table, and the PEQ NV key base of the handle's KVFS version.
    void init();

    void resetSampleRates();
    // True when the key is in the table afterwards; a present key keeps its rate, a fifth
    // entry is refused.
    bool addEqExtraParam(int32_t key, double rate);
    std::map<int32_t, double> getSampleRates() const;

    // Text options, keys and values lower-cased; an absent key reads "".
    void setOption(const std::string& key, const std::string& value);
    std::string getOption(const std::string& key) const;
    // The host's extra parameter: "SUPPORT_LDAC" = "true" adds rates 5 and 6 to the default
    // table, "false" restores it (any case); every other key or value changes nothing.
    void setExtraParam(const std::string& key, const std::string& value);
    // The option's text into the host's 64-byte buffer, cut to 63 characters.
    void copyExtraParam(const std::string& key, char* value) const;

    std::vector<uint8_t> getBytes(PeqBytesField field) const;
    void setBytes(PeqBytesField field, std::vector<uint8_t> bytes);
    void setAudioPathData(std::vector<uint8_t> bytes) { setBytes(PeqBytesField::GroupBaseKey, std::move(bytes)); }
    void setAudioPathRecord(std::vector<uint8_t> bytes) { setBytes(PeqBytesField::AudioPathRecord, std::move(bytes)); }
    void setSubsetData(std::vector<uint8_t> bytes) { setBytes(PeqBytesField::SubsetData, std::move(bytes)); }
    // Replaces mSubsetData by change(mSubsetData, mCoefNvKey) in one step and returns it.
    using SubsetChange =
        std::function<std::vector<uint8_t>(const std::vector<uint8_t>& subsetData, const std::vector<uint8_t>& coefNvKey)>;
    std::vector<uint8_t> updateSubsetData(const SubsetChange& change);

    int32_t getRunningGroupIndex() const;
    void setRunningGroupIndex(int32_t index);
    uint16_t getCoefNvKeyBase() const;

    std::vector<PeqSubsetEntry> getSubsetList() const;
    std::optional<PeqSubsetEntry> findSubsetEntry(int32_t seqNum) const;
    void setSubsetEntry(int32_t seqNum, const PeqSubsetEntry& entry);
    // Sequence number of the first group of the category, -1 when none holds it.
    int32_t getSeqNumByCategoryId(int32_t categoryId) const;
    // Adds the groups of mSubsetData that lie whole within it; returns the presets read.
    int32_t rebuildSubsetList();

    // The record under key, created with the defaults when missing.
    EqSettingRecord eqSetting(int32_t key);
    void setEqSetting(int32_t key, const EqSettingRecord& record);
    std::optional<EqSettingRecord> findEqSetting(int32_t key) const;
    std::vector<EqSettingRecord> getAllEqSettings() const;

    // One coefficient set per entry of rates, from the enabled bands of ui, each designed by
    // the coefficient library in use; a rate gets no set while no band is enabled.
    PeqCoefMap generateCoefficients(std::map<int32_t, double> rates, PeqUiData ui) const;

private:
    std::vector<uint8_t>& field(PeqBytesField which);
    const std::vector<uint8_t>& field(PeqBytesField which) const;
    int32_t seqNumLocked(int32_t categoryId) const;
    void resetSampleRatesLocked();
    bool addEqExtraParamLocked(int32_t key, double rate);

    mutable std::mutex mMutex;
    int32_t mRunningGroupIndex = -1;
    std::map<std::string, std::string> mOptions;
    std::map<int32_t, double> mSampleRates;
    std::vector<uint8_t> mGroupBaseKey;
    std::vector<uint8_t> mCoefBytes;
    std::vector<uint8_t> mUiDataBytes;
    std::vector<uint8_t> mUiExtDataBytes;
    std::vector<uint8_t> mCoefNvKey;
    std::vector<uint8_t> mUiNvKey;
    std::vector<uint8_t> mUiExtNvKey;
    std::vector<uint8_t> mSubsetData;
    std::vector<uint8_t> mAudioPathRecord;
    std::map<int32_t, PeqSubsetEntry> mSubsetList;
    std::map<int32_t, EqSettingRecord> mEqSettings;
    uint16_t mCoefNvKeyBase = 0;
};

// Process-wide store of the records, one per handle, created on first use, never removed.
class PeqDataMap {
public:
    static PeqDataMap& getInstance();
    // Handle 0xFFFFFFFF gives an empty pointer.
    std::shared_ptr<PeqData> getPeqData(uint32_t handle);
    // Drops every record, so that the next look-up of a handle makes a new one; records handed
    // out before stay with their holders. Tests start from it; the library never calls it.
    void removeAll();

    const std::string mName = "PeqDataMap";

    PeqDataMap(const PeqDataMap&) = delete;
    PeqDataMap& operator=(const PeqDataMap&) = delete;

private:
    PeqDataMap() = default;

    std::mutex mMutex;
    std::vector<std::pair<uint32_t, std::shared_ptr<PeqData>>> mEntries;
};
