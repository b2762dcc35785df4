#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/name_tables.h"
#include "engine/result.h"

namespace {

// Passed by value to the host's callback exactly like the C struct.
static_assert(std::is_trivially_copy_constructible<Result>::value, "");
static_assert(std::is_trivially_move_constructible<Result>::value, "");
static_assert(std::is_trivially_destructible<Result>::value, "");
static_assert(std::is_standard_layout<Result>::value, "");

TEST(ResultTest, NewRecordsHoldTheDefaults) {
    Result r;
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value1, 0.0);
    EXPECT_EQ(r.value2, 0.0);
    for (char c : r.message) ASSERT_EQ(c, 0);

    auto m = std::make_shared<BaseMessage>();
    EXPECT_EQ(m->type, -1);
    EXPECT_EQ(m->status, 0);
    EXPECT_EQ(m->value1, 0.0);
    EXPECT_EQ(m->value2, 0.0);
    for (char c : m->message) ASSERT_EQ(c, 0);

    EXPECT_TRUE(std::make_shared<VoveBaseResult>()->mData.empty());
}

Result filled() {
    Result r;
    r.type = 1009;
    r.status = 9;
    r.value1 = 1.5;
    r.value2 = -2.0;
    std::memset(r.message, 'x', sizeof r.message - 1);
    r.message[sizeof r.message - 1] = '\0';
    return r;
}

TEST(ResultTest, AssignmentsCopyEveryByteAndMoveLeavesTheSource) {
    const Result src = filled();
    Result copy;
    copy = src;
    EXPECT_EQ(std::memcmp(&copy, &src, sizeof(Result)), 0);

    Result moved_from = filled();
    Result moved;
    moved = std::move(moved_from);
    EXPECT_EQ(std::memcmp(&moved, &src, sizeof(Result)), 0);
    // The source still holds its values.
    EXPECT_EQ(std::memcmp(&moved_from, &src, sizeof(Result)), 0);

    Result self = filled();
    Result& alias = self;
    self = alias;
    self = std::move(alias);
    EXPECT_EQ(std::memcmp(&self, &src, sizeof(Result)), 0);
}

TEST(NameTablesTest, ResultCodes) {
    EXPECT_EQ(resultCodeName(0), "SUCCESS");
    EXPECT_EQ(resultCodeName(4), "RESPONSE_TIMEOUT");
    EXPECT_EQ(resultCodeName(20), "FotaCanceled_ByDevice_UnKnownReason");
    EXPECT_EQ(resultCodeName(32), "UNEXPECTED_RESPONSE_VOVE_TYPE");
    EXPECT_EQ(resultCodeName(33), "UNEXPECTED_RESPONSE_VOVE_ID");
    EXPECT_EQ(resultCodeName(34), "UNEXPECTED_RESPONSE_VOVE_LENGTH");
    EXPECT_EQ(resultCodeName(37), "REMOTE_NOT_CONNECTED");
    for (int code : {3, 38, -1, 1000}) EXPECT_EQ(resultCodeName(code), "ERROR_STATUS") << code;
}

TEST(NameTablesTest, StatusesAndSkipStages) {
    EXPECT_EQ(statusName(0), "STATUS_SUCCESS");
    EXPECT_EQ(statusName(9), "STATUS_NOTIFY");
    EXPECT_EQ(statusName(-1), "STATUS_UNKNOWN");
    EXPECT_EQ(statusName(10), "STATUS_UNKNOWN");

    EXPECT_EQ(skipTypeName(0), "All_stages");
    EXPECT_EQ(skipTypeName(7), "Sinlge_StateUpdate_stages");
    EXPECT_EQ(skipTypeName(11), "GET_REMOTE_PRODUCT_CATEGORY");
    for (int stage : {12, -1, 99}) EXPECT_EQ(skipTypeName(stage), "SkipNone") << stage;
}

TEST(NameTablesTest, CommandTypes) {
    EXPECT_EQ(commandName(0), "READ_NV");
    EXPECT_EQ(commandName(20), "GET_TWS_CONNECT_STATUS");
    EXPECT_EQ(commandName(132), "RU9275_PORGRAM");
    EXPECT_EQ(commandName(135), "RU9275_SET_RGB");
    EXPECT_EQ(commandName(137), "RU9275_GET_KEYCOUNT");
    EXPECT_EQ(commandName(150), "MOUSE_GET_SENSORLOD");
    EXPECT_EQ(commandName(157), "MOUSE_RESTORE_SETTING");
    EXPECT_EQ(commandName(159), "MOUSE_DELETE_MARCO");
    EXPECT_EQ(commandName(162), "RU9275_GET_USB_MCU_VERSION");
    EXPECT_EQ(commandName(168), "KBMOUSE_RGB_SAVE");
    EXPECT_EQ(commandName(171), "RECONNECT_REMOTE_DEVICE");
    int named = 0;
    for (int t = 0; t <= 171; ++t) named += commandName(t) != "UNKNOWN";
    EXPECT_EQ(named, 160);
    for (int t : {136, 151, 156, 163, 167, 172, -1}) EXPECT_EQ(commandName(t), "UNKNOWN") << t;
}

class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) oldTz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(LocalTimeTest, TicksSince1970FormatAsPercentC) {
    // 2020-01-02 03:04:05.999 UTC: the fraction of a second is dropped.
    const int64_t ticks = (int64_t{1577934245} * 1000 + 999) * 10000;
    EXPECT_EQ(ticksToLocalTimeText(ticks), "Thu Jan  2 03:04:05 2020");
    EXPECT_EQ(ticksToLocalTimeText(0), "Thu Jan  1 00:00:00 1970");
    // 2024-02-29 (leap day) 23:59:59 UTC
    EXPECT_EQ(ticksToLocalTimeText(int64_t{1709251199} * 10000000), "Thu Feb 29 23:59:59 2024");
}

}  // namespace
