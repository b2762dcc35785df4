// The MMI control's device-information, renaming, battery and MMI-state handlers, reached
// through a local device's requests and answered by the simulated earbuds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "tests/api/device_test_support.h"
#include "tests/api/earbud_pair_fixture.h"
#include "tests/sim/device_info_service.h"
#include "tests/support/log_capture.h"

namespace devtest {
namespace {

using Bytes = std::vector<uint8_t>;

using pairtest::kAgentAddress;
using pairtest::kPartnerAddress;
const std::string kTag = "tag = DazaruMmiControl(0x0000)";

class MmiInfoHandlerTest : public pairtest::EarbudPairFixture {
protected:
    explicit MmiInfoHandlerTest(double clockFactor = 1.0) : EarbudPairFixture(clockFactor, "") {}
};

class MmiInfoHandlerTimeoutTest : public MmiInfoHandlerTest {
protected:
    MmiInfoHandlerTimeoutTest() : MmiInfoHandlerTest(50.0) {}
};

TEST_F(MmiInfoHandlerTest, EachInformationIdRunsItsHandlerAndReportsItsTask) {
    struct Case {
        const char* handler;
        std::function<void()> request;
        int resultType;
        bool logsPartnerFlag;
    };
    const std::vector<Case> cases = {
        {"DoGetDeviceInfo", [] { GetDeviceInfoEx(kHandle); }, 1012, true},
        {"DoSetDeviceName", [] { SetDeviceNameEx(kHandle, "Desk"); }, 1002, false},
        {"DoGetBatteryInfo", [] { GetBatteryInfoEx(kHandle); }, 1013, true},
        {"DoGetMmiState", [] { GetMmiStateEx(kHandle); }, 5002, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        LogCapture log(0);
        const Event result = run(c.request);
        EXPECT_EQ(result.type, c.resultType);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(log.contains(kTag + ", step = execApi"));
        EXPECT_TRUE(log.contains(kTag + ", step = " + c.handler + "-begin"));
        EXPECT_TRUE(log.contains(kTag + ", step = " + c.handler + "-end"));
        EXPECT_FALSE(log.contains("unknown Api"));
        EXPECT_EQ(log.contains(kTag + ", variable = gIsPartnerExisting: 1"), c.logsPartnerFlag);
    }
}

TEST_F(MmiInfoHandlerTest, RenamingWritesTheAgentThenTheRelayedPartner) {
    const Event result = run([&] { SetDeviceNameEx(kHandle, "Studio"); });
    EXPECT_EQ(result.type, 1002);
    EXPECT_EQ(result.status, 0);
    const auto frames = dev->commands();
    ASSERT_EQ(frames.size(), 2u);
    const Bytes payload{0x03, 0xF2, 'S', 't', 'u', 'd', 'i', 'o'};
    EXPECT_EQ(frames[0].channel, 0x00);
    EXPECT_EQ(frames[0].cmdId(), 0x0A0D);
    EXPECT_EQ(frames[0].payload(), payload);
    EXPECT_EQ(frames[1].cmdId(), 0x0D01);  // relayed through the agent
    const Bytes relayed = frames[1].payload();
    ASSERT_GE(relayed.size(), 8u);
    EXPECT_EQ(Bytes(relayed.begin() + 8, relayed.end()), payload);

    const auto writes = earbuds->writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_FALSE(writes[0].partner);
    EXPECT_TRUE(writes[1].partner);
    // The next query reads the new name back from both.
    run([&] { GetDeviceInfoEx(kHandle); });
    const std::vector<DeviceInfo> list = deviceInfoListOf(*device);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].device_name, "Studio");
    EXPECT_EQ(list[1].device_name, "Studio");
}

TEST_F(MmiInfoHandlerTest, NamesReachTheDeviceCutTo511BytesOrEmpty) {
    struct Case {
        std::string name;
        Bytes written;
    };
    const std::string longName = [] {
        std::string s;
        for (int i = 0; i < 600; ++i) s += static_cast<char>('a' + i % 26);
        return s;
    }();
    const std::vector<Case> cases = {
        {longName, Bytes(longName.begin(), longName.begin() + 511)},
        {"", Bytes{}},
    };
    device->gIsPartnerExisting = 0;
    device->mDeviceType = 0;  // a headset: one write
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        dev->clearRecords();
        const size_t before = earbuds->writes().size();
        EXPECT_EQ(run([&] { SetDeviceNameEx(kHandle, c.name.c_str()); }).status, 0);
        const auto writes = earbuds->writes();
        ASSERT_EQ(writes.size(), before + 1);
        EXPECT_EQ(writes.back().data, c.written);
        ASSERT_EQ(dev->commands().size(), 1u);
        EXPECT_EQ(dev->commands()[0].payload().size(), 2 + c.written.size());
    }
}

