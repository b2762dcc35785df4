// What the host hears of a request and of a change on the device: each frame reaches it once,
// from the control that owns it, whatever other controls the device has made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "tests/api/earbud_pair_fixture.h"

namespace {

using ctltest::Event;
using ctltest::Recorder;
using Bytes = std::vector<uint8_t>;

class IndicationDeliveryTest : public pairtest::EarbudPairFixture {
protected:
    IndicationDeliveryTest() : EarbudPairFixture(1.0, "") {}
};

TEST_F(IndicationDeliveryTest, BatteryQueryDeliversItsRecordAndStartNotesOnly) {
    for (const bool withUpdateCallback : {false, true}) {
        SCOPED_TRACE(withUpdateCallback ? "update-result callback registered" : "no update-result callback");
        if (withUpdateCallback) RegisterUpdateResultCallbackEx(kHandle, &ctltest::onUpdateResult);
        rec.clear();
        const Event battery = run([] { GetBatteryInfoEx(kHandle); });
        EXPECT_EQ(battery.type, 1013);
        EXPECT_EQ(battery.status, 0);
        const std::vector<Event> events = rec.events();
        std::vector<std::string> notes;
        for (const Event& e : events) {
            ASSERT_EQ(e.kind, Event::Api) << "update-result call " << e.status << ", " << e.type;
            if (e.type == 1013) continue;
            EXPECT_EQ(e.type, 10001) << e.message;
            EXPECT_EQ(e.status, 9);
            notes.push_back(e.message);
        }
        const std::vector<std::string> expected{"start task GetBatteryInfoTask(0x0000)",
                                                "start command GetBatteryInfoCmd_Agent(0x0000)",
                                                "start command GetBatteryInfoCmd_Partner(0x0000)"};
        EXPECT_EQ(notes, expected);
    }
}

TEST_F(IndicationDeliveryTest, SettingChangeOnTheDeviceReachesTheHostOnce) {
    RegisterUpdateResultCallbackEx(kHandle, &ctltest::onUpdateResult);
    rec.clear();
    // Touch (module 0) switched off on the device: 05 5C, length, id 0x2C82, module, value.
    dev->queueFrame(0x00, sim::frame::vove(0x05, 0x5C, 0x2C82, {0x00, 0x00, 0x00}));
    ASSERT_TRUE(rec.waitForCount(Event::Api, -100, 9, 1));
    const std::vector<Event> events = rec.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value1, 200);
    EXPECT_EQ(events[0].value2, 0);
}

}  // namespace
