// The MMI control's module-setting handlers, reached with API records the way the device's
// scheduler hands them over: inputs taken from the doubles, checks, logging, tasks queued.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mmi/mmi_control.h"
#include "tests/api/settings_sim_fixture.h"

namespace {

using namespace settingstest;

// Hands API records straight to the device, so a parameter can be a double no setting expects:
// negative, fractional or above a byte.
class MmiControlSettingsTest : public SettingsSimFixture {
protected:
    void queue(int apiId, double param1 = 0, double param2 = 0) {
        auto record = std::make_shared<BaseApiScheduleData>();
        record->lockerKey = "MmiControlKey";
        record->apiInfo.apiId = apiId;
        record->apiInfo.handle = kHandle;
        record->apiInfo.param1 = param1;
        record->apiInfo.param2 = param2;
        device->addApi(record);
    }
    // Queues the record and waits for the record that ends it.
    Event run(int apiId, double param1 = 0, double param2 = 0) {
        // Taken before queueing, since the result may arrive at once. The record's own result is
        // then the one at index before.
        const size_t before = results().size();
        queue(apiId, param1, param2);
        // An ASSERT cannot be used in a function that returns a value. After a timeout the empty
        // Event is returned and the caller's checks fail too.
        EXPECT_TRUE(waitResults(before + 1));
        const std::vector<Event> r = results();
        return r.size() > before ? r[before] : Event{};
    }
    // Matches the whole message, so the name must include the handle suffix, as in
    // SET_SIDETONE(0x0100).
    bool commandStarted(const std::string& name) const {
        for (const Event& e : rec.events())
            if (e.kind == Event::Api && e.status == kStatusNotify && e.message == "start command " + name) return true;
        return false;
    }
};

TEST_F(MmiControlSettingsTest, SidetoneLevelGetAndSetThroughTheControl) {
    Event r = run(50);
    EXPECT_EQ(r.type, 1506);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value1, 10);
    // After the leading 0x80 and 05 5A comes a little-endian length that counts the bytes behind
    // it: here 4, for command 0x2C83 and setting 6. The set below uses 0x2C82 and length 6, for
    // two value bytes more.
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{0x80, 0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, 0x06, 0x00}}));
    EXPECT_TRUE(log->contains(", step = doGetSidetoneLevel-begin"));

    // The level is the low 16 bits of the integer, echoed as a signed number.
    dev->clearRecords();
    r = run(51, 65535);
    EXPECT_EQ(r.type, 1506);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value1, -1);
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{0x80, 0x05, 0x5A, 0x06, 0x00, 0x82, 0x2C, 0x06, 0x00, 0xFF, 0xFF}}));
    EXPECT_TRUE(commandStarted("SET_SIDETONE(0x0100)"));
    // The simulator's store shows that the earbud took both bytes, which the echoed result alone
    // would not prove.
    EXPECT_EQ(store->get(sim::Earbud::Agent, 6), (Bytes{0xFF, 0xFF}));

    dev->clearRecords();
    // 65836 is 0x1012C; its low 16 bits are 0x012C, or 300, sent as 2C 01.
    r = run(51, 65536 + 300);
    EXPECT_EQ(r.value1, 300);
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{{0x80, 0x05, 0x5A, 0x06, 0x00, 0x82, 0x2C, 0x06, 0x00, 0x2C, 0x01}}));
    EXPECT_EQ(run(50).value1, 300);
}

struct LowByteCase {
    const char* name;
    int apiId;
    double param1;
    double param2;
    std::vector<Bytes> frames;  // empty: refused
    // The result type is the request's own even when the value is refused; the status tells the
    // two apart.
    int type;
};

