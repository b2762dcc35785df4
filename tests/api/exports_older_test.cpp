// The exports without a handle: the records their requests queue on the device of the ids last
// given to initializeDazaruSDK, what their fetches read, and the same exports against the
// simulated earbud pair.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "audio/gain_chat_settings.h"
#include "audio/peq_data.h"
#include "libLinker/host/general_host.h"
#include "libLinker/physical/abstract_physical.h"
#include "mmi/anc_data.h"
#include "mmi/key_action_data.h"
#include "mmi/mmi_control.h"
#include "tests/api/device_test_support.h"
#include "tests/api/earbud_pair_fixture.h"
#include "tests/mmi/mmi_pair_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ctltest::Event;

// Compares records as raw memory, padding included, so both sides must have had their padding set
// the same way beforehand. Meant for plain structs without pointers or owned memory.
template <class T>
Bytes bytesOf(const T& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(p, p + sizeof record);
}

// A recording device that the older start-up can open: there is nothing to connect to, the
// records are what counts.
class OpenableRecordingDevice : public devtest::RecordingDevice {
public:
    using RecordingDevice::RecordingDevice;
    // Returns 1, the value SetUp expects back from initializeDazaruSDK, and counts the call so
    // that SetUp can check the device was opened exactly once.
    int open() override {
        ++opens;
        return 1;
    }
    int opens = 0;
};

constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;
// Differs from kPid alone, with the vendor id shared, so a look-up that compares only the vendor
// id would pick the bystander.
constexpr uint16_t kOtherPid = 0x5679;
constexpr uint16_t kOlder = 0x0100;
// -256 cut to 16 bits is 65536 - 256 = 65280, or 0xFF00. The stores get values under this handle
// too, so an export that uses the failed look-up's result as a handle is caught.
constexpr uint16_t kNoIdsHandle = 0xFF00;  // what getHandle's -256 would be as a handle

// Gives an entry the two ids by which the older start-up finds its device.
std::shared_ptr<GeneralHost> hostFor(uint16_t handle, uint16_t pid) {
    return std::make_shared<GeneralHost>(handle, std::make_shared<LinkParam>(LinkParam::kLinkTypeUsbHid, 59, kVid, pid));
}

// A bystander at 0x0000 and the older family's device at 0x0100, opened through the older
// start-up.
class OlderExportsTest : public ::testing::Test {
protected:
    // The devices must be registered before initializeDazaruSDK, which looks for one with these
    // ids and opens it. The bystander takes the lower handle, so an export that simply uses the
    // first device shows up in its records.
    void SetUp() override {
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        clearStores();
        bystander = std::make_shared<OpenableRecordingDevice>(0x0000);
        older = std::make_shared<OpenableRecordingDevice>(kOlder);
        ASSERT_EQ(sdk.addEntry(hostFor(0x0000, kOtherPid), bystander), 0x0000);
        ASSERT_EQ(sdk.addEntry(hostFor(kOlder, kPid), older), kOlder);
        ASSERT_EQ(initializeDazaruSDK(kVid, kPid), 1);
        ASSERT_EQ(older->opens, 1);
    }
    void TearDown() override {
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        // The ids live in the process-wide manager; left set, they would make the older exports of
        // a later test look for this device.
        sdk.oldApiVid = 0;
        sdk.oldApiPid = 0;
        clearStores();
    }
    // These stores are separate from the device list, so removeAll on the manager is not relied on
    // to empty them. The handles are the three that fillStores writes to.
    static void clearStores() {
        GainChatSettingsStore::instance().clear();
        PeqDataMap::getInstance().removeAll();
        for (uint16_t h : {uint16_t{0x0000}, kOlder, kNoIdsHandle}) {
            AncDataMap::getInstance().getAncData(h)->assignSettings(AncSettings{});
            KeyActionDataMap::getInstance().getKeyActionData(h)->setKeyActionList({});
        }
    }
    void clearRuns() {
        bystander->listener.runs.clear();
        older->listener.runs.clear();
    }
    // Counts both devices, so a record queued on the wrong one is not missed when a test expects
    // none.
    size_t runCount() const { return bystander->listener.runs.size() + older->listener.runs.size(); }

    std::shared_ptr<OpenableRecordingDevice> bystander;
    std::shared_ptr<OpenableRecordingDevice> older;
};

