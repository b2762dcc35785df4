// Key remapping on the keyboard/mouse chip: the key data each key type packs, the handlers'
// refusals, the reads back into the host's records, the key count, the key-remap id and the
// macro deletion, against the simulated chip.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keyboard_mouse/key_remap.h"
#include "tests/keyboard_mouse/kbm_fixture.h"
#include "tests/sim/kbm_key_remap_service.h"

namespace {

using namespace kbmtest;

template <class Record>
Bytes blockOf(const Record& r) {
    Bytes b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

MouseKeyReMapInfo mouseKey(uint8_t id, uint8_t type) {
    MouseKeyReMapInfo r{};
    r.keyid = id;
    r.keytype = type;
    return r;
}

KBKeyReMapInfo keyboardKey(uint8_t id, uint8_t type) {
    KBKeyReMapInfo r{};
    r.keyid = id;
    r.keytype = type;
    return r;
}

template <class Record>
void setEvent(Record& r, size_t i, uint8_t code, uint16_t press, uint16_t interval) {
    r.marcoevents[i].keycode = code;
    r.marcoevents[i].pressstarttime = press;
    r.marcoevents[i].keyinterveltime = interval;
}

// A mouse macro "M1", play mode 1, repeat time 2, events (4, 0, 100) and (5, 100, 50).
MouseKeyReMapInfo mouseMacro() {
    MouseKeyReMapInfo r = mouseKey(2, 8);
    r.marco_name[0] = 'M';
    r.marco_name[1] = '1';
    r.marcoplaymode = 1;
    r.marcorepeattime = 2;
    setEvent(r, 0, 4, 0, 100);
    setEvent(r, 1, 5, 100, 50);
    return r;
}

const Bytes kMacroKeyData = {0x4D, 0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02,
                             0x04, 0x00, 0x00, 0x64, 0x00, 0x05, 0x64, 0x00, 0x32, 0x00};

// The command frame of a key-remap write: key id, key type, key data.
Bytes writeFrame(uint16_t cmdId, uint8_t id, uint8_t type, const Bytes& keyData) {
    const size_t length = keyData.size() + 4;
    Bytes f = {0x05, 0x5A, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
               static_cast<uint8_t>(cmdId), static_cast<uint8_t>(cmdId >> 8), id, type};
    f.insert(f.end(), keyData.begin(), keyData.end());
    return onChip(f);
}

class KeyRemapTest : public KbmFixture {
protected:
    void SetUp() override {
        KbmFixture::SetUp();
        keys = sim::addKeyRemaps(*chip);
    }
    Event setMouse(const MouseKeyReMapInfo& r) {
        return run([&] { queue(ApiId::RU9275_SET_KEYREMAP, r.keyid, r.keytype, blockOf(r)); });
    }
    Event setKeyboard(const KBKeyReMapInfo& r) {
        return run([&] { queue(ApiId::UNNAMED_142, r.keyid, r.keytype, blockOf(r)); });
    }
    std::shared_ptr<sim::KeyRemapStore> keys;
};

struct WriteCase {
    const char* name;
    std::function<Bytes()> block;  // the record's bytes
    bool keyboard;
    uint8_t keyId;
    uint8_t keyType;
    Bytes keyData;
};

TEST_F(KeyRemapTest, EachKeyTypeSendsItsKeyData) {
    MouseKeyReMapInfo consumer = mouseKey(1, 6);
    consumer.consumerkeycode = 0x00E9;
    KBKeyReMapInfo kbConsumer = keyboardKey(1, 2);
    kbConsumer.consumerkeycode = 0x00E9;
    KBKeyReMapInfo button = keyboardKey(5, 3);
    button.mouse = 2;
    KBKeyReMapInfo button8 = keyboardKey(5, 3);
    button8.mouse = 8;
    MouseKeyReMapInfo fire = mouseKey(4, 9);
    fire.firekeyrepeattimes = 3;
    fire.firekeyrepeatinterval = 20;
    auto dpi = [](uint8_t action, uint16_t lock) {
        MouseKeyReMapInfo r = mouseKey(6, 11);
        r.dpiAction = action;
        r.dpilockval = lock;
        return r;
    };
    // A mouse event with key code 7 and both times 0 ends a mouse macro; a keyboard sends it.
    MouseKeyReMapInfo endsAtSeven = mouseMacro();
    setEvent(endsAtSeven, 1, 7, 0, 0);
    setEvent(endsAtSeven, 2, 9, 1, 1);
    KBKeyReMapInfo kbSeven = keyboardKey(3, 4);
    kbSeven.marco_name[0] = 'K';
    kbSeven.marcoplaymode = 3;
    setEvent(kbSeven, 0, 7, 0, 0);
    setEvent(kbSeven, 1, 9, 1, 2);
    Bytes kbSevenData(16, 0);
    kbSevenData[0] = 'K';
    kbSevenData.insert(kbSevenData.end(), {0x03, 0x07, 0, 0, 0, 0, 0x09, 0x01, 0x00, 0x02, 0x00});
    MouseKeyReMapInfo fullMouse = mouseKey(1, 8);
    for (size_t i = 0; i < 35; ++i) setEvent(fullMouse, i, 1, 1, 1);
    KBKeyReMapInfo fullKeyboard = keyboardKey(1, 4);
    for (size_t i = 0; i < 30; ++i) setEvent(fullKeyboard, i, 1, 1, 1);
    Bytes fullMouseData(18, 0);
    for (size_t i = 0; i < 35; ++i) fullMouseData.insert(fullMouseData.end(), {1, 1, 0, 1, 0});
    Bytes fullKeyboardData(17, 0);
    for (size_t i = 0; i < 30; ++i) fullKeyboardData.insert(fullKeyboardData.end(), {1, 1, 0, 1, 0});
    Bytes sevenData(kMacroKeyData.begin(), kMacroKeyData.begin() + 23);

    const std::vector<WriteCase> cases = {
        {"mouse consumer key", [&] { return blockOf(consumer); }, false, 1, 6, {0xE9, 0x00, 0x00, 0x00}},
        {"keyboard consumer key", [&] { return blockOf(kbConsumer); }, true, 1, 2, {0xE9, 0x00, 0x00, 0x00}},
        {"keyboard mouse button", [&] { return blockOf(button); }, true, 5, 3, {0x02}},
        {"keyboard mouse button 8", [&] { return blockOf(button8); }, true, 5, 3, {0x08}},
        {"mouse type 0", [] { return blockOf(mouseKey(3, 0)); }, false, 3, 0, {}},
        {"mouse type 5", [] { return blockOf(mouseKey(3, 5)); }, false, 3, 5, {}},
        {"mouse type 7", [] { return blockOf(mouseKey(3, 7)); }, false, 3, 7, {}},
        {"keyboard type 1", [] { return blockOf(keyboardKey(3, 1)); }, true, 3, 1, {}},
        {"mouse macro", [] { return blockOf(mouseMacro()); }, false, 2, 8, kMacroKeyData},
        {"mouse macro ended by key code 7", [&] { return blockOf(endsAtSeven); }, false, 2, 8, sevenData},
        {"keyboard macro sends key code 7", [&] { return blockOf(kbSeven); }, true, 3, 4, kbSevenData},
        {"35 mouse events", [&] { return blockOf(fullMouse); }, false, 1, 8, fullMouseData},
        {"30 keyboard events", [&] { return blockOf(fullKeyboard); }, true, 1, 4, fullKeyboardData},
        {"fire key", [&] { return blockOf(fire); }, false, 4, 9, {0x03, 0x14}},
        {"DPI lock 50", [&] { return blockOf(dpi(2, 50)); }, false, 6, 11, {0x02, 0x32, 0x00}},
        {"DPI lock 26000", [&] { return blockOf(dpi(2, 26000)); }, false, 6, 11, {0x02, 0x90, 0x65}},
        {"DPI action 1, lock 0", [&] { return blockOf(dpi(1, 0)); }, false, 6, 11, {0x01, 0x00, 0x00}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->clearRecords();
        log->clear();
        const ApiId id = c.keyboard ? ApiId::UNNAMED_142 : ApiId::RU9275_SET_KEYREMAP;
        const Event r = run([&] { queue(id, c.keyId, c.keyType, c.block()); });
        EXPECT_EQ(r.type, c.keyboard ? 30039 : 30009);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, 0);
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(sentFrames(),
                  std::vector<Bytes>{writeFrame(c.keyboard ? 0x30E2 : 0x30C2, c.keyId, c.keyType, c.keyData)});
        Bytes stored{c.keyType};
        stored.insert(stored.end(), c.keyData.begin(), c.keyData.end());
        EXPECT_EQ(keys->key(c.keyboard ? sim::KeyKind::Keyboard : sim::KeyKind::Mouse, c.keyId), stored);
        EXPECT_EQ(log->contains("input = null"), c.keyData.empty());
        const bool fullList = c.keyData.size() == 193 || c.keyData.size() == 167;
        if (c.keyType == 8 || (c.keyType == 4 && c.keyboard))
            EXPECT_EQ(log->contains(", input = marcopayload end"), !fullList);
    }
}

TEST_F(KeyRemapTest, AWriteLogsItsStepsInputsAndPayload) {
    setMouse(mouseMacro());
    for (const char* line : {
             "tag = DazaruRU9275Control(0x0100), step = DoSetKeyRemap-begin",
             "tag = DazaruRU9275Control(0x0100), input = keyid: 2",
             "tag = DazaruRU9275Control(0x0100), input = keytype: 8",
             "tag = DazaruRU9275Control(0x0100), input = tmpuint16val[i]: M",
             "tag = DazaruRU9275Control(0x0100), input = marco_name: M1",
             "tag = DazaruRU9275Control(0x0100), input = marcorepeattime: 2",
             "tag = DazaruRU9275Control(0x0100), input = i: 1",
             "tag = DazaruRU9275Control(0x0100), input = pressstarttime: 100",
             "tag = DazaruRU9275Control(0x0100), input = tmpuint16val size: 2",
             "tag = DazaruRU9275Control(0x0100), input = marcopayload end",
             "tag = DazaruRU9275Control(0x0100), input = payload_data size: 28",
             "tag = DazaruRU9275Control(0x0100), step = DoSetKeyReMap-end",
             "RU9275SetKeyReMapTask genTaskCmdList()UNKNOWN", "Vove9275SetKeyReMap() keyid:2,keytype:8",
             "Vove9275SetKeyReMap() keypayload []:4d3100000000000000000000000000000102040000640005640032" "00",
             "RU9275SetKeyReMapTask getResults(mouse)", "RU9275SetKeyReMapTask getResult_hex_str=055B0300C23000"}) {
        EXPECT_TRUE(log->contains(line)) << line;
    }
    EXPECT_FALSE(log->contains("DoSetKeyReMap-begin"));
    KBKeyReMapInfo kb = keyboardKey(1, 4);
    setEvent(kb, 0, 1, 2, 3);
    log->clear();
    setKeyboard(kb);
    EXPECT_TRUE(log->contains("tag = DazaruRU9275Control(0x0100), step = DoSetKBKeyReMap-begin"));
    EXPECT_TRUE(log->contains("tag = DazaruRU9275Control(0x0100), input = keypressstarttimetime: 2"));
    EXPECT_TRUE(log->contains("RU9275SetKeyReMapTask getResults(keyboard)"));
    EXPECT_FALSE(log->contains("input = marcorepeattime"));
}

struct RefuseCase {
    const char* name;
    bool keyboard;
    double keyType;
    Bytes block;
    int type;
    const char* message;
    bool keyTypeLine;  // the level-1 line of the message right after the tag
};

TEST_F(KeyRemapTest, RefusedKeysGiveOneRecordAndNothingOnTheWire) {
    auto dpi = [](uint16_t lock) {
        MouseKeyReMapInfo r = mouseKey(6, 11);
        r.dpiAction = 2;
        r.dpilockval = lock;
        return blockOf(r);
    };
    KBKeyReMapInfo button9 = keyboardKey(5, 3);
    button9.mouse = 9;
    const std::vector<RefuseCase> cases = {
        {"mouse type 10", false, 10, blockOf(mouseKey(1, 10)), 30009, "DoSetKeyReMap, warning = not correct keytype 10",
         true},
        {"mouse type 12", false, 12, blockOf(mouseKey(1, 12)), 30009, "DoSetKeyReMap, warning = not correct keytype 12",
         true},
        {"mouse type 255", false, 255, blockOf(mouseKey(1, 255)), 30009,
         "DoSetKeyReMap, warning = not correct keytype 255", true},
        {"DPI lock 49", false, 11, dpi(49), 30009, "DoSetKeyReMap, warning = dpi lock value not correct", false},
        {"DPI lock 26001", false, 11, dpi(26001), 30009, "DoSetKeyReMap, warning = dpi lock value not correct", false},
        {"keyboard type 5", true, 5, blockOf(keyboardKey(1, 5)), 30039,
         "DoSetKBKeyReMap, warning = not correct keytype 5", true},
        {"keyboard button 9", true, 3, blockOf(button9), 30039, "DoSetKBKeyReMap, warning = keytype 3 format error.",
         false},
        {"mouse record missing", false, 6, {}, 30009, "DoSetKeyReMap: key remap record is missing.", false},
        {"mouse record of the keyboard's size", false, 6, Bytes(174, 0), 30009,
         "DoSetKeyReMap: key remap record is missing.", false},
        {"keyboard record of the mouse's size", true, 2, Bytes(204, 0), 30039,
         "DoSetKBKeyReMap: key remap record is missing.", false},
    };
    for (const RefuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        log->clear();
        dev->clearRecords();
        queue(c.keyboard ? ApiId::UNNAMED_142 : ApiId::RU9275_SET_KEYREMAP, 1, c.keyType, c.block);
        device->getReportRate();
        ASSERT_TRUE(waitResults(2));
        const std::vector<Event> r = results();
        EXPECT_EQ(r[0].type, c.type);
        EXPECT_EQ(r[0].status, kStatusCancel);
        EXPECT_EQ(r[0].message, c.message);
        EXPECT_EQ(r[1].type, 30004);
        EXPECT_EQ(sentFrames().size(), 1u);  // the report-rate read only
        const std::string tag = "tag = DazaruRU9275Control(0x0100)";
        bool warned = false;
        bool keyTypeLine = false;
        for (const auto& [level, text] : log->lines()) {
            if (level == 0 && text.find(tag + ", step = ") == 0 && text.find(", warning = ") != std::string::npos)
                warned = true;
            if (level == 1 && text == tag + c.message) keyTypeLine = true;
        }
        EXPECT_TRUE(warned);
        EXPECT_EQ(keyTypeLine, c.keyTypeLine);
        EXPECT_FALSE(log->contains("KeyReMap-end"));
    }
    EXPECT_TRUE(log->contains(", step = DoSetKBKeyReMap, warning = key remap record is missing."));
}

// ---- reads ----

TEST_F(KeyRemapTest, AWrittenKeyReadsBackAsTheSameRecord) {
    setMouse(mouseMacro());
    dev->clearRecords();
    const Event r = run([&] { queue(ApiId::RU9275_GET_KEYREMAP, 2); });
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{onChip({0x05, 0x5A, 0x03, 0x00, 0xC3, 0x30, 0x02})});
    EXPECT_EQ(r.type, 30010);
    EXPECT_EQ(r.value1, 2);
    Bytes expected(1024, 0);
    const Bytes record = blockOf(mouseMacro());
    std::copy(record.begin(), record.end(), expected.begin());
    EXPECT_EQ(r.rawMessage, expected);

    KBKeyReMapInfo kb = keyboardKey(9, 2);
    kb.consumerkeycode = 0x1234;
    kb.stdkeycode = 7;
    kb.combokeycode = 8;
    setKeyboard(kb);
    dev->clearRecords();
    const Event k = run([&] { queue(ApiId::UNNAMED_143, 9); });
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{onChip({0x05, 0x5A, 0x03, 0x00, 0xE3, 0x30, 0x09})});
    EXPECT_EQ(k.type, 30040);
    EXPECT_EQ(k.value1, 0);
    kb.marcoplaymode = 10;  // the fresh record's
    const Bytes kbRecord = blockOf(kb);
    EXPECT_EQ(Bytes(k.rawMessage.begin(), k.rawMessage.begin() + 174), kbRecord);
    EXPECT_EQ(Bytes(k.rawMessage.begin() + 174, k.rawMessage.end()), Bytes(1024 - 174, 0));
}

