// Game/chat audio end to end: the mix ratio, the microphone volume and the balance settings
// through the exports and the device's request methods against the simulated headset.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "audio/dsp_control.h"
#include "audio/gain_chat_settings.h"
#include "tests/api/settings_sim_fixture.h"

namespace {

using namespace settingstest;
using sim::Earbud;

// The NV key under which the simulated headset holds the balance value. On the wire it travels low
// byte first, so the expected frames show it as 0x0C, 0xF5.
constexpr uint16_t kBalanceKey = 0xF50C;

// A 96-byte balance value whose every byte tells its place.
Bytes balanceValue(size_t n = 96, uint8_t seed = 0x10) {
    // The byte at i is seed + i, cut to eight bits. With the default seed, byte 4 is 0x14, and a
    // value longer than 256 bytes starts repeating, which the 300-byte store case relies on being
    // harmless.
    Bytes value(n);
    for (size_t i = 0; i < n; ++i) value[i] = static_cast<uint8_t>(seed + i);
    return value;
}

uint32_t le32(const Bytes& b, size_t at) {
    // Puts together four bytes, low byte first, without a bounds check, so `b` must hold at least
    // at + 4 bytes. For the default balance value, le32(value, 4) joins 14 15 16 17 to 0x17161514.
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The headset of the settings fixture as a plain headset: connected-device type 0.
class GameChatTest : public SettingsSimFixture {
protected:
    // The factor is only passed down to the base fixture; the time-out tests derive from this
    // class to hand in a larger one.
    explicit GameChatTest(double clockFactor = 1.0) : SettingsSimFixture(clockFactor) {}

    // The base SetUp has to run first, because the device type is set on its handle. The balance
    // record lives in a process-wide store that outlasts a test, so it is cleared here as well,
    // and every test starts with 96 zero bytes.
    void SetUp() override {
        SettingsSimFixture::SetUp();
        SetConnectedDeviceTypeEx(kHandle, 0);
        GainChatSettingsStore::instance().clear();
    }
    // The store is cleared after the base TearDown, so that anything still written to the record
    // while the fixture is being taken down does not reach the next test.
    void TearDown() override {
        SettingsSimFixture::TearDown();
        GainChatSettingsStore::instance().clear();
    }

    // Needs a pair in `pairs_`, so it can be called only once the base SetUp has run; back() on an
    // empty container is undefined.
    sim::EarbudPairSim& headset() { return *pairs_.back(); }
    // Replaces the agent's whole value for the key, so a test can call it again to shorten a
    // value, as the balance read test does. The change goes through update, like the other
    // accesses the tests make to the simulated pair's state.
    void setNv(uint16_t key, Bytes value) {
        headset().update([&](sim::EarbudPairSim& p) { p.agent.nv[key] = std::move(value); });
    }
    // Runs the request and returns the record that ended it.
    Event run(const std::function<void()>& request) {
        // The count is taken before the request goes out, because a result may already be there
        // when request() returns. The record at index `before` is then the first one this request
        // produced. If none comes in time, the expectation fails and an empty Event is returned
        // instead of reading past the end.
        const size_t before = results().size();
        request();
        EXPECT_TRUE(waitResults(before + 1));
        const std::vector<Event> r = results();
        return r.size() > before ? r[before] : Event{};
    }
    // Hands a record straight to the device, so that a test can choose the raw double in param1,
    // including fractions and negative numbers. Only `param1` and the id vary; the locker key and
    // handle are the same for each record.
    void queueRecord(ApiId id, double param1) {
        auto record = std::make_shared<BaseApiScheduleData>();
        record->lockerKey = "DspControlKey";
        record->apiInfo.apiId = apiIdValue(id);
        record->apiInfo.handle = kHandle;
        record->apiInfo.param1 = param1;
        device->addApi(record);
    }
};

// One request with all it should cause: the single frame sent, the fields of the result record and
// the handler name found in the begin and end log lines.
struct DspCase {
    const char* name;
    std::function<void()> call;
    Bytes frame;  // channel, then the frame
    int type;
    double value1;
    const char* handler;
};

// A read of one module setting as a plain headset gets it, hence the leading 0x00. The length 4
// counts the two command bytes, 0x2C83 low byte first, and the two module bytes.
Bytes getFrame(uint8_t module) { return {0x00, 0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, module, 0x00}; }
// The write differs from the read in its command, 0x2C82, and in one value byte at the end, which
// raises the length to 5. There is no room for more than eight bits of the value.
Bytes setFrame(uint8_t module, uint8_t value) {
    return {0x00, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, module, 0x00, value};
}

// The cases run in order against one simulated headset, and each "get after set" expects the value
// the case before it wrote. Moving or removing a set therefore breaks the read that follows.
TEST_F(GameChatTest, MixRatioAndMicrophoneVolumeTravelAsModuleSettings) {
    // Item 12 is module 0x0C, so this is the value 8 that the first microphone read reports.
    store->set(Earbud::Agent, 12, {0x08});
    const std::vector<DspCase> cases = {
        {"mix get", [] { GetGameChatMixRatioEx(kHandle); }, getFrame(0x0B), 6002, 50, "DoGetGameChatMixRatio"},
        {"mix set 70", [] { SetGameChatMixRatioEx(kHandle, 70); }, setFrame(0x0B, 0x46), 6002, 70,
         "DoSetGameChatMixRatio"},
        {"mix get after set", [] { GetGameChatMixRatioEx(kHandle); }, getFrame(0x0B), 6002, 70,
         "DoGetGameChatMixRatio"},
        {"mix set 0xFFFFFFFF", [] { SetGameChatMixRatioEx(kHandle, 0xFFFFFFFFu); }, setFrame(0x0B, 0xFF), 6002, 255,
         "DoSetGameChatMixRatio"},
        {"mic get", [] { GetGameMicVolumeEx(kHandle); }, getFrame(0x0C), 6003, 8, "DoGetGameMicVolume"},
        {"mic set 44", [] { SetGameMicVolumeEx(kHandle, 44); }, setFrame(0x0C, 0x2C), 6003, 44,
         "DoSetGameMicVolume"},
        {"mic get after set", [] { GetGameMicVolumeEx(kHandle); }, getFrame(0x0C), 6003, 44, "DoGetGameMicVolume"},
    };
    for (const DspCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames and log lines of the previous case are dropped, so that the exact frame
        // comparison and the begin and end checks see this request alone.
        dev->clearRecords();
        log->clear();
        const Event r = run(c.call);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, 0);
        EXPECT_EQ(r.message, "");
        // Comparing the whole list also proves that nothing else was sent, neither a repeat nor a
        // second command.
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{c.frame});
        const std::string tag = "tag = DazaruDspControl(0x0100), step = ";
        EXPECT_TRUE(log->contains(tag + c.handler + "-begin"));
        EXPECT_TRUE(log->contains(tag + c.handler + "-end"));
        // No range check and no inputs to log.
        EXPECT_FALSE(log->contains(", input = "));
    }
}

