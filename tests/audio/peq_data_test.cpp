// The per-device EQ record and its store.
#include "audio/peq_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/common_queries_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rates = std::map<int32_t, double>;

// The store is shared by the whole process, so the handles 0x7A00 and 0x7A01 are used by no other
// test here; a record left by one would spoil the comparison.
TEST(PeqDataMapTest, OneRecordPerHandle) {
    PeqDataMap& store = PeqDataMap::getInstance();
    EXPECT_EQ(store.mName, "PeqDataMap");
    // This handle stands for no device: the store gives null and creates no record, while any
    // ordinary handle below gets one on first request.
    EXPECT_EQ(store.getPeqData(0xFFFFFFFF), nullptr);
    const auto first = store.getPeqData(0x7A00);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mHandle, 0x7A00u);
    // Compares the pointers, not the contents: parsers and exports must meet in the same record,
    // so a second request may not build a new one.
    EXPECT_EQ(store.getPeqData(0x7A00), first);
    EXPECT_NE(store.getPeqData(0x7A01), first);
    EXPECT_EQ(&PeqDataMap::getInstance(), &store);
}

TEST(PeqDataTest, FreshRecord) {
    PeqData data(0x0100);
    EXPECT_EQ(data.mName, "PeqData");
    // -1 means that nothing is known yet, since 0 could pass for a real index. The category lookup
    // uses the same value for a category that is not in the list.
    EXPECT_EQ(data.getRunningGroupIndex(), -1);
    EXPECT_EQ(data.getSeqNumByCategoryId(1), -1);
    EXPECT_FALSE(data.findEqSetting(1).has_value());
    EXPECT_TRUE(data.getAllEqSettings().empty());
    EXPECT_TRUE(data.getSubsetList().empty());
    EXPECT_EQ(data.getSampleRates(), (Rates{{1, 44100.0}, {2, 48000.0}}));
    // The key base is 0 until init() has seen the device's chip code, so custom groups cannot be
    // told from presets before that.
    EXPECT_EQ(data.getCoefNvKeyBase(), 0);
    for (PeqBytesField f : {PeqBytesField::GroupBaseKey, PeqBytesField::CoefBytes, PeqBytesField::UiDataBytes,
                            PeqBytesField::UiExtDataBytes, PeqBytesField::CoefNvKey, PeqBytesField::UiNvKey,
                            PeqBytesField::UiExtNvKey, PeqBytesField::SubsetData, PeqBytesField::AudioPathRecord})
        EXPECT_TRUE(data.getBytes(f).empty());
}

TEST(PeqDataTest, ByteFieldsAreKeptApart) {
    PeqData data(0x0100);
    const PeqBytesField fields[] = {PeqBytesField::GroupBaseKey, PeqBytesField::CoefBytes,
                                    PeqBytesField::UiDataBytes,  PeqBytesField::UiExtDataBytes,
                                    PeqBytesField::CoefNvKey,    PeqBytesField::UiNvKey,
                                    PeqBytesField::UiExtNvKey,   PeqBytesField::SubsetData,
                                    PeqBytesField::AudioPathRecord};
    uint8_t n = 0;
    for (PeqBytesField f : fields) data.setBytes(f, Bytes(++n, n));
    n = 0;
    // The fields are read back only after the last one is written; a write that landed in a
    // neighbour's storage would otherwise go unnoticed.
    for (PeqBytesField f : fields) {
        ++n;
        // Both the length and the byte value depend on the field's position, so two mixed-up
        // fields differ twice. The cast prints the number of the field that failed.
        EXPECT_EQ(data.getBytes(f), Bytes(n, n)) << static_cast<int>(f);
    }
    // The named setters share storage with the byte fields. Mind the pairing: setAudioPathData()
    // fills GroupBaseKey, whereas setAudioPathRecord() fills AudioPathRecord.
    data.setAudioPathData({0x10, 0xF2});
    data.setAudioPathRecord({0x01, 0x00});
    data.setSubsetData({0x00, 0x00});
    EXPECT_EQ(data.getBytes(PeqBytesField::GroupBaseKey), (Bytes{0x10, 0xF2}));
    EXPECT_EQ(data.getBytes(PeqBytesField::AudioPathRecord), (Bytes{0x01, 0x00}));
    EXPECT_EQ(data.getBytes(PeqBytesField::SubsetData), (Bytes{0x00, 0x00}));
}

