// The device-information, renaming, battery and MMI-state tasks run by a control against the
// simulated earbuds, through the real host, HID transport and link.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/base_device.h"
#include "mmi/battery_task.h"
#include "mmi/device_info.h"
#include "mmi/device_info_task.h"
#include "mmi/device_name_task.h"
#include "mmi/mmi_state_task.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/device_info_service.h"

using namespace ctltest;

namespace {

const Bytes kAgentAddress{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
const Bytes kPartnerAddress{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};

class DevInfoSimTest : public ControlSimFixture {
protected:
    explicit DevInfoSimTest(double clockFactor = 1.0) : ControlSimFixture(clockFactor) {}

    void SetUp() override {
        ControlSimFixture::SetUp();
        device = std::make_shared<DazaruBaseDevice>(kHandle, nullptr);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(nullptr, device), kHandle);
        DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x01);
        device->mConnectedDeviceType = 0;
        device->mDeviceType = 1;
        device->gIsPartnerExisting = 1;
        earbuds = std::make_unique<sim::EarbudPairSim>(dev);
        earbuds->update([](sim::EarbudPairSim& s) {
            s.agent = sim::earbudNode("Vove Buds", "Studio One  ", "KR7731-HW2", "BUILD-0420", kAgentAddress,
                                      "2.1.0", 80);
            s.partner = sim::earbudNode("Vove Buds", "", "KR7731-HW2", "BUILD-0419", kPartnerAddress, "2.0.9", 75);
            s.agent.mmiState = 0;
        });
        sim::addDeviceInformation(*earbuds);
        earbuds->mapChannel(0x80, &earbuds->agent);  // relays go out on the role channel
    }
    void TearDown() override {
        ControlSimFixture::TearDown();
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
    }

    // Runs the task as its handler would and returns the record it ended with (not the
    // start notifications, status 9).
    Event run(std::shared_ptr<DazaruBaseTask> task) {
        task->mIsReportResult = true;
        auto ends = [](const std::vector<Event>& ev) {
            size_t n = 0;
            for (const Event& e : ev) n += e.kind == Event::Api && e.status != 9;
            return n;
        };
        const size_t before = ends(rec.events());
        runInRecord(++recordId_, task);
        EXPECT_TRUE(rec.waitFor([&](const std::vector<Event>& ev) { return ends(ev) > before; }));
        Event last;
        for (const Event& e : rec.events())
            if (e.kind == Event::Api && e.status != 9) last = e;
        EXPECT_TRUE(eventually([&] { return idle(); }));
        return last;
    }

    // The device's records as the result-fetching exports copy them into zeroed host records.
    std::pair<DeviceInfoRecord, DeviceInfoRecord> hostRecords() {
        DeviceInfoRecord agent, partner;
        std::memset(&agent, 0, sizeof agent);
        std::memset(&partner, 0, sizeof partner);
        copyDeviceInfoRecords(*device, &agent, &partner);
        return {agent, partner};
    }

    // (channel, command id, first payload byte or inner command id) of every frame sent.
    std::vector<std::pair<uint8_t, uint16_t>> sent() {
        std::vector<std::pair<uint8_t, uint16_t>> out;
        for (const sim::SimFrame& f : dev->commands()) {
            uint16_t id = f.cmdId();
            // A relay's inner frame starts after the two destination bytes.
            if (id == 0x0D01 && f.bytes.size() >= 14) id = static_cast<uint16_t>(f.bytes[12] | f.bytes[13] << 8);
            out.emplace_back(f.channel, id);
        }
        return out;
    }

    std::shared_ptr<DazaruBaseDevice> device;
    std::unique_ptr<sim::EarbudPairSim> earbuds;
    ApiRecordId recordId_ = 100;
};

