// A time-out record drops the device's waiting API records, unless the control is switched
// off from that (a control that serves no API record).
#include <gtest/gtest.h>

#include "engine/codes.h"
#include "engine/common_control.h"
#include "tests/engine/control_test_support.h"

namespace ctltest {
namespace {

class TimeoutClearSwitchTest : public ControlSimFixture {};

TEST_F(TimeoutClearSwitchTest, OnlyATimeOutOfASwitchedOnControlClears) {
    struct Case {
        const char* name;
        bool clears;
        int32_t status;
        size_t clearEvents;
    };
    const Case cases[] = {
        {"time-out, switched on", true, EngineStatus::Timeout, 1},
        {"time-out, switched off", false, EngineStatus::Timeout, 0},
        {"failure, switched on", true, EngineStatus::Fail, 0},
    };
    EXPECT_TRUE(control->mTimeoutClearsApiRecords.load());  // the default
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        control->mTimeoutClearsApiRecords = c.clears;
        BaseMessage record;
        record.status = c.status;
        control->updateResult(record, kNoApiRecord);
        EXPECT_EQ(Recorder::count(rec.events(), Event::Clear), c.clearEvents);
        // The record reaches the host either way.
        EXPECT_EQ(Recorder::count(rec.events(), Event::Api, -1, c.status), 1u);
    }
}

}  // namespace
}  // namespace ctltest