TEST(PeqDataTest, SampleRateTable) {
    PeqData data(0x0100);
    // True means that the key is in the table afterwards, not that the value was taken: rate 1
    // stays at 44100 and 1.0 is dropped.
    EXPECT_TRUE(data.addEqExtraParam(1, 1.0));  // present: kept
    EXPECT_TRUE(data.addEqExtraParam(3, 32000.0));
    EXPECT_TRUE(data.addEqExtraParam(4, 16000.0));
    // The table holds four rates at most. With 1 to 4 taken, a new key 5 is refused and the table
    // stays as it was.
    EXPECT_FALSE(data.addEqExtraParam(5, 8000.0));
    EXPECT_EQ(data.getSampleRates(), (Rates{{1, 44100.0}, {2, 48000.0}, {3, 32000.0}, {4, 16000.0}}));
    // Goes back to the two rates of a fresh record; the added keys 3 and 4 are gone.
    data.resetSampleRates();
    EXPECT_EQ(data.getSampleRates(), (Rates{{1, 44100.0}, {2, 48000.0}}));
}

std::string extraParam(const PeqData& data, const std::string& key) {
    char value[64];
    // Filling the buffer first makes a missing terminator visible: without one written by
    // copyExtraParam, memchr finds no zero among the x's.
    std::memset(value, 'x', sizeof value);
    data.copyExtraParam(key, value);
    EXPECT_NE(std::memchr(value, 0, sizeof value), nullptr);
    return value;
}

TEST(PeqDataTest, SupportLdacOption) {
    const Rates ldac{{1, 44100.0}, {2, 48000.0}, {5, 88200.0}, {6, 96000.0}};
    const Rates plain{{1, 44100.0}, {2, 48000.0}};
    PeqData data(0x0100);
    // Key and value are matched without regard to case and kept in lower case. Turning the option
    // on adds the rates 5 and 6 to the two defaults.
    data.setExtraParam("Support_Ldac", "TRUE");
    EXPECT_EQ(data.getSampleRates(), ldac);
    EXPECT_EQ(extraParam(data, "SUPPORT_LDAC"), "true");
    // The two rates of the option count towards the limit of four, so there is no room for key 7.
    // Key 5 is present, which gives true and leaves 88200 in place.
    EXPECT_FALSE(data.addEqExtraParam(7, 192000.0));
    EXPECT_TRUE(data.addEqExtraParam(5, 1.0));
    EXPECT_EQ(data.getSampleRates(), ldac);

    // Anything but true or false, or another key, changes nothing.
    const struct {
        const char* key;
        const char* value;
    } ignored[] = {{"SUPPORT_LDAC", "maybe"}, {"SUPPORT_LDAC", ""}, {"SUPPORT_LDAC ", "false"}, {"other", "false"}};
    // The key with a trailing blank counts as another key: names are compared whole, not trimmed.
    // After each attempt the option still reads "true", and "other" has not been stored.
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.key + std::string("=") + c.value);
        data.setExtraParam(c.key, c.value);
        EXPECT_EQ(data.getSampleRates(), ldac);
        EXPECT_EQ(extraParam(data, "support_ldac"), "true");
        EXPECT_EQ(extraParam(data, "other"), "");
    }

    // Turning the option off takes the two added rates out again and keeps the text "false", which
    // differs from the empty text of an option never set.
    data.setExtraParam("SUPPORT_LDAC", "False");
    EXPECT_EQ(data.getSampleRates(), plain);
    EXPECT_EQ(extraParam(data, "support_LDAC"), "false");
}