TEST_F(DevInfoSimTest, EarbudPairInformationForBothAgentChannels) {
    for (uint8_t channel : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "agent channel " << int(channel));
        dev->clearRecords();
        device->mAgentChannelFlag = channel;
        const Event result = run(std::make_shared<GetDeviceInfoTask>(kHandle));
        EXPECT_EQ(result.type, 1012);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.message, "");

        // Five reads of the agent on its own channel, then the partner's relayed on the role
        // channel, its version asked of the agent.
        const std::vector<std::pair<uint8_t, uint16_t>> expected{
            {0x00, 0x0A0C}, {0x00, 0x0A0C}, {0x00, 0x1C07}, {0x00, 0x0A0C}, {0x00, 0x0A0C},
            {0x80, 0x0A0C}, {0x80, 0x0A0C}, {0x00, 0x1C07}, {0x80, 0x0A0C}, {0x80, 0x0A0C}};
        EXPECT_EQ(sent(), expected);
        const auto reads = earbuds->reads();
        const std::vector<std::pair<bool, uint16_t>> keys{{false, 0xF202}, {false, 0xF203}, {false, 0xF500},
                                                          {false, 0xF2B0}, {true, 0xF202},  {true, 0xF203},
                                                          {true, 0xF500},  {true, 0xF2B0}};
        ASSERT_GE(reads.size(), keys.size());
        const std::vector<std::pair<bool, uint16_t>> lastReads(reads.end() - 8, reads.end());
        EXPECT_EQ(lastReads, keys);

        const auto [agent, partner] = hostRecords();
        EXPECT_STREQ(agent.device_name, "Studio One");
        EXPECT_STREQ(agent.bd_address, "66:55:44:33:22:11");
        EXPECT_STREQ(agent.fw_version, "2.1.0");
        EXPECT_STREQ(agent.fw_info_1, "KR7731-HW2");
        EXPECT_STREQ(agent.fw_info_2, "BUILD-0420");
        EXPECT_STREQ(agent.fw_info_3, "BUILD-0420");
        EXPECT_STREQ(agent.role_name, "TWS_MASTER");
        EXPECT_EQ(agent.is_agent, 1u);
        EXPECT_EQ(agent.kind, 16u);
        EXPECT_EQ(agent.channel, channel ? 2 : 1);
        EXPECT_STREQ(partner.device_name, "Vove Buds");  // no user name: the default
        EXPECT_STREQ(partner.bd_address, "F6:E5:D4:C3:B2:A1");
        EXPECT_STREQ(partner.fw_version, "2.0.9");
        EXPECT_STREQ(partner.fw_info_2, "BUILD-0419");
        EXPECT_STREQ(partner.role_name, "TWS_SLAVE");
        EXPECT_EQ(partner.is_agent, 0u);
        EXPECT_EQ(partner.channel, channel ? 1 : 2);
    }
}

TEST_F(DevInfoSimTest, HeadsetAsksFiveAndFillsOneRecord) {
    device->mDeviceType = 0;
    device->gIsPartnerExisting = 0;
    device->mChipCode = 101;
    earbuds->update([](sim::EarbudPairSim& s) { s.partnerPresent = false; });
    run(std::make_shared<GetDeviceInfoTask>(kHandle));
    EXPECT_EQ(sent().size(), 5u);
    const std::vector<std::pair<bool, uint16_t>> keys{
        {false, 0xF202}, {false, 0xF203}, {false, 0x1003}, {false, 0x183D}};
    EXPECT_EQ(earbuds->reads(), keys);

    DeviceInfoRecord agent, partner;
    std::memset(&agent, 0, sizeof agent);
    std::memset(&partner, 0xAB, sizeof partner);
    const DeviceInfoRecord untouched = partner;
    copyDeviceInfoRecords(*device, &agent, &partner);
    EXPECT_STREQ(agent.role_name, "MASTER");
    EXPECT_EQ(agent.channel, 0);
    EXPECT_STREQ(agent.bd_address, "66:55:44:33:22:11");
    EXPECT_EQ(std::memcmp(&partner, &untouched, sizeof partner), 0);
}

// Items stored empty are answered with the 11 header bytes: the query completes and their
// fields stay empty.
TEST_F(DevInfoSimTest, EmptyItemsLeaveTheirFieldsEmpty) {
    earbuds->update([](sim::EarbudPairSim& s) {
        s.agent.nv[0xF500] = {};
        s.agent.nv[0xF2B0] = {};
        s.partner.nv[0xF202] = {};
        s.partner.nv[0xF2B0] = {};
    });
    const Event result = run(std::make_shared<GetDeviceInfoTask>(kHandle));
    EXPECT_EQ(result.type, 1012);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(sent().size(), 10u);

    const auto [agent, partner] = hostRecords();
    EXPECT_STREQ(agent.fw_info_1, "");
    EXPECT_STREQ(agent.fw_info_2, "");
    EXPECT_STREQ(agent.bd_address, "");
    EXPECT_STREQ(agent.device_name, "Studio One");
    EXPECT_STREQ(agent.fw_version, "2.1.0");
    EXPECT_STREQ(partner.device_name, "");  // neither name stored
    EXPECT_STREQ(partner.bd_address, "");
    EXPECT_STREQ(partner.fw_info_1, "KR7731-HW2");
    EXPECT_STREQ(partner.role_name, "TWS_SLAVE");
}

