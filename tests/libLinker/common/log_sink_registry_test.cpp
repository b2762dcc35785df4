/*
 * Checks that a log line reaches the sink whose slot is the handle's high byte, so 0x0105 goes to
 * slot 1 and 0x0005 to slot 0. A LogCapture occupies one slot for its scope and keeps pairs of
 * level and text, which the tests read back. Lines for a slot without a sink, or beyond the last
 * slot, are dropped without an error.
 */
#include "libLinker/common/log_sink_registry.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

TEST(LogSinkRegistry, LogStepJoinsTagAndMessageAtLevel2) {
    LogCapture cap(1);
    LogSinkRegistry::logStep(0x0100, "A(0x0100)", "x()");
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, 2);
    EXPECT_EQ(lines[0].second, "A(0x0100)x()");
}

TEST(LogSinkRegistry, RemoteHandleUsesItsLocalDeviceSlot) {
    LogCapture cap(1);
    LogSinkRegistry::log(0x0105, 0, "remote line");
    LogSinkRegistry::log(0x0005, 0, "slot zero line");
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, "remote line");
}

TEST(LogSinkRegistry, EmptyOrMissingSlotsDropLines) {
    {
        LogCapture cap(2);
    }  // slot 2 is empty again
    LogSinkRegistry::log(0x0200, 1, "dropped");
    LogSinkRegistry::log(0x4000, 1, "beyond the slots");
    LogSinkRegistry::logStep(0x7F00, "T", "m");
    LogCapture cap(2);
    LogSinkRegistry::log(0x0200, 1, "delivered");
    // A count of one also shows that the line dropped earlier was not kept for the next sink.
    ASSERT_EQ(cap.lines().size(), 1u);
}

TEST(LogSinkRegistry, SetSinkAboveTheSlotCountGrows) {
    LogCapture cap(9);
    LogSinkRegistry::log(0x0900, 0, "nine");
    LogSinkRegistry::log(0x0800, 0, "eight has no callback");
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].second, "nine");
}

TEST(LogHelpers, HexAndTags) {
    EXPECT_EQ(toHexString(std::vector<uint8_t>{}), "");
    EXPECT_EQ(toHexString(std::vector<uint8_t>{0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(makeLogTag("GeneralHost", 0x0100), "GeneralHost(0x0100)");
    EXPECT_EQ(tagLine("TimerThread", "step", "stopTimer"), "tag = TimerThread, step = stopTimer");
}