struct OlderRequestCase {
    const char* name;
    std::function<void()> call;
    // Left empty where no counterpart queues the same record, as for SetAncSettings with flag -1;
    // the loop then skips the comparison.
    std::function<void(uint16_t)> ex;  // the counterpart queueing the same record; none for some
    int apiId;
    const char* key;
    // A double holds every 32-bit integer exactly, signed or unsigned, so 4294967295 and
    // -2147483648 can be compared for equality.
    double param1;
    double param2;
    Bytes block;
};

// What a queued record carries: API id, handle, locker key, both parameters and the block.
using QueuedRecord = std::tuple<int32_t, uint16_t, std::string, double, double, Bytes>;
// Gathers the compared parts into one tuple, so a single comparison covers them all and a field
// cannot be left out of one of the two checks.
QueuedRecord queuedOf(const ApiInfo& info) {
    return {info.apiId, info.handle, info.lockerKey, info.param1, info.param2, info.data};
}

DzEqPayload eqPayload() {
    DzEqPayload p;
    // The payload is later compared byte for byte with the queued block, whose padding is zero, so
    // the padding here has to be zero as well.
    std::memset(&p, 0, sizeof p);
    p.index = 2;
    p.band_count = 10;
    p.sample_rate = 96000;
    p.value_a = 0.5;
    p.master_gain = -6.0;
    p.value_b = 1.5;
    // Each slot differs from its neighbours: types run 0, 1, 2 and start over, frequencies go from
    // 100.0 to 1000.0. Slot 0's gain is -1.0 * 0, which is negative zero, and the byte comparison
    // checks even that sign bit.
    for (uint32_t i = 0; i < 10; ++i) p.bands[i] = DzEqBand{i % 3, 0, -1.0 * i, 100.0 * (i + 1), 0.7};
    return p;
}