// The result reports the byte that was sent and not the parameter that was given: 70.9 loses its
// fraction and goes out as 0x46, 300 is 0x12C and keeps 0x2C, which is 44, and -1 becomes 0xFF,
// which is 255.
TEST_F(GameChatTest, SetValuesAreTruncatedToTheirLowByte) {
    const struct {
        ApiId id;
        double param;
        Bytes frame;
        int type;
        double value1;
    } cases[] = {
        {ApiId::UNNAMED_56, 70.9, setFrame(0x0B, 0x46), 6002, 70},
        {ApiId::UNNAMED_58, 300, setFrame(0x0C, 0x2C), 6003, 44},
        {ApiId::UNNAMED_56, -1, setFrame(0x0B, 0xFF), 6002, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        dev->clearRecords();
        // The record is queued directly so that the double arrives in the control as written in
        // the table.
        const Event r = run([&] { queueRecord(c.id, c.param); });
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{c.frame});
    }
}

TEST_F(GameChatTest, EveryCommandGoesOnRouteOneUnlessAPlainHeadset) {
    // Any type other than 0 would not do for the other tests, whose frames begin with 0x00; with
    // type 5 the same requests must begin with the role byte.
    SetConnectedDeviceTypeEx(kHandle, 5);
    // Without a stored value the balance read among the calls would have nothing to return, and
    // its status would not be 0.
    setNv(kBalanceKey, balanceValue());
    const std::vector<std::function<void()>> calls = {
        [] { GetGameChatMixRatioEx(kHandle); },
        [] { SetGameChatMixRatioEx(kHandle, 1); },
        [] { GetGameMicVolumeEx(kHandle); },
        [] { SetGameMicVolumeEx(kHandle, 2); },
        [this] { device->getGameChatBalanceSettings(); },
        [this] { device->setGameChatBalanceSettings({1, 2, 3}); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        dev->clearRecords();
        const Event r = run(calls[i]);
        EXPECT_EQ(r.status, 0) << r.message;
        const std::vector<Bytes> frames = sentFrames();
        // An assertion rather than an expectation, because the next check indexes the first frame.
        ASSERT_EQ(frames.size(), 1u);
        // The role byte, 0x80 until the role query sets another.
        EXPECT_EQ(frames[0][0], 0x80);
    }
}

TEST_F(GameChatTest, OnlyItsOwnIdsReachTheControl) {
    ApiInfo info;
    info.apiId = apiIdValue(ApiId::GET_ALL_EQ_SETTINGS);
    info.handle = kHandle;
    // The control is called directly with an EQ id. It must return false and leave only a warning
    // in the log, with no result record and no frame.
    EXPECT_FALSE(device->getDspControl()->execApi(info));
    EXPECT_TRUE(log->contains("tag = DazaruDspControl(0x0100), warning = unknown Api"));
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(sentFrames().empty());
}

// ---- balance settings ----

TEST_F(GameChatTest, BalanceReadFillsTheStoredRecord) {
    // Since each byte differs from its neighbours, a word filled from the wrong offset shows up.
    // The three host words come from offsets 0, 4 and 12; the word at offset 8 is not among them.
    const Bytes value = balanceValue();
    setNv(kBalanceKey, value);
    const Event r = run([this] { device->getGameChatBalanceSettings(); });
    EXPECT_EQ(r.type, 6000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value1, 0);
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x0C, 0xF5, 0xE8, 0x03}}));
    EXPECT_TRUE(log->contains("tag = DazaruDspControl(0x0100), step = DoGetGetGameChatBalanceSettings-begin"));
    EXPECT_TRUE(log->contains("tag = DazaruDspControl(0x0100), step = DoGetGetGameChatBalanceSettings-end"));
    EXPECT_EQ(GainChatSettingsStore::instance().nvBytes(), value);
    const GameChatBalanceSettings words = GainChatSettingsStore::instance().hostWords();
    EXPECT_EQ(words.word, le32(value, 0));
    EXPECT_EQ(static_cast<uint32_t>(words.effective_threshold), le32(value, 4));
    EXPECT_EQ(static_cast<uint32_t>(words.failure_threshold), le32(value, 12));

    // A value too short for the eight words leaves the record as it was.
    setNv(kBalanceKey, balanceValue(20, 0x90));
    // The second read gets 20 bytes where the eight words need 32. It ends with a failure, and the
    // record still holds the 96 bytes of the first read, so a short value is not applied in part.
    const Event failed = run([this] { device->getGameChatBalanceSettings(); });
    EXPECT_EQ(failed.type, 6000);
    EXPECT_EQ(failed.status, kStatusFail);
    EXPECT_EQ(failed.message, "GetGameChatBalanceSettings: value too short.");
    EXPECT_EQ(GainChatSettingsStore::instance().nvBytes(), value);
}