TEST_F(MmiInfoHandlerTest, RenamingEarbudsWithoutPartnerIsRejectedAtOnce) {
    struct Case {
        const char* what;
        int32_t deviceType;
        uint8_t partnerFlag;
        bool rejected;
    };
    const std::vector<Case> cases = {
        {"earbuds without partner", 1, 0, true},
        {"headset without partner", 0, 0, false},
        {"device type not known", -1, 0, false},
        {"earbuds with partner", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dev->clearRecords();
        device->mDeviceType = c.deviceType;
        device->gIsPartnerExisting = c.partnerFlag;
        LogCapture log(0);
        const Event result = run([&] { SetDeviceNameEx(kHandle, "Studio"); });
        EXPECT_EQ(result.type, 1002);
        if (c.rejected) {
            EXPECT_EQ(result.status, 3);
            EXPECT_EQ(result.value1, 0.0);
            EXPECT_EQ(result.value2, 0.0);
            EXPECT_EQ(result.message, "SetDeviceName: Please check partner exists.");
            EXPECT_TRUE(dev->commands().empty());
            bool warned = false;
            for (const auto& line : log.lines())
                warned |= line.first == 0 &&
                          line.second == kTag + ", step = doSetDeviceName, warning = Please check partner exists.";
            EXPECT_TRUE(warned);
        } else {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(dev->commands().size(), c.partnerFlag ? 2u : 1u);
        }
    }
    // The rejection ended its record: the next request runs.
    EXPECT_EQ(run([&] { GetMmiStateEx(kHandle); }).type, 5002);
}

TEST_F(MmiInfoHandlerTest, ARenamingRecordWithoutItsNameBlockIsRejected) {
    for (const Bytes& block : {Bytes{}, Bytes(16, 'x')}) {
        SCOPED_TRACE(block.size());
        const Event result = run([&] { device->addApi(makeRecord(8, 0x0000, "MmiControlKey", block)); });
        EXPECT_EQ(result.type, 1002);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.message, "SetDeviceName: name is missing.");
        EXPECT_TRUE(dev->commands().empty());
    }
}

TEST_F(MmiInfoHandlerTest, BatteryOfBothSidesOrOfTheAgentAlone) {
    const Event both = run([&] { GetBatteryInfoEx(kHandle); });
    EXPECT_EQ(both.type, 1013);
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.value1, 80.0);
    EXPECT_EQ(both.value2, 75.0);
    auto frames = dev->commands();
    ASSERT_EQ(frames.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(frames[i].channel, 0x00);  // both asked of the agent, neither relayed
        EXPECT_EQ(frames[i].cmdId(), 0x0CD6);
        EXPECT_EQ(frames[i].payload(), Bytes{static_cast<uint8_t>(i)});
    }

    // Getters never reject: without a partner only the agent is asked.
    dev->clearRecords();
    device->gIsPartnerExisting = 0;
    const Event alone = run([&] { GetBatteryInfoEx(kHandle); });
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.value1, 80.0);
    EXPECT_EQ(alone.value2, 0.0);
    EXPECT_EQ(dev->commands().size(), 1u);
}

TEST_F(MmiInfoHandlerTest, MmiStateIsTheAnswersByte) {
    for (uint8_t state : {0x07, 0xFF, 0x00}) {
        SCOPED_TRACE(int(state));
        dev->clearRecords();
        earbuds->update([&](sim::EarbudPairSim& s) { s.agent.mmiState = state; });
        const Event result = run([&] { GetMmiStateEx(kHandle); });
        EXPECT_EQ(result.type, 5002);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.value1, static_cast<double>(state));
        EXPECT_EQ(result.value2, 0.0);
        ASSERT_EQ(dev->commands().size(), 1u);  // only the agent, even with a partner
        EXPECT_EQ(dev->commands()[0].bytes, (Bytes{0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C}));
    }
}

TEST_F(MmiInfoHandlerTimeoutTest, ABatteryAnswerAboutTheOtherSideIsDropped) {
    earbuds->update([](sim::EarbudPairSim& s) { s.agent.batteryWrongRoleAnswers = 1; });
    LogCapture log(0);
    const Event result = run([&] { GetBatteryInfoEx(kHandle); });
    EXPECT_EQ(result.type, 1013);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.value1, 80.0);
    EXPECT_EQ(result.value2, 75.0);
    EXPECT_TRUE(log.contains("GetBatteryInfoCmd_Agent(0x0000)check role fail!"));
    // The agent's question went out again after its time-out (more than once when a loaded
    // machine delays the answer past a time-out), then the partner's.
    const auto frames = dev->commands();
    ASSERT_GE(frames.size(), 3u);
    for (size_t i = 0; i + 1 < frames.size(); ++i) EXPECT_EQ(frames[i].payload(), Bytes{0x00}) << i;
    EXPECT_EQ(frames.back().payload(), Bytes{0x01});
}

TEST_F(MmiInfoHandlerTimeoutTest, AnMmiAnswerWithoutItsStateByteIsDroppedUntilTheTimeout) {
    earbuds->update([](sim::EarbudPairSim& s) { s.agent.shortMmiAnswer = true; });
    const Event result = run([&] { GetMmiStateEx(kHandle); });
    EXPECT_EQ(result.type, -1);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.message.rfind("GET_MMI_STATE->GetMmiStateCmd(0x0000):", 0), 0u) << result.message;
    EXPECT_EQ(dev->commands().size(), 4u);  // the first send and three retries
}

}  // namespace
}  // namespace devtest
