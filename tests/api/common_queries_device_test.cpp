// The common queries run as the host application sees them: an API record queued on an opened
// device, served by its common control, answered by the simulated earbud pair.
#include <gtest/gtest.h>

#include "engine/fota_data.h"
#include "tests/api/device_test_support.h"
#include "tests/engine/product_category_rows.h"
#include "tests/sim/common_queries_service.h"

namespace devtest {
namespace {

class CommonQueriesDeviceTest : public DeviceSimFixture {
protected:
    void SetUp() override {
        DeviceSimFixture::SetUp();
        pair = std::make_unique<sim::EarbudPairSim>(dev);
        sim::addCommonQueries(*pair);
    }

    // Queues one API record of the common control and waits until it has ended.
    std::vector<Event> runRecord(int apiId) {
        rec.clear();
        dev->clearRecords();
        device->addApi(makeRecord(apiId, 0x0000, "CommonControlKey"));
        EXPECT_TRUE(eventually([&] {
            const auto c = device->getCommonControl();
            return !c->getCurrentTask() && c->queuedTaskCount() == 0 && countApi(9001) + countApi(9002) +
                                                                              countApi(9003) + countApi(1009) +
                                                                              countApi(5002) > 0;
        }));
        return apiEvents(rec);
    }

    size_t countApi(int type) const { return Recorder::count(rec.events(), Event::Api, type); }

    std::vector<uint16_t> nvKeysRead() {
        std::vector<uint16_t> keys;
        for (const auto& f : dev->commands())
            if (f.cmdId() == 0x0A0C && f.payload().size() >= 2)
                keys.push_back(static_cast<uint16_t>(f.payload()[0] | f.payload()[1] << 8));
        return keys;
    }

    void freshHeadset() {
        device->mConnectedDeviceType = 0;
        device->mChipCode = -1;
        device->mProductCategory = 26;
        device->mDongleLinkMode = 1;
        FotaDataMap::getInstance().getFotaData(0x0000)->mFotaMode = 1;
    }

    void setCategoryText(const std::string& text, uint8_t kvfs) {
        pair->update([&](sim::EarbudPairSim& p) {
            p.agent.nv[0x1002] = sim::Bytes(text.begin(), text.end());
            p.agent.nv[0x1001] = {kvfs, 0x00};
        });
    }

    std::unique_ptr<sim::EarbudPairSim> pair;
};

TEST_F(CommonQueriesDeviceTest, ProductCategoryOfEveryTableRowGivesExactlyOneRecord) {
    for (const auto& row : pctest::kRows) {
        for (const std::string& text : {std::string(row.text), pctest::lower(row.text)}) {
            SCOPED_TRACE(text);
            freshHeadset();
            setCategoryText(text, 1);
            const auto events = runRecord(0);
            ASSERT_EQ(countApi(9001), 1u);
            for (const auto& e : events)
                if (e.type == 9001) {
                    EXPECT_EQ(e.status, 0);
                    EXPECT_EQ(e.value1, row.outcome.category);
                }
            EXPECT_EQ(device->mChipCode.load(), row.outcome.chip);
            EXPECT_EQ(device->mProductCategory.load(), row.outcome.category);
            // The KVFS step runs only after a hand-over; the unknown text reads nothing more.
            const std::vector<uint16_t> expectedKeys =
                row.outcome.reports ? std::vector<uint16_t>{0x1002} : std::vector<uint16_t>{0x1002, 0x1001};
            EXPECT_EQ(nvKeysRead(), expectedKeys);
        }
    }
}

TEST_F(CommonQueriesDeviceTest, KvfsVersionTwoOrMoreRaisesTheOlderChipCodes) {
    const struct {
        const char* text;
        int32_t raised;
    } cases[] = {{"KR7731", 101}, {"KR7734", 101}, {"KR7731_DUAL_CHIP", 102}, {"KR7734_DUAL_CHIP", 103},
                 {"KR7756_DUAL_CHIP_BT", 112}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        freshHeadset();
        setCategoryText(c.text, 2);
        runRecord(0);
        EXPECT_EQ(countApi(9001), 1u);
        EXPECT_EQ(device->mChipCode.load(), c.raised);
    }
}

TEST_F(CommonQueriesDeviceTest, DeviceTypeKeyFollowsTheChipCode) {
    pair->update([](sim::EarbudPairSim& p) {
        p.agent.nv[0xF2B0] = {1};
        p.agent.nv[0x183D] = {0};
    });
    device->mConnectedDeviceType = 0;
    for (const auto& c : {std::make_pair(1, uint16_t{0xF2B0}), std::make_pair(111, uint16_t{0x183D})}) {
        SCOPED_TRACE(c.first);
        device->mChipCode = c.first;
        runRecord(1);
        EXPECT_EQ(countApi(9002), 1u);
        EXPECT_EQ(nvKeysRead(), std::vector<uint16_t>{c.second});
    }
}

TEST_F(CommonQueriesDeviceTest, RecordsAfterAQueryStillRun) {
    freshHeadset();
    setCategoryText("KR7756_HEADSET", 1);
    device->addApi(makeRecord(0, 0x0000, "CommonControlKey"));
    device->addApi(makeRecord(3, 0x0000, "CommonControlKey"));
    ASSERT_TRUE(eventually([&] { return countApi(9001) == 1 && countApi(9003) == 1; }));
}

}  // namespace
}  // namespace devtest