// The first 32 bytes are the eight words and must all be present; the 64-byte block behind them is
// filled as far as the value reaches. A 33-byte value replaces the words and one block byte and
// leaves 63 old ones, while bytes past 96 are ignored.
TEST(GainChatSettingsStoreTest, NvValuesFillWordsAndAsMuchOfTheBlockAsTheyHold) {
    GainChatSettingsStore& store = GainChatSettingsStore::instance();
    const Bytes old = balanceValue(96, 0xA0);
    const struct {
        size_t size;
        bool taken;
        size_t blockBytes;  // block bytes taken from the value; the rest keep the old ones
    } cases[] = {{0, false, 0}, {31, false, 0}, {32, true, 0}, {33, true, 1}, {95, true, 63}, {96, true, 64},
                 {97, true, 64}, {300, true, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        store.clear();
        // Each case starts from the same full record with bytes unlike those of the new value, so
        // that kept and replaced bytes can be told apart.
        ASSERT_TRUE(store.takeNvValue(old));
        const Bytes value = balanceValue(c.size, 0x01);
        EXPECT_EQ(store.takeNvValue(value), c.taken);
        Bytes expected = old;
        // A refused value must leave every old byte, so `expected` changes only when the case says
        // the value is taken.
        if (c.taken)
            std::copy(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(32 + c.blockBytes), expected.begin());
        EXPECT_EQ(store.nvBytes(), expected);
    }
    store.clear();
}

TEST(GainChatSettingsStoreTest, HostAndReceiveThreadsShareTheRecordSafely) {
    GainChatSettingsStore& store = GainChatSettingsStore::instance();
    store.clear();
    // This thread plays the receive side by storing whole NV values while the test thread writes
    // host words and reads both views. No content is compared, since the final bytes depend on how
    // the threads interleave.
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i) store.takeNvValue(balanceValue(96, static_cast<uint8_t>(i)));
    });
    for (int i = 0; i < 2000; ++i) {
        store.setHostWords({static_cast<uint32_t>(i), i, -i});
        (void)store.hostWords();
        (void)store.nvBytes();
    }
    // The join has to come before the clear, or the thread could fill the record again after it.
    reader.join();
    store.clear();
}