struct ReadCase {
    const char* name;
    bool keyboard;
    Bytes afterKeyId;  // what the chip answers after the key id
    double value1;
    std::function<void(const Bytes& record)> check;
};

Bytes events(size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.insert(b.end(), {static_cast<uint8_t>(i + 1), 0x10, 0x00, 0x20, 0x00});
    return b;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(KeyRemapTest, ReadsFillOnlyWhatTheAnswerHolds) {
    const Bytes mouseMacroHead = concat({0x08}, concat(Bytes(16, 0x41), {0x05, 0x06}));  // 19 bytes after the key id
    const Bytes kbMacroHead = concat({0x04}, concat(Bytes(16, 0x42), {0x07}));          // 18 bytes after the key id
    const std::vector<ReadCase> cases = {
        {"mouse consumer key", false, {0x06, 0xE9, 0x00, 0x00, 0x00}, 0,
         [](const Bytes& r) {
             Bytes expected(204, 0);
             expected[0] = 5;
             expected[1] = 6;
             expected[2] = 0xE9;
             expected[22] = 10;
             expected[23] = 1;
             EXPECT_EQ(r, expected);
         }},
        {"mouse type 0", false, {0x00}, 0,
         [](const Bytes& r) {
             Bytes expected(204, 0);
             expected[0] = 5;
             expected[22] = 10;
             expected[23] = 1;
             EXPECT_EQ(r, expected);
         }},
        {"mouse macro, two events", false, concat(mouseMacroHead, events(2)), 2,
         [](const Bytes& r) {
             EXPECT_EQ(r[6], 0x41);
             EXPECT_EQ(r[22], 0x05);
             EXPECT_EQ(r[23], 0x06);
             EXPECT_EQ(Bytes(r.begin() + 24, r.begin() + 34), events(2));
             EXPECT_EQ(Bytes(r.begin() + 34, r.begin() + 39), Bytes(5, 0));
         }},
        {"mouse macro, no event", false, mouseMacroHead, 0, [](const Bytes& r) { EXPECT_EQ(r[24], 0); }},
        {"mouse macro, 40 events", false, concat(mouseMacroHead, events(40)), 35,
         [](const Bytes& r) { EXPECT_EQ(Bytes(r.begin() + 24, r.begin() + 199), events(35)); }},
        {"mouse macro, a partial last event", false, concat(mouseMacroHead, {0x09, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x11}), 2,
         [](const Bytes& r) {
             EXPECT_EQ(Bytes(r.begin() + 29, r.begin() + 34), (Bytes{0x0A, 0x11, 0x00, 0x00, 0x00}));
         }},
        {"mouse macro of three bytes", false, {0x08, 0x41}, 0,
         [](const Bytes& r) {
             EXPECT_EQ(r[6], 0x41);
             EXPECT_EQ(r[7], 0x00);
             EXPECT_EQ(r[22], 10);
             EXPECT_EQ(r[23], 1);
         }},
        {"mouse fire key", false, {0x09, 0x03, 0x14}, 0,
         [](const Bytes& r) {
             EXPECT_EQ(r[199], 0x03);
             EXPECT_EQ(r[200], 0x14);
         }},
        {"mouse DPI action, lock cut short", false, {0x0B, 0x02, 0x90}, 0,
         [](const Bytes& r) {
             EXPECT_EQ(r[201], 0x02);
             EXPECT_EQ(r[202], 0x90);
             EXPECT_EQ(r[203], 0x00);
         }},
        {"keyboard mouse button", true, {0x03, 0x07}, 0,
         [](const Bytes& r) {
             EXPECT_EQ(r[6], 0x07);
             EXPECT_EQ(r[23], 10);
         }},
        {"keyboard macro, two events", true, concat(kbMacroHead, events(2)), 2,
         [](const Bytes& r) {
             EXPECT_EQ(r[7], 0x42);
             EXPECT_EQ(r[23], 0x07);
             EXPECT_EQ(Bytes(r.begin() + 24, r.begin() + 34), events(2));
         }},
        {"keyboard macro, 40 events", true, concat(kbMacroHead, events(40)), 30,
         [](const Bytes& r) { EXPECT_EQ(Bytes(r.begin() + 24, r.begin() + 174), events(30)); }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        keys->setKey(c.keyboard ? sim::KeyKind::Keyboard : sim::KeyKind::Mouse, 5, c.afterKeyId);
        log->clear();
        const Event r = run([&] { queue(c.keyboard ? ApiId::UNNAMED_143 : ApiId::RU9275_GET_KEYREMAP, 5); });
        EXPECT_EQ(r.type, c.keyboard ? 30040 : 30010);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, 0);
        const size_t size = c.keyboard ? 174 : 204;
        c.check(Bytes(r.rawMessage.begin(), r.rawMessage.begin() + size));
        EXPECT_EQ(Bytes(r.rawMessage.begin() + size, r.rawMessage.end()), Bytes(1024 - size, 0));
        EXPECT_TRUE(log->contains("RU9275GetKeyReMapTask genTaskCmdList()2"));
        EXPECT_TRUE(log->contains(c.keyboard ? "RU9275GetKeyReMapTask getResults(keyboard)"
                                             : "RU9275GetKeyReMapTask getResults(mouse)"));
    }
}

TEST_F(KeyRemapTest, AKeyboardMacroReadLogsEachEvent) {
    keys->setKey(sim::KeyKind::Keyboard, 5, concat(concat({0x04}, Bytes(17, 0)), events(2)));
    const Event r = run([&] { queue(ApiId::UNNAMED_143, 5); });
    EXPECT_EQ(r.value1, 2);
    for (const char* line : {"RU9275GetKeyReMapTask(keyboard) getResult_keyid=5",
                             "RU9275GetKeyReMapTask(keyboard) getResult_keytype =4",
                             "RU9275GetKeyReMapTask(keyboard) keyidtype_tt=4", "ResultParameters[key]->raw.size()=29",
                             "RU9275GetKeyReMapTask(keyboard) loop=0", "RU9275GetKeyReMapTask(keyboard) loop=1",
                             "RU9275GetKeyReMapTask(keyboard) keycnt=2"})
        EXPECT_TRUE(log->contains(line)) << line;
    EXPECT_FALSE(log->contains("loop=2"));
}

TEST_F(KeyRemapTest, KeyCountKeyRemapIdAndMacroDeletion) {
    keys->setKeyCount(10);
    Event r = run([&] { queue(ApiId::RU9275_GET_KEYCOUNT); });
    EXPECT_EQ(r.type, 30008);
    EXPECT_EQ(r.value1, 10);
    EXPECT_TRUE(log->contains("VOVE_GET_KEYCOUNT respParser=055B0400C130000A"));

    keys->setRemapId({0x03, 0x41, 0x42});
    r = run([&] { queue(ApiId::UNNAMED_144); });
    EXPECT_EQ(r.type, 30041);
    EXPECT_EQ(r.value1, 3);
    Bytes message(1024, 0);
    message[0] = 0x41;
    message[1] = 0x42;
    EXPECT_EQ(r.rawMessage, message);
    EXPECT_TRUE(log->contains("KBGetKeyReMapIDTask getResults"));
    EXPECT_TRUE(log->contains("KBGetKeyReMapIDTask extra1=3"));

    keys->setRemapId({});
    r = run([&] { queue(ApiId::UNNAMED_144); });
    EXPECT_EQ(r.value1, 0);
    EXPECT_EQ(r.rawMessage, Bytes(1024, 0));

    Bytes many(1990);  // about the most one HID frame carries
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>(i);
    keys->setRemapId(many);
    r = run([&] { queue(ApiId::UNNAMED_144); });
    EXPECT_EQ(r.value1, 0);
    EXPECT_EQ(r.rawMessage[0], 1);
    EXPECT_EQ(r.rawMessage[1022], static_cast<uint8_t>(1023));

    dev->clearRecords();
    Bytes name(16, 0);
    name[0] = 'M';
    name[1] = '1';
    r = run([&] { queue(ApiId::MOUSE_DELETE_MARCO, 0, 0, name); });
    EXPECT_EQ(r.type, 30026);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, "");
    Bytes emptyName(16, 0);
    run([&] { queue(ApiId::MOUSE_DELETE_MARCO, 0, 0, emptyName); });
    Bytes fullName(16, 'x');
    run([&] { queue(ApiId::MOUSE_DELETE_MARCO, 0, 0, fullName); });
    const std::vector<Bytes> frames = sentFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], onChip({0x05, 0x5A, 0x04, 0x00, 0xD1, 0x30, 0x4D, 0x31}));
    EXPECT_EQ(frames[1], onChip({0x05, 0x5A, 0x02, 0x00, 0xD1, 0x30}));
    EXPECT_EQ(frames[2], onChip(concat({0x05, 0x5A, 0x12, 0x00, 0xD1, 0x30}, Bytes(16, 'x'))));
    EXPECT_TRUE(log->contains("VoveMouseDeleteMarco() marco:M1"));
    EXPECT_FALSE(log->contains("MouseDeleteMarcoTask()"));

    for (const Bytes& block : {Bytes{}, Bytes(15, 'a'), Bytes(17, 'a')}) {
        SCOPED_TRACE(block.size());
        r = run([&] { queue(ApiId::MOUSE_DELETE_MARCO, 0, 0, block); });
        EXPECT_EQ(r.type, 30026);
        EXPECT_EQ(r.status, kStatusCancel);
        EXPECT_EQ(r.message, "DoDeleteMarco: macro name is missing.");
    }
    EXPECT_EQ(sentFrames().size(), 3u);
}

