// The link-type tasks on the dongle's LE Audio control against the simulated dongle.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/local_device.h"
#include "api/remote_device.h"
#include "lea/lea_link_type.h"
#include "tests/lea/dongle_fixture.h"

namespace dongletest {
namespace {

const Bytes kGetFrame{0x00, 0x05, 0x5A, 0x02, 0x00, 0xB3, 0x2C};

Bytes setFrame(uint8_t linkType) { return {0x00, 0x05, 0x5A, 0x03, 0x00, 0xB2, 0x2C, linkType}; }

// What the callback saw, written on the receive thread.
struct Calls {
    std::mutex mutex;
    std::vector<uint8_t> values;
    LEAGetLinkTypeTask::LinkTypeCallback callback() {
        return [this](uint8_t v) {
            std::lock_guard<std::mutex> lock(mutex);
            values.push_back(v);
        };
    }
    std::vector<uint8_t> seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }
};

void expectRecord(const Event& e, int type, int status, const std::string& message = "") {
    EXPECT_EQ(e.type, type);
    EXPECT_EQ(e.status, status);
    EXPECT_EQ(e.value1, 0);
    EXPECT_EQ(e.value2, 0);
    EXPECT_EQ(e.message, message);
}

class LeaLinkTypeTest : public DongleFixture {};

TEST_F(LeaLinkTypeTest, TheAnswerSetsTheDongleLinkTypeAndTheFotaStartLinkByte) {
    struct Row {
        uint8_t answer;
        int32_t dongleLinkType;
        uint32_t fotaStartLink;
    };
    const Row rows[] = {{0, 1, 1}, {1, 1, 2}, {2, 2, 1}, {3, 3, 2}, {7, 1, 1}};
    std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(dongleHandle);
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.answer));
        device->mDongleLinkMode = 1;
        fota->mFotaMode = 1;
        dongle->setReportedLinkType(row.answer);
        rec.clear();
        log->clear();
        dev->clearRecords();
        Calls calls;
        auto task = std::make_shared<LEAGetLinkTypeTask>(dongleHandle);
        EXPECT_EQ(task->mName, "LEAGetLinkTypeTask(0x0000)");
        task->mLinkTypeCallback = calls.callback();
        queue(task);
        ASSERT_TRUE(waitResults(1));
        EXPECT_EQ(sentFrames(), std::vector<Bytes>{kGetFrame});
        ASSERT_EQ(results().size(), 1u);
        expectRecord(results()[0], 15008, 0);
        EXPECT_EQ(device->mDongleLinkMode.load(), row.dongleLinkType);
        EXPECT_EQ(fota->mFotaMode.load(), row.fotaStartLink);
        EXPECT_EQ(calls.seen(), std::vector<uint8_t>{static_cast<uint8_t>(row.dongleLinkType)});
        const std::string line =
            "tag = LEAGetLinkTypeTask(0x0000), variable = LinkType: " + std::to_string(row.dongleLinkType);
        size_t found = 0;
        for (const auto& l : log->lines())
            if (l.second == line) found += l.first == 2 ? 1 : 100;
        EXPECT_EQ(found, 1u) << line;
    }
}

TEST_F(LeaLinkTypeTest, AnOpenSetLinkTypeIsResolvedWhenTheTaskStarts) {
    dongle->setReportedLinkType(3);
    queue(std::make_shared<LEAGetLinkTypeTask>(dongleHandle));
    auto open = queue(std::make_shared<LEASetLinkTypeTask>(dongleHandle));
    EXPECT_EQ(open->mName, "LEASetLinkTypeTask(0x0000)");
    EXPECT_EQ(open->mLinkType, 0xFF);
    auto given = std::make_shared<LEASetLinkTypeTask>(dongleHandle);
    given->mLinkType = 5;
    queue(given);
    ASSERT_TRUE(waitResults(3));
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{kGetFrame, setFrame(3), setFrame(5)}));
    EXPECT_EQ(dongle->selections(), (std::vector<uint8_t>{3, 5}));
    const std::vector<Event> r = results();
    ASSERT_EQ(r.size(), 3u);
    expectRecord(r[0], 15008, 0);
    expectRecord(r[1], -1, 0);
    expectRecord(r[2], -1, 0);
}

TEST_F(LeaLinkTypeTest, TasksOfARemoteDeviceAskTheDongleAndUpdateThatDevice) {
    auto local = std::dynamic_pointer_cast<DazaruLocalDevice>(device);
    ASSERT_TRUE(local);
    LEAStatusResult report;
    report.address = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    report.remote_handle_id = 5;
    report.state = 1;
    local->UpdateRemoteDeviceStatus(report);
    std::shared_ptr<DazaruRemoteDevice> remote = local->getRemoteDevice(0x0005);
    ASSERT_TRUE(remote);
    std::shared_ptr<DazaruLEAControl> remoteControl = remote->getLEAControl();
    dongle->setReportedLinkType(2);

    auto get = std::make_shared<LEAGetLinkTypeTask>(0x0005);
    get->mIsReportResult = true;
    remoteControl->addTask(get);
    auto set = std::make_shared<LEASetLinkTypeTask>(0x0005);
    set->mIsReportResult = true;
    remoteControl->addTask(set);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(sentFrames(), (std::vector<Bytes>{kGetFrame, setFrame(2)}));
    expectRecord(results()[0], 15008, 0);
    EXPECT_EQ(remote->mDongleLinkMode.load(), 2);
    EXPECT_EQ(device->mDongleLinkMode.load(), 1);
    EXPECT_EQ(FotaDataMap::getInstance().getFotaData(0x0005)->mFotaMode.load(), 1u);
}

class LeaLinkTypeTimeoutTest : public DongleFixture {
protected:
    LeaLinkTypeTimeoutTest() : DongleFixture(50.0) {}
};

TEST_F(LeaLinkTypeTimeoutTest, AnAnswerWithoutTheLinkTypeIsResentUntilTheTaskTimesOut) {
    dongle->setReportedLinkType(3);
    dongle->cutAnswer(0x2CB3, 7);
    std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(dongleHandle);
    Calls calls;
    auto task = std::make_shared<LEAGetLinkTypeTask>(dongleHandle);
    task->mLinkTypeCallback = calls.callback();
    const int64_t start = platform::monotonicTicks();
    queue(task);
    ASSERT_TRUE(waitResults(1));
    ASSERT_TRUE(waitIdle());
    // The first send and three resends, each after a 2000 ms wait.
    EXPECT_EQ(sentFrames(), std::vector<Bytes>(4, kGetFrame));
    const std::vector<Event> r = results();
    ASSERT_EQ(r.size(), 1u);
    expectRecord(r[0], -1, kStatusTimeout, "LEA_GET_LINK_TYPE->VoveLEAGetLinkType(0x0000):ERROR_STATUS timeout");
    EXPECT_GE(r[0].ticks - start, int64_t{4} * 2000 * 10000);
    EXPECT_EQ(device->mDongleLinkMode.load(), 1);
    EXPECT_EQ(fota->mFotaMode.load(), 1u);
    EXPECT_TRUE(calls.seen().empty());
}

}  // namespace
}  // namespace dongletest