// Each row is checked twice: against the literal record, then against what the Ex export queues
// for the same device. The first check catches both exports being wrong in the same way.
TEST_F(OlderExportsTest, EachRequestQueuesItsRecordOnTheOlderDeviceAsItsExCounterpartDoes) {
    const DzEqPayload eq = eqPayload();
    const DzAncSettings anc{0xFFFFFFFFu, 3, -12.5, 4.25};
    DzGestureSettings gestures;
    // The top bit is set in all eleven words, so a conversion through a narrower or signed type
    // would change them.
    for (uint32_t i = 0; i < 11; ++i) gestures.words[i] = 0xFFFFFF00u + i;
    // Both thresholds sit exactly on their bounds, 9600 and -9600, which are still accepted.
    const DzGameChatBalanceSettings balance{7, 9600, -9600};
    const std::vector<OlderRequestCase> cases = {
        {"GetDeviceType", [] { GetDeviceType(); }, [](uint16_t h) { GetDeviceTypeEx(h); }, 1, "CommonControlKey", 0,
         0, {}},
        {"GetTwsConnectStatus", [] { GetTwsConnectStatus(); }, [](uint16_t h) { GetTwsConnectStatusEx(h); }, 2,
         "CommonControlKey", 0, 0, {}},
        {"GetAgentChannel", [] { GetAgentChannel(); }, [](uint16_t h) { GetAgentChannelEx(h); }, 3,
         "CommonControlKey", 0, 0, {}},
        {"GetAllEQSettings", [] { GetAllEQSettings(); }, [](uint16_t h) { GetAllEQSettingsEx(h); }, 4,
         "PeqControlKey", 0, 0, {}},
        {"GetRunningEQSetting", [] { GetRunningEQSetting(); }, [](uint16_t h) { GetRunningEQSettingEx(h); }, 5,
         "PeqControlKey", 0, 0, {}},
        {"SetEQSetting", [&] { SetEQSetting(3, eq, 1); }, [&](uint16_t h) { SetEQSettingEx(h, 3, eq, 1); }, 6,
         "PeqControlKey", 3.0, 1.0, bytesOf(eq)},
        {"SetEQSetting, signed id and highest flag", [&] { SetEQSetting(INT32_MIN, eq, 255); },
         [&](uint16_t h) { SetEQSettingEx(h, INT32_MIN, eq, 255); }, 6, "PeqControlKey", -2147483648.0, 255.0,
         bytesOf(eq)},
        {"GetDeviceInfo", [] { GetDeviceInfo(); }, [](uint16_t h) { GetDeviceInfoEx(h); }, 7, "MmiControlKey", 0, 0,
         {}},
        {"GetBatteryInfo", [] { GetBatteryInfo(); }, [](uint16_t h) { GetBatteryInfoEx(h); }, 9, "MmiControlKey", 0,
         0, {}},
        {"GetAncSettings", [] { GetAncSettings(); }, [](uint16_t h) { GetAncSettingsEx(h); }, 10, "MmiControlKey", 0,
         0, {}},
        {"SetAncSettings", [&] { SetAncSettings(anc, 1); }, [&](uint16_t h) { SetAncSettingsEx(h, anc, 1); }, 11,
         "MmiControlKey", 1.0, 0, bytesOf(anc)},
        // The older save flag is an i32: it travels signed, where the Ex export's u8 cannot.
        {"SetAncSettings, negative flag", [&] { SetAncSettings(anc, -1); }, nullptr, 11, "MmiControlKey", -1.0, 0,
         bytesOf(anc)},
        {"GetGestureStatus", [] { GetGestureStatus(); }, [](uint16_t h) { GetGestureStatusEx(h); }, 20,
         "MmiControlKey", 0, 0, {}},
        {"SetGestureStatus", [&] { SetGestureStatus(gestures); }, [&](uint16_t h) { SetGestureStatusEx(h, gestures); },
         21, "MmiControlKey", 0, 0, bytesOf(gestures)},
        {"GetMmiState", [] { GetMmiState(); }, [](uint16_t h) { GetMmiStateEx(h); }, 29, "MmiControlKey", 0, 0, {}},
        {"HandlePhone", [] { HandlePhone(0xFFFFFFFFu); }, [](uint16_t h) { HandlePhoneEx(h, 0xFFFFFFFFu); }, 30,
         "MmiControlKey", 4294967295.0, 0, {}},
        {"CheckRemoteStatus", [] { CheckRemoteStatus(); }, [](uint16_t h) { CheckRemoteStatusEx(h); }, 49,
         "CommonControlKey", 0, 0, {}},
        {"GetSidetoneLevel", [] { GetSidetoneLevel(); }, nullptr, 50, "MmiControlKey", 0, 0, {}},
        {"SetSidetoneLevel", [] { SetSidetoneLevel(-3); }, nullptr, 51, "MmiControlKey", -3.0, 0, {}},
        {"SetSidetoneLevel, lowest", [] { SetSidetoneLevel(INT32_MIN); }, nullptr, 51, "MmiControlKey",
         -2147483648.0, 0, {}},
        {"GetGameChatBalanceSettings", [] { GetGameChatBalanceSettings(); }, nullptr, 53, "DspControlKey", 0, 0, {}},
        {"SetGameChatBalanceSettings, both bounds", [&] { SetGameChatBalanceSettings(&balance); }, nullptr, 54,
         "DspControlKey", 0, 0, {}},
        {"GetGameChatMixRatio", [] { GetGameChatMixRatio(); }, [](uint16_t h) { GetGameChatMixRatioEx(h); }, 55,
         "DspControlKey", 0, 0, {}},
        {"SetGameChatMixRatio", [] { SetGameChatMixRatio(0xFFFFFFFFu); },
         [](uint16_t h) { SetGameChatMixRatioEx(h, 0xFFFFFFFFu); }, 56, "DspControlKey", 4294967295.0, 0, {}},
        {"GetGameMicVolume", [] { GetGameMicVolume(); }, [](uint16_t h) { GetGameMicVolumeEx(h); }, 57,
         "DspControlKey", 0, 0, {}},
        {"SetGameMicVolume", [] { SetGameMicVolume(7); }, [](uint16_t h) { SetGameMicVolumeEx(h, 7); }, 58,
         "DspControlKey", 7.0, 0, {}},
        {"SetGameMicVolume, highest", [] { SetGameMicVolume(255); }, [](uint16_t h) { SetGameMicVolumeEx(h, 255); },
         58, "DspControlKey", 255.0, 0, {}},
    };
    for (const OlderRequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both record lists are emptied for each row, so a row that queues nothing cannot pass on
        // the record of the row before.
        clearRuns();
        c.call();
        EXPECT_TRUE(bystander->listener.runs.empty());
        // Fatal, as the next line reads the first record.
        ASSERT_EQ(older->listener.runs.size(), 1u);
        const QueuedRecord queued = queuedOf(older->listener.runs[0]);
        EXPECT_EQ(queued, QueuedRecord(c.apiId, kOlder, c.key, c.param1, c.param2, c.block));
        if (!c.ex) continue;
        // The older call's record has been copied into queued; clearing puts the counterpart's
        // record at index 0.
        older->listener.runs.clear();
        c.ex(kOlder);
        ASSERT_EQ(older->listener.runs.size(), 1u);
        EXPECT_EQ(queuedOf(older->listener.runs[0]), queued);
    }
    // The accepted balance set kept words 0, 1 and 3 for the process.
    DzGameChatBalanceSettings read{-1, -1, -1};
    GetGameChatBalanceSettingsResult(&read);
    EXPECT_EQ(bytesOf(read), bytesOf(balance));
}