TEST(KeyRemapTasks, MacroDeletionRunsAtMiddlePriority) {
    MouseDeleteMarcoTask task(kHandle, KbmValues{}, KbmBytes{'M'});
    EXPECT_EQ(task.mPriority, 1);
    EXPECT_EQ(task.mTaskType, 159);
    RU9275GetKeyCountTask count(kHandle);
    count.genTaskCmdList();
    ASSERT_EQ(count.mTaskCmdList.size(), 1u);
    EXPECT_EQ(count.mTaskCmdList[0]->mMaxRetry, 1u);
    EXPECT_EQ(count.mTaskCmdList[0]->mTimeout, 1000u);
    RU9275GetKeyReMapTask read(kHandle, 5);
    read.genTaskCmdList();
    EXPECT_EQ(read.mTaskCmdList[0]->mTimeout, 9000u);
    RU9275SetKeyReMapTask write(kHandle, 1, 6, {});
    write.genTaskCmdList();
    EXPECT_EQ(write.mTaskCmdList[0]->mTimeout, 5000u);
    EXPECT_EQ(toLittleEndianBytes16(0x6590), (std::vector<uint8_t>{0x90, 0x65}));

    // 2000 bytes of id data: the message takes what fits after byte 0.
    KBGetKeyReMapIDTask id(kHandle);
    auto kept = std::make_shared<VoveBaseResult>();
    kept->mData.assign(2000, 0x5A);
    id.setResults(id.mName, {kept});
    const std::shared_ptr<BaseMessage> r = id.getResult();
    EXPECT_EQ(r->value1, 0x5A);
    EXPECT_EQ(static_cast<uint8_t>(r->message[1023]), 0x5A);
}

