// Requests through a simulated dongle end with exactly their records: a remote device's after the
// dongle was opened again, and the three-in-one list with nothing behind the dongle.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/sdk_manager.h"
#include "tests/lea/dongle_fixture.h"

namespace dongletest {
namespace {

const Bytes kAddress = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};

class DongleRequestsTest : public DongleFixture {
protected:
    void TearDown() override {
        DazaruSdkManager::getInstance().oldApiVid = 0;
        DazaruSdkManager::getInstance().oldApiPid = 0;
        DongleFixture::TearDown();
    }

    std::vector<int> types() const {
        std::vector<int> out;
        for (const Event& e : results()) out.push_back(e.type);
        return out;
    }
    // The stream mode's answer, which comes behind everything the requests before it sent.
    bool waitForStreamModeAnswer() {
        return rec.waitFor([](const std::vector<Event>& ev) {
            return std::any_of(ev.begin(), ev.end(), [](const Event& e) { return e.type == 14000 && e.status == 0; });
        });
    }
};

TEST_F(DongleRequestsTest, RemoteRequestsAfterTheOlderStartUpOpenedTheDongleAgainEachEnd) {
    sim::notifyConnection(*dev, 1, {kAddress, 0x05, 0x10, 0});
    ASSERT_TRUE(waitResults(1));
    ASSERT_TRUE(DazaruSdkManager::getInstance().getDevice(0x0005));
    ASSERT_EQ(initializeDazaruSDK(kVid, kPid), 1);

    rec.clear();
    // Refused at once by the remote device's LE Audio control; each ends its record.
    SetLeaDongleStreamModeEx(0x0005, 3);
    SetLeaDongleStreamModeEx(0x0005, 3);
    GetLeaDongleStreamModeEx(0x0005);
    ASSERT_TRUE(waitForStreamModeAnswer());
    EXPECT_EQ(types(), (std::vector<int>{14001, 14001, 14000}));
}

TEST_F(DongleRequestsTest, TheThreeInOneListWithNothingBehindTheDongleEndsWithOneRecord) {
    QueryRemoteDeviceList3IN1(dongleHandle);
    GetLeaDongleStreamModeEx(dongleHandle);
    ASSERT_TRUE(waitForStreamModeAnswer());
    const std::vector<Event> r = results();
    ASSERT_EQ(types(), (std::vector<int>{15001, 14000}));
    EXPECT_EQ(r[0].status, 0);
    EXPECT_EQ(r[0].value1, 0);
    EXPECT_EQ(r[0].message, "LEA get connected devices list.");
}

}  // namespace
}  // namespace dongletest