TEST_F(OlderExportsTest, BalanceResultIsZeroUntilSetAndANullRecordDoesNothing) {
    DzGameChatBalanceSettings read{5, 5, 5};
    GetGameChatBalanceSettingsResult(&read);
    // A store that was never set still writes the caller's record, replacing the fives with zeros.
    EXPECT_EQ(bytesOf(read), bytesOf(DzGameChatBalanceSettings{0, 0, 0}));
    GetGameChatBalanceSettingsResult(nullptr);

    SetGameChatBalanceSettings(nullptr);
    // A null record is dropped before anything is queued, and the fetch below shows the stored
    // values were not touched either.
    EXPECT_EQ(runCount(), 0u);
    GetGameChatBalanceSettingsResult(&read);
    EXPECT_EQ(bytesOf(read), bytesOf(DzGameChatBalanceSettings{0, 0, 0}));

    // Words 0, 1 and 3 of the record; word 2 and the rest keep what the device last gave.
    Bytes nv(96, 0x11);
    ASSERT_TRUE(GainChatSettingsStore::instance().takeNvValue(nv));
    const DzGameChatBalanceSettings set{-1, -9600, 9600};
    SetGameChatBalanceSettings(&set);
    EXPECT_EQ(older->listener.runs.size(), 1u);
    GetGameChatBalanceSettingsResult(&read);
    EXPECT_EQ(bytesOf(read), bytesOf(set));
    const GainChatSettings record = GainChatSettingsStore::instance().record();
    EXPECT_EQ(record.words[0], 0xFFFFFFFFu);
    // Signed thresholds are kept as the same 32 bits: -9600 becomes 0xFFFFDA80.
    EXPECT_EQ(record.words[1], static_cast<uint32_t>(-9600));
    EXPECT_EQ(record.words[2], 0x11111111u);
    EXPECT_EQ(record.words[3], 9600u);
    EXPECT_EQ(record.block[63], 0x11);
}

// ---- fetches ----

EqSettingRecord eqRecord(int32_t category, uint32_t sampleRate) {
    EqSettingRecord r;
    r.categoryId = category;
    r.running = 1;
    r.params.sampleRate = sampleRate;
    return r;
}

// The per-handle stores of the bystander, the older device and handle 0xFF00 hold different
// values; the older fetches must read the older device's alone.
void fillStores() {
    // The number n marks the owner and scales its values. For the older device, n = 2 gives
    // noise-cancelling mode 2, gains -3.0 and 5.0, gesture actions 102 and 202 and a sample rate
    // of 44300.
    const std::vector<std::pair<uint16_t, int32_t>> owners = {{0x0000, 1}, {kOlder, 2}, {kNoIdsHandle, 3}};
    for (const auto& [handle, n] : owners) {
        AncSettings anc;
        anc.mAncMode = static_cast<uint32_t>(n);
        anc.mAncParam = static_cast<uint32_t>(10 * n);
        anc.mAncGain = -1.5 * n;
        anc.mPassThruGain = 2.5 * n;
        AncDataMap::getInstance().getAncData(handle)->assignSettings(anc);
        KeyActionDataMap::getInstance().getKeyActionData(handle)->setKeyActionList({{1, 100 + n}, {2, 200 + n}});
        std::shared_ptr<PeqData> peq = PeqDataMap::getInstance().getPeqData(handle);
        // The number of entries differs as well, one, two and three, so the first sequence number
        // that fails also tells whose store was read.
        for (int32_t key = 0; key < n; ++key) peq->setEqSetting(key, eqRecord(key, 44100 + 100 * n));
    }
}

