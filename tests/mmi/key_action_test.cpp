// The gesture settings on their own: the store and its texts, the host's record, the NV
// records an earbud keeps and how they are read back, and the commands that carry them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mmi/key_action_data.h"
#include "mmi/key_action_nv.h"
#include "mmi/key_action_task.h"
#include "tests/mmi/mmi_test_support.h"
#include "tests/support/log_capture.h"

using namespace mmitest;

namespace {

TEST(KeyActionDataTest, StoreTextsAndTheHostsRecord) {
    KeyActionDataMap& store = KeyActionDataMap::getInstance();
    const std::shared_ptr<KeyActionData> first = store.getKeyActionData(0x6300);
    ASSERT_TRUE(first);
    EXPECT_EQ(store.getKeyActionData(0x6300), first);
    EXPECT_EQ(store.getKeyActionData(0xFFFFFFFF), nullptr);
    EXPECT_TRUE(first->keyActionList().empty());
    EXPECT_TRUE(first->listToSet().empty());
    EXPECT_EQ(keyActionListToString(first->keyActionList()), "NULL");
    EXPECT_EQ(keyActionListToString({{1, 2}, {2, 209}}), "<GestureID:ActionID> <1:2> <2:209> ");
    EXPECT_EQ(keyActionListToString({{0xFFFFFFFF, 7}}), "<GestureID:ActionID> <-1:7> ");

    uint32_t record[kGestureRecordWords];
    for (uint32_t i = 0; i < kGestureRecordWords; ++i) record[i] = 100 + i;
    fillGestureRecord({{1, 7}, {12, 3}, {1, 8}}, record);
    EXPECT_EQ(record[0], 255u);
    EXPECT_EQ(record[1], 8u);
    for (uint32_t i = 2; i < kGestureRecordWords; ++i) EXPECT_EQ(record[i], 100 + i) << i;
    fillGestureRecord({{2, 7}, {9, 4}, {10, 1}}, record);
    EXPECT_EQ(record[6], 7u);
    EXPECT_EQ(record[5], 4u);
    EXPECT_EQ(record[10], 1u);

    first->setListToSet({{3, 3}});
    first->keepListToSet();
    EXPECT_EQ(first->keyActionList(), (KeyActionList{{3, 3}}));
    first->replaceAfterRead({{1, 1}});
    EXPECT_EQ(first->keyActionList(), (KeyActionList{{1, 1}}));
    EXPECT_TRUE(first->listToSet().empty());
}

TEST(KeyActionDataTest, GestureRecordToPairs) {
    uint32_t record[kGestureRecordWords] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const KeyActionList odd{{1, 1}, {3, 2}, {5, 3}, {7, 4}, {9, 5}};
    const KeyActionList even{{2, 6}, {4, 7}, {6, 8}, {8, 9}, {10, 10}};
    KeyActionList all = odd;
    all.insert(all.end(), even.begin(), even.end());
    for (int32_t selector : {253, 254, 0, 255, -1}) {
        SCOPED_TRACE(selector);
        record[0] = static_cast<uint32_t>(selector);
        EXPECT_EQ(gestureRecordToKeyActionList(record), selector == 253 ? odd : selector == 254 ? even : all);
    }
}

Bytes entry(uint8_t trigger, uint16_t event, uint32_t mask = 0) {
    return {trigger, 0x18, static_cast<uint8_t>(event), static_cast<uint8_t>(event >> 8), static_cast<uint8_t>(mask),
            static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask >> 16), static_cast<uint8_t>(mask >> 24)};
}

Bytes entries(std::initializer_list<Bytes> list) {
    Bytes out;
    for (const Bytes& e : list) out.insert(out.end(), e.begin(), e.end());
    return out;
}

class KeyActionNvTest : public ::testing::Test {
protected:
    Bytes ownRecordOfTheAgent(const KeyActionList& list, int32_t chipCode) {
        devices_.device->mChipCode = chipCode;
        devices_.device->mAgentChannelFlag = 0;
        return genKeyActionRecord(kHandle, list, KeyActionRecord::Own, false);
    }
    TwoDevices devices_;
};