struct KeyFailCase {
    const char* name;
    std::function<void()> request;
    uint16_t cmdId;
    size_t sends;   // the first send and the resends the engine announces
    size_t frames;  // what reaches the chip
    int64_t timeoutMs;
    const char* message;
};

class KeyRemapFailTest : public KbmFixture {
protected:
    KeyRemapFailTest() : KbmFixture(100.0) {}
    void SetUp() override {
        KbmFixture::SetUp();
        keys = sim::addKeyRemaps(*chip);
    }
    std::shared_ptr<sim::KeyRemapStore> keys;
};

TEST_F(KeyRemapFailTest, RefusedAnswersAreResentThenTimeOut) {
    const std::vector<KeyFailCase> cases = {
        {"mouse write", [this] { queue(ApiId::RU9275_SET_KEYREMAP, 1, 0, blockOf(mouseKey(1, 0))); },
         0x30C2, 4, 4, 5000, "RU9275_SET_KEY_REMAP->RU9275SetKeyReMapTask(0x0100):ERROR_STATUS timeout"},
        {"key count", [this] { queue(ApiId::RU9275_GET_KEYCOUNT); }, 0x30C1, 2, 2, 1000,
         "RU9275_GET_KEYCOUNT->RU9275GetKeyCountTask(0x0100):ERROR_STATUS timeout"},
        {"keyboard read", [this] { queue(ApiId::UNNAMED_143, 1); }, 0x30E3, 4, 4, 9000,
         "RU9275_GET_KEY_REMAP->RU9275GetKeyReMapTask(0x0100):ERROR_STATUS timeout"},
        {"key-remap id", [this] { queue(ApiId::UNNAMED_144); }, 0x30E4, 4, 4, 3000,
         "UNKNOWN->KBGetKeyReMapIDTask(0x0100):ERROR_STATUS timeout"},
        // Middle priority: the command holds the Tx scheduler's lock after its send, and its
        // resends go out all the same.
        {"macro deletion", [this] { queue(ApiId::MOUSE_DELETE_MARCO, 0, 0, Bytes(16, 0)); }, 0x30D1, 4, 4,
         2000, "MOUSE_DELETE_MARCO->MouseDeleteMarcoTask(0x0100):ERROR_STATUS timeout"},
    };
    for (const KeyFailCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::ChipFault refused;
        refused.status = 1;
        chip->setFault(c.cmdId, refused);
        rec.clear();
        dev->clearRecords();
        const Event r = run(c.request);
        EXPECT_EQ(r.type, -1);
        EXPECT_EQ(r.status, kStatusTimeout);
        EXPECT_EQ(r.message, c.message);
        const std::vector<Bytes> frames = sentFrames();
        EXPECT_EQ(frames.size(), c.frames);
        std::vector<int64_t> sends;
        for (const Event& e : rec.events())
            if (isCommandNotice(e) || (e.kind == Event::Api && e.type == 10002)) sends.push_back(e.ticks);
        ASSERT_EQ(sends.size(), c.sends);
        for (size_t i = 1; i < sends.size(); ++i)
            EXPECT_GE((sends[i] - sends[i - 1]) / platform::kTicksPerMs, c.timeoutMs);
        chip->clearFault(c.cmdId);
    }
}

}  // namespace