// The message also selects the branch of the test: with text the call must be refused with it,
// with nullptr it must go through.
struct RefusalCase {
    GameChatBalanceSettings settings;
    const char* message;  // nullptr: accepted
};

// Both limits are inclusive: 9600 and -9600 pass, 9601 and -9601 do not. When both thresholds are
// out of range the message names effective_threshold, so that one is checked first.
TEST_F(GameChatTest, BalanceThresholdsOutsideTheRangeAreRefusedBeforeAnythingIsQueued) {
    const std::vector<RefusalCase> cases = {
        {{1, 9601, 0}, "effective_threshold is out of range"},
        {{1, -9601, 0}, "effective_threshold is out of range"},
        {{1, 9601, -9601}, "effective_threshold is out of range"},
        {{1, 0, -9601}, "failure_threshold is out of range"},
        {{1, 0, 9601}, "failure_threshold is out of range"},
        {{1, -9600, 9600}, nullptr},
        {{1, 9600, -9600}, nullptr},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.settings.effective_threshold) + " " + std::to_string(c.settings.failure_threshold));
        GainChatSettingsStore::instance().clear();
        dev->clearRecords();
        rec.clear();
        if (c.message) {
            // Refused on the caller's thread, before the method returns.
            device->setGameChatBalanceSettings(c.settings);
            const std::vector<Event> r = results();
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].type, 6001);
            EXPECT_EQ(r[0].status, kStatusFail);
            EXPECT_EQ(r[0].value1, 0);
            EXPECT_EQ(r[0].message, c.message);
            EXPECT_EQ(rec.events().size(), 1u) << "no task started";
            EXPECT_TRUE(sentFrames().empty());
            // The store was cleared for this case, so 96 zeros show that the refused words were
            // not put in the record either.
            EXPECT_EQ(GainChatSettingsStore::instance().nvBytes(), Bytes(96, 0));
        } else {
            const Event r = run([&] { device->setGameChatBalanceSettings(c.settings); });
            EXPECT_EQ(r.type, 6001);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(sentFrames().size(), 1u);
            const GameChatBalanceSettings words = GainChatSettingsStore::instance().hostWords();
            EXPECT_EQ(words.effective_threshold, c.settings.effective_threshold);
            EXPECT_EQ(words.failure_threshold, c.settings.failure_threshold);
        }
    }
}

// The host sets three words, but the write carries the full record. The test reads first, so that
// the rest of the record has known bytes that must come back unchanged.
TEST_F(GameChatTest, BalanceWriteSendsTheWholeRecordWithTheHostWordsInPlace) {
    const Bytes read = balanceValue();
    setNv(kBalanceKey, read);
    run([this] { device->getGameChatBalanceSettings(); });
    dev->clearRecords();
    log->clear();

    const Event r = run([this] { device->setGameChatBalanceSettings({1, 100, -200}); });
    EXPECT_EQ(r.type, 6001);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value1, 0);
    EXPECT_TRUE(log->contains("tag = DazaruDspControl(0x0100), step = DoSetGetGameChatBalanceSettings-begin"));
    EXPECT_TRUE(log->contains("tag = DazaruDspControl(0x0100), step = DoSetGetGameChatBalanceSettings-end"));

    // The payload is the key, then word 0 = 1 and word 1 = 100 (0x64), low byte first. Word 3 is
    // -200, or 0xFFFFFF38, sent as 38 FF FF FF.
    Bytes payload = {0x0C, 0xF5, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00};
    payload.insert(payload.end(), read.begin() + 8, read.begin() + 12);  // word 2 as read
    payload.insert(payload.end(), {0x38, 0xFF, 0xFF, 0xFF});
    payload.insert(payload.end(), read.begin() + 16, read.end());  // words 4-7 and the block
    ASSERT_EQ(payload.size(), 98u);
    // The length byte 0x64 is 100: two command bytes and the 98 payload bytes, which are the key
    // and the 96-byte record.
    Bytes frame = {0x00, 0x05, 0x5A, 0x64, 0x00, 0x0D, 0x0A};
    frame.insert(frame.end(), payload.begin(), payload.end());
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{frame});
    // The headset must have stored the payload without its two key bytes.
    headset().update([&](sim::EarbudPairSim& p) {
        EXPECT_EQ(p.agent.nv[kBalanceKey], Bytes(payload.begin() + 2, payload.end()));
    });
}