TEST_F(KeyActionNvTest, OwnRecordOfTheAgent) {
    const Bytes empty = entry(0x00, 0x0000);
    const struct {
        const char* name;
        KeyActionList list;
        int32_t chipCode;
        Bytes record;
    } rows[] = {
        {"(1,1) (2,2) at 102", {{1, 1}, {2, 2}}, 102, entry(0x01, 0x000A)},
        {"(1,1) at 21", {{1, 1}}, 21, entry(0x01, 0x000A, 0x13010778)},
        {"(2,2) only at 102", {{2, 2}}, 102, empty},
        {"(2,2) only at -1", {{2, 2}}, -1, empty},
        {"(5,A1)", {{5, 0xA1}}, 102, entries({entry(0x0B, 0x0021), entry(0x05, 0x0022), entry(0x06, 0x0018)})},
        {"(9,A1)", {{9, 0xA1}}, 102, entries({entry(0x0F, 0x0021), entry(0x0E, 0x0022)})},
        {"(1,A1)", {{1, 0xA1}}, 102, empty},
        {"(3,A3) at 102", {{3, 0xA3}}, 102, entries({entry(0x02, 0x0102), entry(0x09, 0x0100), entry(0x00, 0x0101)})},
        {"(3,A3) at -1",
         {{3, 0xA3}},
         -1,
         entries({entry(0x02, 0x0102, 0x1101000E), entry(0x09, 0x0100, 0x1101000E), entry(0x00, 0x0101, 0x110107FE)})},
        {"(5,A4) (7,A2): the extra entries once",
         {{5, 0xA4}, {7, 0xA2}},
         102,
         entries({entry(0x04, 0x0103), entry(0x06, 0x0000), entry(0x03, 0x0104), entry(0x09, 0x0100),
                  entry(0x00, 0x0101)})},
        {"(1,A4)", {{1, 0xA4}}, 102, entries({entry(0x01, 0x0103), entry(0x09, 0x0100), entry(0x00, 0x0101)})},
        {"(1,0) at 21", {{1, 0}}, 21, entry(0x01, 0x0000, 0xFFFFFFFF)},
        {"(1,4) at 21", {{1, 4}}, 21, empty},
        {"(1,D1) at 21", {{1, 0xD1}}, 21, empty},
        {"(11,A2): no gesture, still the extra entries",
         {{11, 0xA2}},
         102,
         entries({entry(0xFF, 0x0104), entry(0x09, 0x0100), entry(0x00, 0x0101)})},
        {"(1,8) (3,A0) (5,D3) at 100",
         {{1, 8}, {3, 0xA0}, {5, 0xD3}},
         100,
         entries({entry(0x01, 0x0053, 0x0F), entry(0x01, 0x0055, 0x11010000), entry(0x02, 0x0020, 0x11010008),
                  entry(0x05, 0x0131, 0x0100000E)})},
        {"(7,A6): no entries for its code", {{7, 0xA6}}, 101, empty},
        {"(5,A6) at 101", {{5, 0xA6}}, 101, entries({entry(0x04, 0x011A), entry(0x00, 0x011B), entry(0x06, 0x0000)})},
    };
    for (const auto& row : rows) EXPECT_EQ(ownRecordOfTheAgent(row.list, row.chipCode), row.record) << row.name;
}

TEST_F(KeyActionNvTest, EachRecordTakesItsSide) {
    devices_.device->mChipCode = 102;
    const KeyActionList list{{1, 1}, {2, 2}};
    const Bytes odd = entry(0x01, 0x000A);
    const Bytes even = entry(0x01, 0x000B);
    const struct {
        KeyActionRecord record;
        bool toPartner;
        uint8_t agentChannel;
        Bytes bytes;
    } rows[] = {
        {KeyActionRecord::Own, false, 0, odd},  {KeyActionRecord::Own, true, 0, even},
        {KeyActionRecord::Peer, false, 0, even}, {KeyActionRecord::Peer, true, 0, odd},
        {KeyActionRecord::Own, false, 1, even}, {KeyActionRecord::Own, true, 1, odd},
        {KeyActionRecord::Peer, false, 1, odd},  {KeyActionRecord::Peer, true, 1, even},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.record == KeyActionRecord::Own ? "own" : "peer") << " "
                                        << (row.toPartner ? "partner" : "agent") << " channel "
                                        << int(row.agentChannel));
        devices_.device->mAgentChannelFlag = row.agentChannel;
        EXPECT_EQ(genKeyActionRecord(kHandle, list, row.record, row.toPartner), row.bytes);
    }
}

std::string text(const Bytes& bytes) { return toPrefixedHex(bytes).substr(2); }