TEST(PeqDataTest, TextOptions) {
    PeqData data(0x0100);
    EXPECT_EQ(extraParam(data, "never"), "");
    data.setOption("Long", std::string(100, 'A'));
    // Text options are lowered in both key and value, so 'A' comes back as 'a'. Here the full 100
    // characters are kept.
    EXPECT_EQ(data.getOption("LONG"), std::string(100, 'a'));
    // The copy goes into a buffer of 64 bytes, so it is cut to 63 characters and a terminator,
    // while the stored option keeps its full length.
    EXPECT_EQ(extraParam(data, "long"), std::string(63, 'a'));
    data.setOption("long", "b");
    EXPECT_EQ(extraParam(data, "long"), "b");
    // There is nothing to compare: a null destination must simply be put up with, and the call has
    // to return.
    data.copyExtraParam("long", nullptr);
}

TEST(PeqDataTest, EqSettingRecords) {
    PeqData data(0x0100);
    // eqSetting() creates a missing record with defaults and keeps it, as the lookup below shows.
    // findEqSetting() only looks, so asking for key 2 at the end leaves no trace.
    const EqSettingRecord created = data.eqSetting(3);
    EXPECT_EQ(created.categoryId, 0);
    EXPECT_EQ(created.running, 0);
    EXPECT_EQ(created.params.index, 0xFFFFFFFFu);
    EXPECT_EQ(created.params.sampleRate, 44100u);
    EXPECT_EQ(created.params.bandCount, 0.0f);
    EXPECT_TRUE(data.findEqSetting(3).has_value());

    EqSettingRecord custom;
    custom.categoryId = 102;
    custom.running = 1;
    custom.params.bands.resize(2);
    data.setEqSetting(1, custom);
    EXPECT_EQ(data.findEqSetting(1)->categoryId, 102);
    // A key that exists is returned as stored; eqSetting() does not overwrite it with the
    // defaults.
    EXPECT_EQ(data.eqSetting(1).params.bands.size(), 2u);
    const auto all = data.getAllEqSettings();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].categoryId, 102);  // key 1 before key 3
    EXPECT_FALSE(data.findEqSetting(2).has_value());
}

TEST(PeqDataTest, SubsetEntries) {
    PeqData data(0x0100);
    // Stored out of order and with a gap at 3, and with category 102 in two entries, so that
    // ordering and the choice between duplicates can be seen.
    data.setSubsetEntry(2, PeqSubsetEntry{1, 0xF27D, 1, 102});
    data.setSubsetEntry(1, PeqSubsetEntry{0, 0xF261, 0, 1});
    data.setSubsetEntry(4, PeqSubsetEntry{1, 0xF27F, 3, 102});
    EXPECT_EQ(data.getSeqNumByCategoryId(102), 2);  // the first in ascending order
    EXPECT_EQ(data.getSeqNumByCategoryId(1), 1);
    EXPECT_EQ(data.getSeqNumByCategoryId(104), -1);
    const auto list = data.getSubsetList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].nvKey, 0xF261u);
    // The list is packed in ascending order of sequence number: position 2 holds entry 4, because
    // 3 does not exist. A position in it is therefore not a sequence number.
    EXPECT_EQ(list[2].nvKey, 0xF27Fu);
    EXPECT_EQ(data.findSubsetEntry(2)->uiSlot, 1u);
    EXPECT_FALSE(data.findSubsetEntry(3).has_value());
}

// ---- records of a handle with a device behind it ----

class PeqDataDeviceTest : public qtest::QueryTest {
protected:
    // init() with the device's chip code, then the list rebuilt.
    std::unique_ptr<PeqData> initialised(int32_t chipCode) {
        // The chip code has to be in place before init(), which reads it once to choose the key
        // base; a later change has no effect until init() runs again.
        device->mChipCode = chipCode;
        auto data = std::make_unique<PeqData>(qtest::kHandle);
        data->init();
        return data;
    }
};

