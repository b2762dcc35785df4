#include <gtest/gtest.h>

#include <memory>

#include "mmi/battery_task.h"
#include "mmi/mmi_state_task.h"
#include "tests/mmi/mmi_test_support.h"
#include "tests/support/log_capture.h"

using namespace mmitest;

namespace {

Bytes batteryAnswer(uint8_t role, uint8_t level) { return vove(0x5D, 0x0CD6, {0x00, role, level}); }

class BatteryMmiStateTest : public ::testing::Test {
protected:
    TwoDevices devices_;
};

TEST_F(BatteryMmiStateTest, BatteryOfBothEarbudsThroughTheAgent) {
    devices_.device->mConnectedDeviceType = 0;
    devices_.device->gIsPartnerExisting = 1;
    GetBatteryInfoTask task(kHandle);
    EXPECT_EQ(task.mName, "GetBatteryInfoTask(0x0100)");
    EXPECT_EQ(task.mTaskType, 29);
    EXPECT_EQ(task.mPriority, 0);
    task.genTaskCmdList();
    ASSERT_EQ(task.mTaskCmdList.size(), 2u);
    EXPECT_EQ(task.mTaskCmdList[0]->mName, "GetBatteryInfoCmd_Agent(0x0100)");
    EXPECT_EQ(task.mTaskCmdList[1]->mName, "GetBatteryInfoCmd_Partner(0x0100)");
    EXPECT_EQ(task.mTaskCmdList[0]->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0xD6, 0x0C, 0x00}));
    EXPECT_EQ(task.mTaskCmdList[1]->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0xD6, 0x0C, 0x01}));
    ASSERT_TRUE(answerAll(task, {Bytes{0x00, 0x05, 0x5D, 0x05, 0x00, 0xD6, 0x0C, 0x00, 0x00, 0x50},
                                 Bytes{0x00, 0x05, 0x5D, 0x05, 0x00, 0xD6, 0x0C, 0x00, 0x01, 0x4B}}));
    const auto result = task.getResult();
    EXPECT_EQ(result->type, 1013);
    EXPECT_EQ(result->status, 0);
    EXPECT_EQ(result->value1, 80.0);
    EXPECT_EQ(result->value2, 75.0);

    // Connected-device type 2: both copies on route 1, neither wrapped.
    devices_.device->mConnectedDeviceType = 2;
    task.genTaskCmdList();
    ASSERT_EQ(task.mTaskCmdList.size(), 2u);
    EXPECT_EQ(task.mTaskCmdList[0]->mRawPacket, (Bytes{0x80, 0x05, 0x5A, 0x03, 0x00, 0xD6, 0x0C, 0x00}));
    EXPECT_EQ(task.mTaskCmdList[1]->mRawPacket, (Bytes{0x80, 0x05, 0x5A, 0x03, 0x00, 0xD6, 0x0C, 0x01}));
}

TEST_F(BatteryMmiStateTest, BatteryWithoutPartnerAndRefusedAnswers) {
    LogCapture log(kHandle >> 8);
    devices_.device->mConnectedDeviceType = 0;
    GetBatteryInfoTask task(kHandle);
    task.genTaskCmdList();
    ASSERT_EQ(task.mTaskCmdList.size(), 1u);
    auto& agent = *task.mTaskCmdList[0];
    // The partner's level while the agent's is asked for.
    EXPECT_FALSE(agent.respParser(direct(0x00, batteryAnswer(1, 0x4B))));
    EXPECT_TRUE(log.contains("check role fail!"));
    // A response instead of an indication, a non-zero status, a short indication.
    EXPECT_FALSE(agent.respParser(Bytes{0x00, 0x05, 0x5B, 0x05, 0x00, 0xD6, 0x0C, 0x00, 0x00, 0x50}));
    EXPECT_FALSE(agent.respParser(direct(0x00, vove(0x5D, 0x0CD6, {0x01, 0x00, 0x50}))));
    EXPECT_FALSE(agent.respParser(direct(0x00, vove(0x5D, 0x0CD6, {0x00, 0x00}))));
    EXPECT_TRUE(agent.mResults.empty());
    ASSERT_TRUE(agent.respParser(direct(0x00, batteryAnswer(0, 0x50))));
    task.setResults(agent.mName, agent.mResults);
    // A partner flag set meanwhile finds no partner record.
    devices_.device->gIsPartnerExisting = 1;
    const auto result = task.getResult();
    EXPECT_EQ(result->value1, 80.0);
    EXPECT_EQ(result->value2, 0.0);
}

TEST_F(BatteryMmiStateTest, MmiStateIsTheByteAfterTheId) {
    devices_.device->mConnectedDeviceType = 0;
    devices_.device->gIsPartnerExisting = 1;
    const struct {
        uint8_t state;
        double value;
    } cases[] = {{0x07, 7.0}, {0xFF, 255.0}, {0x00, 0.0}};
    for (const auto& c : cases) {
        GetMmiStateTask task(kHandle);
        EXPECT_EQ(task.mName, "GetMmiStateTask(0x0100)");
        EXPECT_EQ(task.mTaskType, 49);
        EXPECT_EQ(task.mPriority, 2);
        task.genTaskCmdList();
        ASSERT_EQ(task.mTaskCmdList.size(), 1u);  // the agent only, partner or not
        const auto& cmd = task.mTaskCmdList[0];
        EXPECT_EQ(cmd->mName, "GetMmiStateCmd(0x0100)");
        EXPECT_EQ(cmd->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C}));
        // Six bytes carry no state.
        EXPECT_FALSE(cmd->respParser(Bytes{0x00, 0x05, 0x5B, 0x02, 0x00, 0x80, 0x2C}));
        EXPECT_FALSE(cmd->respParser(Bytes{0x00, 0x05, 0x5D, 0x03, 0x00, 0x80, 0x2C, c.state}));
        ASSERT_TRUE(answerAll(task, {Bytes{0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, c.state}}));
        const auto result = task.getResult();
        EXPECT_EQ(result->type, 5002);
        EXPECT_EQ(result->status, 0);
        EXPECT_EQ(result->value1, c.value);
        EXPECT_EQ(result->value2, 0.0);
    }
}

}  // namespace