TEST_F(MmiControlSettingsTest, ByteChecksApplyToTheLowBitsOfTheTruncatedValue) {
    // The fraction goes first, then the high bits, and then comes the range check. Touch 258 is
    // 0x102, so its low byte 2 is refused, while 257 passes as 1. The same -1 becomes 0xFF, which
    // touch refuses and voice prompts send. Auto power-off sends its value times 60 in 16 bits:
    // 1092 gives 65520, or F0 FF, and 1093 would give 65580, which no longer fits.
    const std::vector<LowByteCase> cases = {
        {"touch 257 is 1", 26, 257, 0, {{0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x00, 0x01}}, 1501},
        {"touch 256 is 0", 26, 256, 0, {{0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x00, 0x00}}, 1501},
        {"touch 1.9 is 1", 26, 1.9, 0, {{0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x00, 0x01}}, 1501},
        {"touch 258 is 2", 26, 258, 0, {}, 1501},
        {"touch -1 is 0xFF", 26, -1, 0, {}, 1501},
        {"auto play/pause -255 is 1", 13, -255, 0, {{0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x02, 0x00, 0x01}},
         1503},
        {"passthrough 513 is 1", 37, 513, 0, {{0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x08, 0x00, 0x01}}, 7001},
        {"passthrough 2", 37, 2, 0, {}, 7001},
        {"voice prompts -1 is 0xFF", 33, -1, 0, {{0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x09, 0x00, 0xFF}}, 1511},
        {"voice prompts 259 is 3", 33, 259, 0, {{0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x09, 0x00, 0x03}}, 1511},
        {"sidetone state 257 and level 65546",
         28,
         257,
         65546,
         {{0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x07, 0x00, 0x01},
          {0x80, 0x05, 0x5A, 0x06, 0x00, 0x82, 0x2C, 0x06, 0x00, 0x0A, 0x00}},
         1509},
        {"sidetone level -1 is 0xFFFF",
         28,
         0,
         -1,
         {{0x80, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x07, 0x00, 0x00},
          {0x80, 0x05, 0x5A, 0x06, 0x00, 0x82, 0x2C, 0x06, 0x00, 0xFF, 0xFF}},
         1509},
        {"auto power-off 1092.9 is 1092",
         15,
         1092.9,
         0,
         {{0x80, 0x05, 0x5A, 0x08, 0x00, 0x82, 0x2C, 0x01, 0x00, 0x01, 0x00, 0xF0, 0xFF}},
         1505},
        {"auto power-off -0.5 is 0",
         15,
         -0.5,
         0,
         {{0x80, 0x05, 0x5A, 0x08, 0x00, 0x82, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
         1505},
        {"auto power-off 1093", 15, 1093, 0, {}, 1505},
    };
    for (const LowByteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one device, so the frames of the row before must go first.
        dev->clearRecords();
        const Event r = run(c.apiId, c.param1, c.param2);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.status, c.frames.empty() ? kStatusCancel : 0);
        // For a refused row the empty list also proves that nothing was sent before the check.
        EXPECT_EQ(sentFrames(), c.frames);
    }
}

TEST_F(MmiControlSettingsTest, HandlersLogTheirStepsAndInputs) {
    run(28, 1, -7);
    const auto lines = log->lines();
    // Gives the level of the first line with exactly this text. A missing line gives -1, so it
    // fails the same check as a wrong level.
    auto levelOf = [&](const std::string& text) {
        for (const auto& l : lines)
            if (l.second == text) return l.first;
        return -1;
    };
    const std::string tag = "tag = DazaruMmiControl(0x0100)";
    EXPECT_EQ(levelOf(tag + ", step = execApi"), 2);
    EXPECT_EQ(levelOf(tag + ", step = DoSetSidetoneState-begin"), 2);
    EXPECT_EQ(levelOf(tag + ", input = sidetone_onoff: 1.000000"), 1);
    // Inputs are logged as the doubles received, before any narrowing: -7 appears here, not
    // 0xFFF9.
    EXPECT_EQ(levelOf(tag + ", input = sidetone_level: -7.000000"), 1);
    EXPECT_EQ(levelOf(tag + ", step = DoSetSidetoneState-end"), 2);
    bool started = false;
    for (const Event& e : rec.events()) started |= e.message == "start task SetSidetoneStateTask(0x0100)";
    EXPECT_TRUE(started);

    log->clear();
    // The value 4 is refused, yet its begin and input lines are there, so the handler logs its
    // inputs before it checks them.
    run(37, 4);
    EXPECT_EQ(log->count(tag + ", step = DoSetAdvancedPassthroughStatus-begin"), 1u);
    EXPECT_EQ(log->count(tag + ", input = adv_passthru_onoff: 4.000000"), 1u);
    // Tells a refused value from an id that has no handler.
    EXPECT_EQ(log->count(tag + ", warning = unknown Api"), 0u);
    // A rejected request ends without its end line.
    EXPECT_EQ(log->count(tag + ", step = DoSetAdvancedPassthroughStatus-end"), 0u);
}

TEST_F(MmiControlSettingsTest, IdsWithoutAHandlerEndAsUnservedRecords) {
    // 48 is routed here, but no request method queues it: the only MMI id without a handler.
    const Event r = run(48, 1);
    // With no handler to name a result type, the record ends as -1 and with a failure, not with
    // the cancel status of a refused value.
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, kStatusFail);
    EXPECT_TRUE(log->contains("tag = DazaruMmiControl(0x0100), warning = unknown Api"));
    EXPECT_TRUE(sentFrames().empty());
    // And the device goes on with the next record.
    EXPECT_EQ(run(25).type, 1500);
}

}  // namespace