TEST_F(PeqDataDeviceTest, InitChoosesTheKeyBaseByChipCode) {
    // The unknown chip -1 and 100 take the older base; 101 takes the newer one. Code 102 also
    // gives the newer base in the next test.
    const struct {
        int32_t chip;
        uint16_t base;
    } cases[] = {{-1, 0xF260}, {100, 0xF260}, {101, 0xE410}};
    for (const auto& c : cases) {
        device->mChipCode = c.chip;
        PeqData data(qtest::kHandle);
        data.init();
        EXPECT_EQ(data.getCoefNvKeyBase(), c.base) << c.chip;
    }
}

TEST_F(PeqDataDeviceTest, InitTakesTheRemoteDeviceOfTheConnectionMode) {
    device->mChipCode = 100;
    // With a remote device at 0x0180 the chip code is taken from it, not from the device of the
    // handle: 101 wins over 100 and gives 0xE410.
    device->addRemote(0x0180)->mChipCode = 101;
    PeqData data(qtest::kHandle);
    data.init();
    EXPECT_EQ(data.getCoefNvKeyBase(), 0xE410);

    // Modes 1 and 4 take the handle's own low byte as the remote id: there is none 0x00.
    for (int32_t mode : {1, 4}) {
        // Without a matching remote device, init() falls back on the device itself, chip 100. The
        // same record is used again, so the base must be chosen afresh on each init().
        device->mConnectionMode = mode;
        data.init();
        EXPECT_EQ(data.getCoefNvKeyBase(), 0xF260) << mode;
    }
    // The loop left mode 4 set. Now a remote device with the low byte 0x00 exists, and its code
    // 102 leads to the newer base.
    device->addRemote(0x0100)->mChipCode = 102;
    data.init();
    EXPECT_EQ(data.getCoefNvKeyBase(), 0xE410);
}

TEST_F(PeqDataDeviceTest, InitResetsWhatAReadRebuilds) {
    device->mChipCode = 101;
    PeqData data(qtest::kHandle);
    // Fills one thing of each kind, so that the checks after init() can separate what a read
    // rebuilds (running group, list, EQ records, rates) from what stays (text options, byte
    // fields).
    data.setExtraParam("SUPPORT_LDAC", "true");
    data.setRunningGroupIndex(3);
    data.setSubsetEntry(1, PeqSubsetEntry{0, 0xF261, 0, 1});
    data.setEqSetting(1, EqSettingRecord{});
    data.setBytes(PeqBytesField::CoefNvKey, {0x7C, 0xF2});
    data.init();
    EXPECT_EQ(data.getRunningGroupIndex(), -1);
    EXPECT_TRUE(data.getSubsetList().empty());
    EXPECT_TRUE(data.getAllEqSettings().empty());
    // The option stays "true" while the rates it added are gone until it is set again.
    EXPECT_EQ(data.getSampleRates(), (Rates{{1, 44100.0}, {2, 48000.0}}));
    EXPECT_EQ(data.getOption("support_ldac"), "true");
    // The byte fields are not emptied by init(), so a key stored earlier is still there until
    // something writes it again.
    EXPECT_EQ(data.getBytes(PeqBytesField::CoefNvKey), (Bytes{0x7C, 0xF2}));
}

TEST_F(PeqDataDeviceTest, InitWithoutADeviceKeepsTheBase) {
    device->mChipCode = 101;
    PeqData data(qtest::kHandle);
    data.init();
    PeqData orphan(0x0105);  // no remote device 0x05 behind the dongle
    orphan.init();
    // Without a device there is no chip code to go by: a record never initialised stays at 0, and
    // one that had a base keeps it, as the second half shows.
    EXPECT_EQ(orphan.getCoefNvKeyBase(), 0);
    EXPECT_TRUE(log.contains("tag = PeqData, step = init, warning = no device."));
    DazaruSdkManager::getInstance().removeAll();
    // Cleared after the devices are removed, so that the exact comparison below sees only what
    // init() itself logs: one warning.
    log.clear();
    data.init();
    EXPECT_EQ(data.getCoefNvKeyBase(), 0xE410);
    EXPECT_EQ(log.lines(), (std::vector<std::pair<int, std::string>>{
                               {0, "tag = PeqData, step = init, warning = no device."}}));
}