TEST(KeyActionDecodeTest, RecordsReadBack) {
    const uint32_t u = kUnknownKeyAction;
    const struct {
        const char* name;
        std::string record;
        uint8_t side;
        uint8_t agentChannel;
        KeyActionList pairs;
    } rows[] = {
        {"empty, agent", "", 0, 0, {{1, u}, {3, u}, {7, u}, {5, u}, {9, u}}},
        {"empty, agent on channel 1", "", 0, 1, {{2, u}, {4, u}, {8, u}, {6, u}, {10, u}}},
        {"(1,1) as the agent's", text(entry(0x01, 0x000A)), 0, 0, {{1, 1}, {3, u}, {7, u}, {5, u}, {9, u}}},
        {"(1,1) as the partner's", text(entry(0x01, 0x000A)), 1, 0, {{2, 1}, {4, u}, {8, u}, {6, u}, {10, u}}},
        {"0A then 0B", text(entries({entry(0x01, 0x000A), entry(0x01, 0x000B)})), 0, 0,
         {{1, 2}, {3, u}, {7, u}, {5, u}, {9, u}}},
        {"0053 without 0055", text(entry(0x01, 0x0053)), 0, 0, {{1, u}, {3, u}, {7, u}, {5, u}, {9, u}}},
        {"0053 and 0055", text(entries({entry(0x03, 0x0055), entry(0x03, 0x0053)})), 0, 0,
         {{1, u}, {3, u}, {7, 8}, {5, u}, {9, u}}},
        {"0090 and the A1 group of code 05",
         text(entries({entry(0x05, 0x0090), entry(0x0B, 0x0021), entry(0x05, 0x0022), entry(0x06, 0x0018)})), 0, 0,
         {{1, u}, {3, u}, {7, u}, {5, 0xA1}, {9, u}}},
        {"A4 of code 0E and A3", text(entries({entry(0x0E, 0x0103), entry(0x02, 0x0102)})), 0, 0,
         {{1, u}, {3, 0xA3}, {7, u}, {5, u}, {9, 0xA4}}},
        {"groups of other codes are not read", text(entries({entry(0x01, 0x0104), entry(0x01, 0x0103)})), 0, 0,
         {{1, u}, {3, u}, {7, u}, {5, u}, {9, u}}},
        {"masks do not matter", text(entry(0x01, 0x000A, 0x13010778)), 0, 0, {{1, 1}, {3, u}, {7, u}, {5, u}, {9, u}}},
        {"a short tail is dropped", text(entry(0x01, 0x000A)) + "0218020100", 0, 0,
         {{1, 1}, {3, u}, {7, u}, {5, u}, {9, u}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decodeKeyActionEntries(parseKeyActionEntries(row.record), row.side, row.agentChannel), row.pairs);
    }
    EXPECT_EQ(parseKeyActionEntries(text(entry(0x01, 0x000A)) + "0218020100").size(), 1u);
    EXPECT_EQ(KeyActionEntry(0x02, 0x0102).toHexText(), "021802010E000111");
    EXPECT_EQ(keyActionGestureIdOf(0, 0x04, 0), 5);
    EXPECT_EQ(keyActionGestureIdOf(1, 0x0E, 1), 9);
    EXPECT_EQ(keyActionGestureIdOf(0, 0x07, 0), -1);
}

class KeyActionCmdTest : public ::testing::Test {
protected:
    TwoDevices devices_;
    LogCapture log_{kHandle >> 8};
};

TEST_F(KeyActionCmdTest, KeysByVersionAndTheAnswersTaken) {
    for (int32_t chipCode : {-1, 21, 100, 101, 102, 103}) {
        SCOPED_TRACE(chipCode);
        devices_.device->mChipCode = chipCode;
        const Bytes key = chipCode >= 101 ? Bytes{0xD6, 0xF2} : Bytes{0xE7, 0xF2};
        GetKeyActionCmd read(kHandle);
        Bytes frame;
        read.genPacket(frame);
        EXPECT_EQ(read.mPayload, concat(key, {0xE8, 0x03}));
        SetKeyActionCmd write(kHandle);
        write.genPacket(frame);
        EXPECT_EQ(Bytes(write.mPayload.begin(), write.mPayload.begin() + 2), key);
    }
    devices_.device->mChipCode = 102;
    devices_.device->mAgentChannelFlag = 0;
    KeyActionDataMap::getInstance().getKeyActionData(kHandle)->setListToSet({{1, 1}, {2, 2}});
    SetKeyActionCmd write(kHandle);
    Bytes frame;
    write.genPacket(frame);
    EXPECT_EQ(frame, (Bytes{0x00, 0x05, 0x5A, 0x0C, 0x00, 0x0D, 0x0A, 0xD6, 0xF2, 0x01, 0x18, 0x0A, 0x00, 0x00, 0x00,
                            0x00, 0x00}));
    EXPECT_FALSE(write.respParser(direct(0x00, vove(0x5B, 0x0A0D, {0x00, 0xE7, 0xF2}))));
    EXPECT_TRUE(log_.contains("SetKeyActionCmd(0x0100)check nv id fail!"));
    EXPECT_TRUE(write.respParser(direct(0x00, vove(0x5B, 0x0A0D, {0x00, 0xD6, 0xF2}))));
    SetPeerKeyActionCmd peer(kHandle);
    peer.genPacket(frame);
    EXPECT_EQ(peer.mPayload, (Bytes{0xEF, 0xF2, 0x01, 0x18, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(peer.respParser(direct(0x00, vove(0x5B, 0x0A0D, {0x00, 0xD6, 0xF2}))));

    GetKeyActionCmd read(kHandle);
    EXPECT_TRUE(read.respParser(direct(0x00, vove(0x5B, 0x0A0C, {0x00, 0xD6, 0xF2, 0x00, 0x00}))));
    ASSERT_EQ(read.mResults.size(), 1u);
    EXPECT_TRUE(read.mResults[0]->mData.empty());
    GetKeyActionCmd overlong(kHandle);
    EXPECT_FALSE(overlong.respParser(direct(0x00, vove(0x5B, 0x0A0C, {0x00, 0xD6, 0xF2, 0x09, 0x00, 0x01}))));

    ReloadNvCmd reload(kHandle);
    reload.mNvKey = 0xF2D6;
    reload.genPacket(frame);
    EXPECT_EQ(frame, (Bytes{0x00, 0x05, 0x5A, 0x04, 0x00, 0x09, 0x0A, 0xD6, 0xF2}));
    EXPECT_EQ(reload.mName, "ReloadNvCmd(0x0100)");
}

}  // namespace