TEST_F(OlderExportsTest, FetchesReadTheOlderHandlesStoresAsTheirExCounterparts) {
    fillStores();
    // The product category is held by the device object, not by a store per handle, so fillStores
    // cannot set it.
    older->mProductCategory = 6;
    bystander->mProductCategory = 9;
    EXPECT_EQ(getProductCategory(), 6);

    DzAncSettings anc{}, ancEx{};
    GetAncSettingsResult(&anc);
    GetAncSettingsResultEx(kOlder, &ancEx);
    // Equality with the Ex export alone would also hold if both read the same wrong handle; the
    // literal values of n = 2 below rule that out.
    EXPECT_EQ(bytesOf(anc), bytesOf(ancEx));
    EXPECT_EQ(anc.word1, 2u);
    EXPECT_EQ(anc.gain2, 5.0);
    GetAncSettingsResult(nullptr);

    DzGestureSettings g{}, gEx{};
    EXPECT_EQ(GetGestureStatusResult(&g), 0);
    EXPECT_EQ(GetGestureStatusResultEx(kOlder, &gEx), 0);
    EXPECT_EQ(bytesOf(g), bytesOf(gEx));
    EXPECT_EQ(g.words[1], 102u);
    EXPECT_EQ(GetGestureStatusResult(nullptr), -1);

    // The older device holds two entries: numbers 0 and 1 fill, 2 (the count) does not.
    struct SeqCase {
        uint32_t seq;
        int32_t result;
    };
    // The last number is the highest unsigned value, which would turn into -1 if it were handled
    // as signed.
    for (const SeqCase& c : {SeqCase{0, 0}, SeqCase{1, 0}, SeqCase{2, -1}, SeqCase{0xFFFFFFFFu, -1}}) {
        SCOPED_TRACE(c.seq);
        DzEqSettingsResult r, rEx;
        std::memset(&r, 0xAB, sizeof r);
        // Both results get the same pattern, so the byte comparison holds only if the two exports
        // leave the same bytes unwritten.
        std::memset(&rEx, 0xAB, sizeof rEx);
        EXPECT_EQ(GetEqSettingsBySeqNum(c.seq, &r), c.result);
        EXPECT_EQ(GetEqSettingsBySeqNumEx(kOlder, c.seq, &rEx), c.result);
        EXPECT_EQ(bytesOf(r), bytesOf(rEx));
        if (c.result == 0) EXPECT_EQ(r.sample_rate, 44300u);
    }
    EXPECT_EQ(GetEqSettingsBySeqNum(0, nullptr), -1);

    // A category with a group of the older device, and one without.
    PeqSubsetEntry entry;
    entry.categoryId = 104;
    // Key 1 also holds an EQ record whose own category is 1. Category 104 can therefore be found
    // only through this subset entry, which leads to the record under the same key.
    PeqDataMap::getInstance().getPeqData(kOlder)->setSubsetEntry(1, entry);
    for (int32_t category : {104, 105}) {
        SCOPED_TRACE(category);
        DzEqSettingsResult r, rEx;
        std::memset(&r, 0xAB, sizeof r);
        std::memset(&rEx, 0xAB, sizeof rEx);
        // The Ex export runs first and sets the expectation, and the next line checks it against a
        // literal, so two equal but wrong answers do not pass.
        const int32_t expected = GetEqSettingsByCategoryIdEx(kOlder, category, &rEx);
        EXPECT_EQ(expected, category == 104 ? 0 : -1);
        EXPECT_EQ(GetEqSettingsByCategoryId(category, &r), expected);
        EXPECT_EQ(bytesOf(r), bytesOf(rEx));
    }
    EXPECT_EQ(GetEqSettingsByCategoryId(104, nullptr), -1);
}