struct SubsetCase {
    const char* name;
    Bytes list;
    // What rebuildSubsetList() returns: the number of groups that are not custom. It can be
    // smaller than the number of entries.
    int32_t presets;
    std::vector<std::pair<int32_t, PeqSubsetEntry>> entries;
};

// Groups of one item: 01 00, the item word 00 00, the key.
Bytes group(uint16_t key) { return {0x01, 0x00, 0x00, 0x00, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8)}; }
// The count is given apart from the groups so that the two can disagree, as in the rows with a
// count too high or too low.
Bytes list(uint8_t count, std::vector<Bytes> groups) {
    Bytes out{count, 0x00};
    for (const Bytes& g : groups) out.insert(out.end(), g.begin(), g.end());
    return out;
}

TEST_F(PeqDataDeviceTest, RebuildSubsetList) {
    // With base 0xF260 the keys 0xF27C to 0xF27F are custom: the slot is the key less 0xF27C and
    // the category 101 plus the slot, so 0xF27D gives 1 and 102. Any other key is a preset whose
    // category is its sequence number, so 0xF263 in fourth place is 4.
    const SubsetCase cases[] = {
        {"presets around a custom group",
         list(4, {group(0xF261), group(0xF262), group(0xF27D), group(0xF263)}),
         3,
         {{1, {0, 0xF261, 0, 1}}, {2, {0, 0xF262, 0, 2}}, {3, {1, 0xF27D, 1, 102}}, {4, {0, 0xF263, 0, 4}}}},
        {"first key of slot 2", list(1, {group(0xF27E)}), 0, {{1, {1, 0xF27E, 2, 103}}}},
        {"slot boundaries",
         list(3, {group(0xF27B), group(0xF27F), group(0xF280)}),
         2,
         {{1, {0, 0xF27B, 0, 1}}, {2, {1, 0xF27F, 3, 104}}, {3, {0, 0xF280, 0, 3}}}},
        {"one custom key twice", list(2, {group(0xF27C), group(0xF27C)}), 0, {{1, {1, 0xF27C, 0, 101}}}},
        {"count past the groups", list(5, {group(0xF261), group(0xF27C)}), 1,
         {{1, {0, 0xF261, 0, 1}}, {2, {1, 0xF27C, 0, 101}}}},
        {"group without items", list(2, {{0x00, 0x00}, group(0xF27C)}), 1,
         {{1, {0, 0, 0, 1}}, {2, {1, 0xF27C, 0, 101}}}},
        {"group cut short", list(2, {group(0xF261), {0x02, 0x00, 0x00, 0x00, 0x7C, 0xF2}}), 1,
         {{1, {0, 0xF261, 0, 1}}}},
        {"key of the first item of two", list(1, {{0x02, 0x00, 0x00, 0x00, 0x7D, 0xF2, 0x00, 0x00, 0x61, 0xF2}}), 0,
         {{1, {1, 0xF27D, 1, 102}}}},
        {"count read by its low byte", list(1, {group(0xF261), group(0xF262)}), 1, {{1, {0, 0xF261, 0, 1}}}},
        {"high byte of the count", {0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x61, 0xF2}, 1, {{1, {0, 0xF261, 0, 1}}}},
        {"count only", {0x03}, 0, {}},
        {"empty", {}, 0, {}},
    };
    for (const SubsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record per row, since entries from the row before would otherwise hide a group
        // that the rebuild leaves out.
        const auto owned = initialised(100);
        PeqData& data = *owned;
        data.setSubsetData(c.list);
        // A repeated custom key adds no second entry, and a group without items still takes a
        // number, as a preset with key 0. Where the data ends early, the groups read so far are
        // kept.
        EXPECT_EQ(data.rebuildSubsetList(), c.presets);
        const auto list = data.getSubsetList();
        // The assertion keeps c.entries[i] in bounds: a list that is too long stops here instead
        // of reading past the expected entries.
        ASSERT_EQ(list.size(), c.entries.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const auto& [seq, want] = c.entries[i];
            EXPECT_EQ(data.findSubsetEntry(seq).has_value(), true) << seq;
            EXPECT_EQ(list[i].custom, want.custom) << i;
            EXPECT_EQ(list[i].nvKey, want.nvKey) << i;
            EXPECT_EQ(list[i].uiSlot, want.uiSlot) << i;
            EXPECT_EQ(list[i].categoryId, want.categoryId) << i;
        }
    }
}

