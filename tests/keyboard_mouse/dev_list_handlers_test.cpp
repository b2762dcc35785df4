// The dongle's remote-device lists asked through the keyboard/mouse control (APIs 145, 146), by
// queuing their records and through their exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "tests/keyboard_mouse/kbm_fixture.h"
#include "tests/sim/dongle_service.h"

namespace {

using namespace kbmtest;

Bytes address(uint8_t first) { return {first, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}; }

// The parameter: through the exports (else the records are queued directly).
class DevListHandlersTest : public KbmFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        KbmFixture::SetUp();
        dongle = sim::addDongle(*pair);
        // Left wider by an earlier request; the list handlers narrow it to one packet.
        control->SLINDING_WINDOW_COUNT = 4;
    }
    void TearDown() override {
        dongle.reset();
        KbmFixture::TearDown();
    }
    bool waitIdle() {
        return ctltest::eventually([&] { return idle(); });
    }
    size_t sentCount(uint16_t cmdId) const {
        size_t n = 0;
        for (const Bytes& f : sentFrames())
            if (f.size() >= 7 && f[5] == (cmdId & 0xFF) && f[6] == (cmdId >> 8)) ++n;
        return n;
    }
    void askThreeInOne() {
        if (GetParam())
            QueryRemoteDeviceList3IN1(kHandle);
        else
            queue(ApiId::RU9275_GET_DEV_LIST_LINK_TYPE_3IN1);
    }
    void askLinkType(uint8_t linkType) {
        if (GetParam())
            QueryRemoteDeviceListLinkType(kHandle, linkType);
        else
            queue(ApiId::RU9275_GET_DEV_LIST_LINK_TYPE, linkType);
    }
    std::shared_ptr<sim::DongleStore> dongle;
};

INSTANTIATE_TEST_SUITE_P(Requests, DevListHandlersTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Export" : "Record"; });

TEST_P(DevListHandlersTest, ThreeInOneListAnswersTheRequestAndTheNamesFollowUnreported) {
    dongle->setList(sim::DongleList::Connected, 6, {{address(0xA1), 0x01, 0x01, 0x20}});
    dongle->setList(sim::DongleList::Paired, 6, {{address(0xA1), 0x01, 0x01, 0x20}});
    dongle->setName(address(0xA1), {'M', 'o', 'u', 's', 'e'});

    askThreeInOne();
    ASSERT_TRUE(waitResults(1));
    ASSERT_TRUE(waitIdle());

    const std::vector<Event> r = results();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 15001);
    EXPECT_EQ(r[0].status, 0);
    EXPECT_EQ(r[0].message, "LEA get connected devices list.");
    EXPECT_EQ(control->SLINDING_WINDOW_COUNT.load(), 1u);
    // The name task ran: its name query reached the dongle.
    EXPECT_EQ(sentCount(0x2C98), 1u);
    EXPECT_EQ(dongle->selections(), (std::vector<uint8_t>{6, 5, 4, 6}));
    EXPECT_FALSE(log->contains("DoGetDevListLinkType3In1"));
}

TEST_P(DevListHandlersTest, LinkTypeListReportsItsThreeTasksInOrder) {
    dongle->setList(sim::DongleList::Connected, 2, {{address(0xB1), 0x02, 0x01, 0x20}});
    dongle->setList(sim::DongleList::Paired, 2, {{address(0xB1), 0x02, 0x01, 0x20}});
    dongle->setName(address(0xB1), {'K', 'B'});

    askLinkType(2);
    ASSERT_TRUE(waitResults(3));
    ASSERT_TRUE(waitIdle());

    const std::vector<Event> r = results();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].type, -1);
    EXPECT_EQ(r[1].type, 15001);
    EXPECT_EQ(r[1].message, "LEA get connected devices list.");
    EXPECT_EQ(r[2].type, -1);
    for (const Event& e : r) EXPECT_EQ(e.status, 0);
    EXPECT_EQ(control->SLINDING_WINDOW_COUNT.load(), 1u);
    EXPECT_EQ(dongle->selections().front(), 2);
    EXPECT_EQ(sentCount(0x2C98), 1u);
    EXPECT_FALSE(log->contains("DoGetDevListLinkType"));
}

}  // namespace