TEST_F(OlderExportsTest, WithoutADeviceForTheOlderIdsNothingIsQueuedReadOrKept) {
    // All three handles get data first. With empty stores, a fetch from the wrong handle would
    // look the same as one that reads nothing.
    fillStores();
    const DzEqPayload eq = eqPayload();
    const DzGameChatBalanceSettings balance{1, 2, 3};
    const std::vector<std::function<void()>> requests = {
        [] { GetDeviceType(); },
        [] { GetTwsConnectStatus(); },
        [] { GetAgentChannel(); },
        [] { GetAllEQSettings(); },
        [] { GetRunningEQSetting(); },
        [&] { SetEQSetting(3, eq, 1); },
        [] { GetDeviceInfo(); },
        [] { GetBatteryInfo(); },
        [] { GetAncSettings(); },
        [] { SetAncSettings(DzAncSettings{}, 1); },
        [] { GetGestureStatus(); },
        [] { SetGestureStatus(DzGestureSettings{}); },
        [] { GetMmiState(); },
        [] { HandlePhone(1); },
        [] { CheckRemoteStatus(); },
        [] { GetSidetoneLevel(); },
        [] { SetSidetoneLevel(1); },
        [] { GetGameChatBalanceSettings(); },
        [&] { SetGameChatBalanceSettings(&balance); },
        [] { GetGameChatMixRatio(); },
        [] { SetGameChatMixRatio(1); },
        [] { GetGameMicVolume(); },
        [] { SetGameMicVolume(1); },
    };
    struct NoDeviceCase {
        const char* name;
        std::function<void()> loseTheDevice;
    };
    // The rows run one after the other on the same fixture: the second starts from the state the
    // first left, with the product id already zero.
    const std::vector<NoDeviceCase> cases = {
        {"never initialised", [] { DazaruSdkManager::getInstance().oldApiPid = 0; }},
        // Devices registered afresh under other ids, so a record queued by mistake would show.
        {"closed",
         [this] {
             CloseDazaruSDKEx();
             auto& sdk = DazaruSdkManager::getInstance();
             // The members must point to the new devices, because clearRuns and runCount look
             // through them. The device at 0x0100 now has product id 0x6666, so the older ids
             // match neither entry.
             bystander = std::make_shared<OpenableRecordingDevice>(0x0000);
             older = std::make_shared<OpenableRecordingDevice>(kOlder);
             ASSERT_EQ(sdk.addEntry(hostFor(0x0000, kOtherPid), bystander), 0x0000);
             ASSERT_EQ(sdk.addEntry(hostFor(kOlder, 0x6666), older), kOlder);
         }},
    };
    for (const NoDeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.loseTheDevice();
        clearRuns();
        for (const auto& request : requests) request();
        EXPECT_EQ(runCount(), 0u);

        // This store is not kept per handle and can be read without a device, so the nines become
        // zeros. A set that stored its 1, 2, 3 despite the missing device would show here.
        DzGameChatBalanceSettings read{9, 9, 9};
        GetGameChatBalanceSettingsResult(&read);
        EXPECT_EQ(bytesOf(read), bytesOf(DzGameChatBalanceSettings{0, 0, 0})) << "nothing stored";
        EXPECT_EQ(getProductCategory(), 26);

        DzAncSettings anc{7, 7, 7.0, 7.0};
        // The fetches below must leave the caller's record exactly as it was, unlike the balance
        // fetch above, so a copy is kept for comparison.
        const DzAncSettings ancBefore = anc;
        GetAncSettingsResult(&anc);
        EXPECT_EQ(bytesOf(anc), bytesOf(ancBefore));
        DzGestureSettings g;
        std::memset(&g, 0xAB, sizeof g);
        const DzGestureSettings gBefore = g;
        EXPECT_EQ(GetGestureStatusResult(&g), -1);
        EXPECT_EQ(bytesOf(g), bytesOf(gBefore));
        DzEqSettingsResult r;
        std::memset(&r, 0xAB, sizeof r);
        const DzEqSettingsResult rBefore = r;
        // fillStores gave each of its handles an entry 0, so -1 means that none of those stores
        // was read.
        EXPECT_EQ(GetEqSettingsBySeqNum(0, &r), -1);
        EXPECT_EQ(GetEqSettingsByCategoryId(0, &r), -1);
        EXPECT_EQ(bytesOf(r), bytesOf(rBefore));
        DzDeviceInfoResult agent, partner;
        std::memset(&agent, 0xAB, sizeof agent);
        std::memset(&partner, 0xAB, sizeof partner);
        const DzDeviceInfoResult infoBefore = agent;
        GetDeviceInfoResult(&agent, &partner);
        EXPECT_EQ(bytesOf(agent), bytesOf(infoBefore));
        EXPECT_EQ(bytesOf(partner), bytesOf(infoBefore));
    }
}

// ---- against the simulated earbud pair ----

