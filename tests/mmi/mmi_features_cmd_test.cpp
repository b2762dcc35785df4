// The key-event, module-query, sealing and environment-detection commands on their own: what
// they send, the answers they take, the records they keep; and the environment-detection store.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mmi/environment_detection.h"
#include "mmi/key_event_cmd.h"
#include "mmi/module_query_cmd.h"
#include "mmi/sealing_task.h"
#include "tests/mmi/mmi_test_support.h"

using namespace mmitest;

namespace {

// Drives the commands without a control or a scheduler: genPacket gives the bytes to send, and
// respParser takes an answer made by hand.
class MmiFeaturesCmdTest : public ::testing::Test {
protected:
    // The frame of a command made with args, sent on route 0.
    template <class Cmd, class... Args>
    static Bytes frameOf(Args... args) {
        Cmd cmd(kHandle, args...);
        // Set before genPacket, because the frame starts with a routing byte, 0x00 for this
        // recipient.
        cmd.mCmdRecipient = 0;
        Bytes out;
        cmd.genPacket(out);
        return out;
    }
    TwoDevices devices_;
};

TEST_F(MmiFeaturesCmdTest, EachCommandSendsItsPayload) {
    // The smart switch command sends 0xA4 for 1 and 0xA5 for the other values tried, 0, 2 and 255.
    // Environment status and environment off share the id 0x0E17 and differ in the last byte: 2
    // asks, while 0 or 1 sets. The information query has no such byte, so its length is 3 instead
    // of 4.
    const struct {
        const char* name;
        // A function, so that the command is built when its row is checked and not when the table
        // is.
        std::function<Bytes()> frame;
        Bytes expected;  // after the routing byte 0x00
    } rows[] = {
        {"factory reset", [] { return frameOf<FactoryResetCmd>(); }, {0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, 0x95, 0x00}},
        {"smart switch 1", [] { return frameOf<SetSmartSwitchStatusCmd>(uint8_t{1}); },
         {0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, 0xA4, 0x00}},
        {"smart switch 0", [] { return frameOf<SetSmartSwitchStatusCmd>(uint8_t{0}); },
         {0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, 0xA5, 0x00}},
        {"smart switch 2", [] { return frameOf<SetSmartSwitchStatusCmd>(uint8_t{2}); },
         {0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, 0xA5, 0x00}},
        {"smart switch 255", [] { return frameOf<SetSmartSwitchStatusCmd>(uint8_t{255}); },
         {0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, 0xA5, 0x00}},
        {"phone", [] { return frameOf<HandlePhoneCmd>(); }, {0x05, 0x5A, 0x04, 0x00, 0x01, 0x11, 0x00, 0x00}},
        {"smart switch read", [] { return frameOf<GetSmartSwitchStatusCmd>(); },
         {0x05, 0x5A, 0x04, 0x00, 0x01, 0x09, 0x06, 0x00}},
        {"sealing", [] { return frameOf<GetSealingStatusCmd>(); }, {0x05, 0x5A, 0x04, 0x00, 0x13, 0x0E, 0x00, 0x01}},
        {"environment information", [] { return frameOf<GetEnvironmentDetectionInfoCmd>(); },
         {0x05, 0x5A, 0x03, 0x00, 0x15, 0x0E, 0x03}},
        {"environment status", [] { return frameOf<GetEnvironmentDetectionStatusCmd>(); },
         {0x05, 0x5A, 0x04, 0x00, 0x17, 0x0E, 0x03, 0x02}},
        {"environment off", [] { return frameOf<SetEnvironmentDetectionStatusCmd>(uint8_t{0}); },
         {0x05, 0x5A, 0x04, 0x00, 0x17, 0x0E, 0x03, 0x00}},
    };
    for (const auto& row : rows) EXPECT_EQ(row.frame(), concat({0x00}, row.expected)) << row.name;

    const FactoryResetCmd reset(kHandle);
    EXPECT_EQ(reset.mName, "FactoryResetCmd(0x0100)");
    // Both numbers leave out the routing byte. The start byte, the type, two length bytes and two
    // id bytes fill offsets 0 to 5, so the status sits at 6 and the shortest answer has 7 bytes.
    EXPECT_EQ(reset.mMinRespLength, 7u);
    EXPECT_EQ(reset.mStatusIndex, 6u);
    EXPECT_EQ(SetSmartSwitchStatusCmd(kHandle, 1).mName, "SetSmartSwitchStatusCmd(0x0100)");
    EXPECT_EQ(HandlePhoneCmd(kHandle).mName, "HandlePhoneCmd(0x0100)");
    const GetSealingStatusCmd sealing(kHandle);
    // One retry of ten seconds each means two sends and roughly twenty seconds before the command
    // gives up.
    EXPECT_EQ(sealing.mTimeout, 10000u);
    EXPECT_EQ(sealing.mMaxRetry, 1u);
    // The sealing answer is an indication of type 0x5D instead of a response of type 0x5B, and its
    // byte 6 must not be read as a status.
    EXPECT_TRUE(sealing.mNoStatusByte);
    EXPECT_EQ(sealing.mRespType, 0x5D);
}

struct AnswerCase {
    const char* name;
    // Makes a new command for each row, since a parsed answer leaves its record in the command's
    // mResults.
    std::function<std::shared_ptr<BaseVovePacket>()> make;
    Bytes answer;  // routing byte first
    bool accepted;
    Bytes record;  // what an accepted answer keeps; empty: no record
};

TEST_F(MmiFeaturesCmdTest, AnswersTakenAndRecordsKept) {
    auto smart = [] { return std::make_shared<GetSmartSwitchStatusCmd>(kHandle); };
    auto sealing = [] { return std::make_shared<GetSealingStatusCmd>(kHandle); };
    auto info = [] { return std::make_shared<GetEnvironmentDetectionInfoCmd>(kHandle); };
    auto status = [] { return std::make_shared<GetEnvironmentDetectionStatusCmd>(kHandle); };
    // The 15 payload bytes follow a 6-byte header, which makes a frame of 21 bytes. Payload bytes
    // 13 and 14, the last two, are the values the command keeps.
    Bytes indication(15, 0x00);
    indication[13] = 0x20;
    indication[14] = 0x30;
    Bytes modeOne = indication;
    // Payload byte 1 is the mode; the command takes only answers where it is 0.
    modeOne[1] = 0x01;
    Bytes byteSix = indication;
    // Payload byte 0 is frame byte 6, where other answers carry their status. A nonzero value
    // there must not refuse the answer.
    byteSix[0] = 0x09;
    // Status 0 and type 3 come first and are checked but not kept; the nine bytes after them
    // become the record. Without its last byte the frame has 16 bytes instead of 17 and is
    // refused.
    const Bytes edInfo{0x00, 0x03, 0x10, 0x27, 0xC4, 0x09, 0x05, 0xFF, 0xFF, 0x01, 0x00};
    // A smart switch answer repeats the two-byte module id before its status, so the status is at
    // frame byte 8 and the value at 9. The set commands accept an answer without keeping a record,
    // even when it carries a value, as the last row does.
    const std::vector<AnswerCase> cases = {
        {"smart switch", smart, direct(0, vove(0x5B, 0x0901, {0x06, 0x00, 0x00, 0x02})), true, {0x02}},
        {"smart switch naming module 5", smart, direct(0, vove(0x5B, 0x0901, {0x05, 0x00, 0x00, 0x02})), false, {}},
        {"smart switch status 1", smart, direct(0, vove(0x5B, 0x0901, {0x06, 0x00, 0x01, 0x02})), false, {}},
        {"smart switch without its value", smart, direct(0, vove(0x5B, 0x0901, {0x06, 0x00, 0x00})), false, {}},
        {"reset accepted", [] { return std::make_shared<FactoryResetCmd>(kHandle); },
         direct(0, vove(0x5B, 0x1101, {0x00})), true, {}},
        {"reset refused", [] { return std::make_shared<FactoryResetCmd>(kHandle); },
         direct(0, vove(0x5B, 0x1101, {0x01})), false, {}},
        {"sealing", sealing, direct(0, vove(0x5D, 0x0E13, indication)), true, {0x20, 0x30}},
        {"sealing, byte 6 set", sealing, direct(0, vove(0x5D, 0x0E13, byteSix)), true, {0x20, 0x30}},
        {"sealing mode 1", sealing, direct(0, vove(0x5D, 0x0E13, modeOne)), false, {}},
        {"sealing of 20 bytes", sealing, direct(0, vove(0x5D, 0x0E13, Bytes(indication.begin(), indication.end() - 1))),
         false, {}},
        {"sealing as a response", sealing, direct(0, vove(0x5B, 0x0E13, indication)), false, {}},
        {"information", info, direct(0, vove(0x5B, 0x0E15, edInfo)), true,
         {0x10, 0x27, 0xC4, 0x09, 0x05, 0xFF, 0xFF, 0x01, 0x00}},
        {"information of 16 bytes", info, direct(0, vove(0x5B, 0x0E15, Bytes(edInfo.begin(), edInfo.end() - 1))),
         false, {}},
        {"information type 2", info,
         direct(0, vove(0x5B, 0x0E15, {0x00, 0x02, 0x10, 0x27, 0xC4, 0x09, 0x05, 0xFF, 0xFF, 0x01, 0x00})), false, {}},
        {"status", status, direct(0, vove(0x5B, 0x0E17, {0x00, 0x03, 0x01})), true, {0x01}},
        {"set", [] { return std::make_shared<SetEnvironmentDetectionStatusCmd>(kHandle, 1); },
         direct(0, vove(0x5B, 0x0E17, {0x00, 0x03, 0x01})), true, {}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<BaseVovePacket> packet = c.make();
        EXPECT_EQ(packet->respParser(c.answer), c.accepted);
        if (!c.accepted) continue;
        if (c.record.empty()) {
            EXPECT_TRUE(packet->mResults.empty());
        } else {
            // Asserted, because the next line reads the first record.
            ASSERT_EQ(packet->mResults.size(), 1u);
            EXPECT_EQ(packet->mResults[0]->mData, c.record);
        }
    }
}

TEST(EdDataMapTest, OneRecordPerHandleAndTheChannelOrder) {
    EdDataMap& store = EdDataMap::getInstance();
    // The store is one object for the whole process, so the test takes handles of its own. The
    // first request for a handle creates a zeroed record and later ones return the same object;
    // 0xFFFFFFFF gets none.
    const std::shared_ptr<EdData> first = store.getEdData(0x6100);
    ASSERT_TRUE(first);
    EXPECT_EQ(store.getEdData(0x6100), first);
    EXPECT_NE(store.getEdData(0x6101), first);
    EXPECT_EQ(store.getEdData(0xFFFFFFFF), nullptr);
    EXPECT_EQ(first->mEdByte, 0u);
    EXPECT_EQ(first->mEdValue1, 0.0);

    // Little-endian throughout: 0x2710 is 10000, or 100.00; 0x09C4 is 2500, or 25.00; then the
    // byte 5, and the signed 16-bit values -1 and 1.
    const std::vector<uint8_t> answer{0x10, 0x27, 0xC4, 0x09, 0x05, 0xFF, 0xFF, 0x01, 0x00};
    const EdData zero = edDataFromAnswer(answer, 0);
    EXPECT_EQ(zero.mEdValue1, 100.0);
    EXPECT_EQ(zero.mEdValue2, 25.0);
    EXPECT_EQ(zero.mEdByte, 5u);
    EXPECT_EQ(zero.mChannel0Value, -1);
    EXPECT_EQ(zero.mChannel1Value, 1);
    // The second argument decides which channel gets the first signed value: channel 0 for 0,
    // channel 1 for 1. The scaled values and the byte do not depend on it.
    const EdData one = edDataFromAnswer(answer, 1);
    EXPECT_EQ(one.mChannel0Value, 1);
    EXPECT_EQ(one.mChannel1Value, -1);
    // Scaled values are unsigned hundredths.
    const EdData high = edDataFromAnswer({0xFF, 0xFF, 0x01, 0x00, 0xFF, 0x00, 0x80, 0xFF, 0x7F}, 0);
    // Read as signed, 0xFFFF would give -0.01. The comparison of the doubles is exact, so the
    // scaling must not add a rounding error.
    EXPECT_EQ(high.mEdValue1, 655.35);
    EXPECT_EQ(high.mEdValue2, 0.01);
    EXPECT_EQ(high.mEdByte, 255u);
    // The channel values are signed, so 0x8000 is the lowest and 0x7FFF the highest.
    EXPECT_EQ(high.mChannel0Value, -32768);
    EXPECT_EQ(high.mChannel1Value, 32767);

    store.replace(*first, zero);
    // Looked up again by handle, to show that replace changed the stored record itself. The read
    // goes through copyOf, which hands out a copy.
    const EdData copy = store.copyOf(*store.getEdData(0x6100));
    EXPECT_EQ(copy.mChannel0Value, -1);
    EXPECT_EQ(copy.mEdValue2, 25.0);
}

}  // namespace