TEST_F(DevInfoSimTest, RenamingWritesAgentThenPartnerAndReadsBack) {
    const Event renamed = run(std::make_shared<SetDeviceNameTask>(kHandle, "Studio"));
    EXPECT_EQ(renamed.type, 1002);
    EXPECT_EQ(renamed.status, 0);
    const auto writes = earbuds->writes();
    ASSERT_EQ(writes.size(), 2u);
    const Bytes studio{'S', 't', 'u', 'd', 'i', 'o'};
    EXPECT_FALSE(writes[0].partner);
    EXPECT_TRUE(writes[1].partner);
    for (const auto& w : writes) {
        EXPECT_EQ(w.key, 0xF203);
        EXPECT_EQ(w.data, studio);
    }
    // On the wire: 03 F2 and the six bytes; the partner's inside the relay on the role channel.
    const auto frames = dev->commands();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].channel, 0x00);
    EXPECT_EQ(frames[0].payload(), (Bytes{0x03, 0xF2, 'S', 't', 'u', 'd', 'i', 'o'}));
    EXPECT_EQ(frames[1].channel, 0x80);
    EXPECT_EQ(frames[1].cmdId(), 0x0D01);

    run(std::make_shared<GetDeviceInfoTask>(kHandle));
    const std::vector<DeviceInfo> list = deviceInfoListOf(*device);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].device_name, "Studio");
    EXPECT_EQ(list[1].device_name, "Studio");
}

TEST_F(DevInfoSimTest, BatteryAndMmiState) {
    const Event battery = run(std::make_shared<GetBatteryInfoTask>(kHandle));
    EXPECT_EQ(battery.type, 1013);
    EXPECT_EQ(battery.status, 0);
    EXPECT_EQ(battery.value1, 80.0);
    EXPECT_EQ(battery.value2, 75.0);
    const std::vector<std::pair<uint8_t, uint16_t>> both{{0x00, 0x0CD6}, {0x00, 0x0CD6}};
    EXPECT_EQ(sent(), both);
    EXPECT_EQ(dev->commands()[1].payload(), Bytes{0x01});

    earbuds->update([](sim::EarbudPairSim& s) { s.agent.mmiState = 0xFF; });
    dev->clearRecords();
    const Event state = run(std::make_shared<GetMmiStateTask>(kHandle));
    EXPECT_EQ(state.type, 5002);
    EXPECT_EQ(state.status, 0);
    EXPECT_EQ(state.value1, 255.0);
    EXPECT_EQ(state.value2, 0.0);
    EXPECT_EQ(sent().size(), 1u);
}

// Library time runs fast so that the response time-outs pass quickly.
class DevInfoSimTimeoutTest : public DevInfoSimTest {
protected:
    DevInfoSimTimeoutTest() : DevInfoSimTest(50.0) {}
};

TEST_F(DevInfoSimTimeoutTest, ShortMmiAnswerIsDroppedUntilTheTimeout) {
    earbuds->update([](sim::EarbudPairSim& s) { s.agent.shortMmiAnswer = true; });
    const Event result = run(std::make_shared<GetMmiStateTask>(kHandle));
    EXPECT_EQ(result.type, -1);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.message.rfind("GET_MMI_STATE->GetMmiStateCmd(0x0000):", 0), 0u) << result.message;
    EXPECT_EQ(dev->commands().size(), 4u);  // the first send and three retries
}

TEST_F(DevInfoSimTimeoutTest, FailedQueryKeepsThePreviousRecords) {
    DeviceInfo previous;
    previous.setDeviceName("Before");
    storeDeviceInfoList(*device, {previous, previous});
    // The partner is gone while the flag still says it exists: its relayed reads time out.
    earbuds->update([](sim::EarbudPairSim& s) { s.partnerPresent = false; });
    const Event result = run(std::make_shared<GetDeviceInfoTask>(kHandle));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.message.rfind("GET_DEVICE_INFO->GetClassicDefaultDeviceNameCmd_Partner(0x0000):", 0), 0u)
        << result.message;
    const std::vector<DeviceInfo> list = deviceInfoListOf(*device);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].device_name, "Before");
}

}  // namespace