// The record was cleared in SetUp and the host words are zero too, so all 96 bytes after the key
// are zero. A write does not need an earlier read.
TEST_F(GameChatTest, BalanceWriteWithoutAReadSendsZerosAroundTheHostWords) {
    run([this] { device->setGameChatBalanceSettings({0, 0, 0}); });
    Bytes frame = {0x00, 0x05, 0x5A, 0x64, 0x00, 0x0D, 0x0A, 0x0C, 0xF5};
    frame.resize(frame.size() + 96, 0);
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{frame});
}

// ---- answers that are not taken ----

class GameChatTimeoutTest : public GameChatTest {
protected:
    // Passes a clock factor of 50 in place of 1.0 to the fixture for the tests that must sit
    // through a response time-out.
    GameChatTimeoutTest() : GameChatTest(50.0) {}
};

TEST_F(GameChatTimeoutTest, AnAnswerForAnotherModuleIsNotTakenAndTheReadTimesOut) {
    // The replaced handler answers every read with module 0x0C, while the request asked for 0x0B.
    // The task must check the module and go on waiting instead of reporting the 0x32.
    headset().onCommand(headset().agent, 0x2C83, [](const sim::NodeCall& c) {
        return c.response(0x00, {0x0C, 0x00, 0x32});
    });
    GetGameChatMixRatioEx(kHandle);
    GetGameMicVolumeEx(kHandle);  // queued behind it, dropped by the time-out
    ASSERT_TRUE(waitResults(1));
    const Event r = results()[0];
    EXPECT_EQ(r.status, kStatusTimeout);
    EXPECT_EQ(r.message, "GET_GAME_CHAT_MIX_RATIO->GET_GAME_CHAT_MIX_RATIO(0x0100):RESPONSE_TIMEOUT timeout");
    EXPECT_TRUE(log->contains("GET_GAME_CHAT_MIX_RATIO(0x0100)check module id fail!"));
    // The result is reported before the control is necessarily idle, so the test waits for the
    // current task to go before it counts frames and results.
    ASSERT_TRUE(ctltest::eventually([&] { return device->getDspControl()->getCurrentTask() == nullptr; }));
    const std::vector<Bytes> frames = sentFrames();
    // The same mix read goes out four times before the task gives up. No microphone frame is among
    // them and there is one result in all, so the queued read was dropped without being sent or
    // reported.
    EXPECT_EQ(frames.size(), 4u);
    for (const Bytes& f : frames) EXPECT_EQ(f, getFrame(0x0B));
    EXPECT_EQ(results().size(), 1u);
}

TEST_F(GameChatTimeoutTest, ABalanceWriteAnsweredForAnotherKeyIsNotTaken) {
    // The headset confirms the write under the key one above the one written, 0xF50D instead of
    // 0xF50C. The task compares the two and does not accept the confirmation.
    headset().update([](sim::EarbudPairSim& p) { p.agent.nvWriteEchoKey = 0xF50D; });
    device->setGameChatBalanceSettings({1, 2, 3});
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, kStatusTimeout);
    EXPECT_EQ(results()[0].message,
              "SET_GAME_CHAT_BALANCE_SETTINGS->SET_GAME_CHAT_BALANCE_SETTINGS(0x0100):RESPONSE_TIMEOUT timeout");
    EXPECT_TRUE(log->contains("SET_GAME_CHAT_BALANCE_SETTINGS(0x0100)check nv id fail!"));
}

// Unlike a value that is merely too short, which fails at once with its own message, an empty one
// ends in a time-out. The record put in beforehand must survive it.
TEST_F(GameChatTimeoutTest, AnEmptyBalanceValueFailsTheRead) {
    setNv(kBalanceKey, {});
    GainChatSettingsStore::instance().takeNvValue(balanceValue());
    device->getGameChatBalanceSettings();
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, kStatusTimeout);
    EXPECT_EQ(GainChatSettingsStore::instance().nvBytes(), balanceValue());
}

}  // namespace