// The pair of the device-information fixture, made the older family's device.
class OlderPairTest : public pairtest::EarbudPairFixture {
protected:
    OlderPairTest() : EarbudPairFixture(1.0, "Studio One") {}
    // A fatal assertion in the base SetUp only returns from that function, so its failure has to
    // be checked here. The ids are set directly instead of through initializeDazaruSDK, so this
    // fixture adds no second opening of the device.
    void SetUp() override {
        EarbudPairFixture::SetUp();
        if (HasFatalFailure()) return;
        DazaruSdkManager::getInstance().oldApiVid = kVid;
        DazaruSdkManager::getInstance().oldApiPid = kPid;
    }
    void TearDown() override {
        DazaruSdkManager::getInstance().oldApiVid = 0;
        DazaruSdkManager::getInstance().oldApiPid = 0;
        EarbudPairFixture::TearDown();
    }
};

TEST_F(OlderPairTest, BatteryAndDeviceInformationAsTheirExCounterpartsGiveThem) {
    // The Ex event is the reference: the older request has to deliver the same type, values and
    // message for the same simulated state.
    const Event ex = run([] { GetBatteryInfoEx(kHandle); });
    const Event battery = run([] { GetBatteryInfo(); });
    EXPECT_EQ(battery.type, 1013);
    EXPECT_EQ(battery.status, 0);
    EXPECT_EQ(battery.value1, 80.0);
    EXPECT_EQ(battery.value2, 75.0);
    EXPECT_EQ(battery.type, ex.type);
    EXPECT_EQ(battery.value1, ex.value1);
    EXPECT_EQ(battery.value2, ex.value2);
    EXPECT_EQ(battery.message, ex.message);

    // The results fetched below are filled by this request, so it has to finish first; run hands
    // back its event.
    const Event info = run([] { GetDeviceInfo(); });
    EXPECT_EQ(info.type, 1012);
    EXPECT_EQ(info.status, 0);
    DzDeviceInfoResult agent, partner, agentEx, partnerEx;
    // One pattern for all four records, because padding and bytes after a text's end are compared
    // too and must start out equal.
    for (DzDeviceInfoResult* r : {&agent, &partner, &agentEx, &partnerEx}) std::memset(r, 0xAB, sizeof *r);
    GetDeviceInfoResult(&agent, &partner);
    GetDeviceInfoResultEx(kHandle, &agentEx, &partnerEx);
    EXPECT_EQ(bytesOf(agent), bytesOf(agentEx));
    EXPECT_EQ(bytesOf(partner), bytesOf(partnerEx));
    EXPECT_STREQ(agent.role_name, "TWS_MASTER");
    EXPECT_STREQ(partner.role_name, "TWS_SLAVE");
    EXPECT_STREQ(agent.device_name, "Studio One");
    EXPECT_STREQ(partner.fw_version, "2.0.9");

    EXPECT_EQ(getProductCategory(), GetProductCategoryEx(kHandle));
    // Without this check the line above would also pass if both exports returned 26, the value for
    // a missing device.
    EXPECT_NE(getProductCategory(), 26);
}

// The MMI pair at 0x0100, behind a bystander at 0x0000, made the older family's device by the
// older start-up, which opens it again.
class OlderMmiPairTest : public mmipair::MmiPairFixture {
protected:
    // The order matters: the pair must be registered before the start-up looks for its ids, and
    // the callback comes after it because the older registration finds its device through those
    // ids.
    void SetUp() override {
        MmiPairFixture::SetUp();
        if (HasFatalFailure()) return;
        setConnectedDeviceType(0);
        ASSERT_EQ(initializeDazaruSDK(kVid, kPid), 1);
        registerUpdateApiResultCallback(&ctltest::onApiResult);
        GainChatSettingsStore::instance().clear();
    }
    void TearDown() override {
        MmiPairFixture::TearDown();
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.oldApiVid = 0;
        sdk.oldApiPid = 0;
        // The older device type lives in the manager as well, and setConnectedDeviceType(0)
        // changed it; it is put back to -1 for later tests.
        sdk.oldApiConnectedDeviceType = -1;
        GainChatSettingsStore::instance().clear();
    }
};