TEST_F(PeqDataDeviceTest, RebuiltListMapsCategoriesToSequenceNumbers) {
    const auto owned = initialised(101);
    PeqData& data = *owned;
    // On the newer base 0xE42F is custom: 0xE42F - 0xE42C = slot 3, category 104. The older key
    // 0xF27C counts as an ordinary preset, so two presets are returned.
    data.setSubsetData(list(3, {group(0xE411), group(0xE42F), group(0xF27C)}));
    EXPECT_EQ(data.rebuildSubsetList(), 2);
    EXPECT_EQ(data.getSeqNumByCategoryId(104), 2);
    EXPECT_EQ(data.getSeqNumByCategoryId(3), 3);  // 0xF27C is no custom key of the newer base
    EXPECT_EQ(data.getSeqNumByCategoryId(101), -1);
    // Rebuilding creates list entries only. The EQ record of a group comes from its own data, so
    // the group is in the list without a record.
    EXPECT_FALSE(data.findEqSetting(2).has_value());  // its UI data was never loaded
}

// Exports on host threads, parsers on the receive thread.
TEST(PeqDataThreads, RecordsCopiedWhileStored) {
    // The pointer returned is gone after this line and only the reference remains, so the store
    // has to keep the record: nothing may remove it while the threads run.
    PeqData& data = *PeqDataMap::getInstance().getPeqData(0x7B00);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            EqSettingRecord record;
            record.categoryId = i;
            // Changing the length makes the vectors grow and shrink while the other thread copies
            // them, so an unlocked copy could meet storage being freed.
            record.params.bands.resize(static_cast<size_t>(i % 10));
            // The keys wrap at 16 and 8, so most writes replace a record that the reader may be
            // copying instead of adding a new one.
            data.setEqSetting(i % 16, record);
            data.setSubsetEntry(i % 8, PeqSubsetEntry{0, static_cast<uint32_t>(i), 0, i});
            data.setSubsetData(Bytes(static_cast<size_t>(i % 32), 1));
            data.setRunningGroupIndex(i);
        }
        done = true;
    });
    size_t seen = 0;
    char text[64];
    // At least one round, however soon the writer is done.
    do {
        seen += data.getAllEqSettings().size() + data.getSubsetList().size();
        // The option changes the rate table and its own text from this thread, against the
        // writer's changes to other parts of the same record.
        data.setExtraParam("SUPPORT_LDAC", seen % 2 ? "true" : "false");
        data.copyExtraParam("support_ldac", text);
        seen += data.getSampleRates().size() + data.getBytes(PeqBytesField::SubsetData).size();
        data.rebuildSubsetList();
        // Asks the store for another handle during the writes, so the map is used while one of its
        // records is busy.
        PeqDataMap::getInstance().getPeqData(0x7B01);
    } while (!done);
    // The writer holds references to the locals here, and destroying a thread that was not joined
    // ends the program, so the join comes before the test returns.
    writer.join();
    // The amount seen depends on timing, so no exact value is expected. One round is enough for a
    // positive sum, as the rate table holds at least its two default rates.
    EXPECT_GT(seen, 0u);
}

}  // namespace