TEST_F(OlderMmiPairTest, NoiseCancellationAndGesturesReadBackAsStored) {
    // Gains are in hundredths, so -300 and 300 are read back as -3.0 and 3.0. Filter 4 does not
    // come back as 4: word1 reads 7.
    features->update(sim::Earbud::Agent, [](sim::FeatureNode& n) {
        n.ancFilter = 4;
        n.ancGain = -300;
        n.ancParam = 2;
        n.ancParamInStatus = true;
        n.passThruGain = 300;
    });
    pair().update([](sim::EarbudPairSim& p) {
        // The stored value agrees with the live state above: D4 FE is -300 and 2C 01 is 300, both
        // little-endian, followed by 2 for the parameter.
        p.agent.nv[0xE1E0] = Bytes{0x01, 0x04, 0xAA, 0xBB, 0xD4, 0xFE, 0x2C, 0x01, 0x02, 0x00, 0x00, 0x00};
    });
    const Event anc = run([] { GetAncSettings(); });
    EXPECT_EQ(anc.type, 1003);
    EXPECT_EQ(anc.status, 0);
    // None of these start values is among the expected ones, so every field checked below must
    // have been written by the fetch.
    DzAncSettings s{0xEEEE, 0xEEEE, -99.0, -99.0};
    GetAncSettingsResult(&s);
    EXPECT_EQ(s.word1, 7u);
    EXPECT_EQ(s.word2, 2u);
    EXPECT_EQ(s.gain1, -3.0);
    EXPECT_EQ(s.gain2, 3.0);

    pair().update([](sim::EarbudPairSim& p) {
        // Both keys are emptied on both earbuds, so the gesture read has to succeed without any
        // stored list; the first word then reads 0xFF.
        for (uint16_t key : {0xF2E7, 0xF2D6}) {
            p.agent.nv[key] = {};
            p.partner.nv[key] = {};
        }
    });
    const Event gestures = run([] { GetGestureStatus(); });
    EXPECT_EQ(gestures.type, 4001);
    EXPECT_EQ(gestures.status, 0);
    DzGestureSettings g, gEx;
    std::memset(&g, 0, sizeof g);
    std::memset(&gEx, 0, sizeof gEx);
    EXPECT_EQ(GetGestureStatusResult(&g), 0);
    EXPECT_EQ(GetGestureStatusResultEx(mmipair::kHandle, &gEx), 0);
    EXPECT_EQ(bytesOf(g), bytesOf(gEx));
    EXPECT_EQ(g.words[0], 0xFFu);
}

struct BalanceCase {
    const char* name;
    DzGameChatBalanceSettings settings;
    const char* refusal;  // nullptr: stored and written
};

// The bounds are inclusive: 9600 and -9600 pass, 9601 and -9601 are refused. The effective
// threshold is checked first, so it is the one named when both are out.
TEST_F(OlderMmiPairTest, BalanceThresholdsAreCheckedBeforeAnythingIsStoredOrSent) {
    const std::vector<BalanceCase> cases = {
        {"effective above", {1, 9601, 0}, "effective_threshold is out of range"},
        {"failure below", {1, 0, -9601}, "failure_threshold is out of range"},
        {"both out: the effective one is reported", {1, -9601, 9601}, "effective_threshold is out of range"},
        {"both bounds", {5, 9600, -9600}, nullptr},
    };
    // The accepted row has to stay last. The refused rows expect the store to be all zero, and
    // nothing clears it between rows.
    for (const BalanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->clearRecords();
        rec.clear();
        if (c.refusal) {
            SetGameChatBalanceSettings(&c.settings);
            // Read straight after the call without waiting, so the refusal has to be reported
            // before the export returns. It carries the same type, 6001, as a successful write and
            // differs in status and message.
            const std::vector<Event> r = results();
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].type, 6001);
            EXPECT_EQ(r[0].status, settingstest::kStatusFail);
            EXPECT_EQ(r[0].message, c.refusal);
            EXPECT_TRUE(sentFrames().empty());
            DzGameChatBalanceSettings read{9, 9, 9};
            GetGameChatBalanceSettingsResult(&read);
            // The fetch turns the nines into zeros, which shows that the refused settings never
            // reached the store.
            EXPECT_EQ(bytesOf(read), bytesOf(DzGameChatBalanceSettings{0, 0, 0}));
        } else {
            // An accepted set goes to the headset, so the test waits for its event before it
            // counts the single frame and reads the stored values back.
            const Event r = run([&] { SetGameChatBalanceSettings(&c.settings); });
            EXPECT_EQ(r.type, 6001);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(sentFrames().size(), 1u);
            DzGameChatBalanceSettings read{};
            GetGameChatBalanceSettingsResult(&read);
            EXPECT_EQ(bytesOf(read), bytesOf(c.settings));
        }
    }
}

}  // namespace
