#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mmi/device_name_task.h"
#include "tests/mmi/mmi_test_support.h"
#include "tests/support/log_capture.h"

using namespace mmitest;

namespace {

Bytes writeAnswer(uint16_t key) {
    return vove(0x5B, 0x0A0D, {0x00, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8)});
}

class DeviceNameTaskTest : public ::testing::Test {
protected:
    TwoDevices devices_;
};

TEST_F(DeviceNameTaskTest, AgentThenRelayedPartnerWithTheNameBytes) {
    devices_.device->mConnectedDeviceType = 0;
    devices_.device->gIsPartnerExisting = 1;
    SetDeviceNameTask task(kHandle, "Studio");
    EXPECT_EQ(task.mName, "SetDeviceNameTask(0x0100)");
    EXPECT_EQ(task.mTaskType, 28);
    EXPECT_EQ(task.mPriority, 2);
    task.genTaskCmdList();
    ASSERT_EQ(task.mTaskCmdList.size(), 2u);
    const auto& agent = task.mTaskCmdList[0];
    const auto& partner = task.mTaskCmdList[1];
    EXPECT_EQ(agent->mName, "SetClassicDeviceNameCmd_Agent(0x0100)");
    EXPECT_EQ(partner->mName, "SetClassicDeviceNameCmd_Partner(0x0100)");
    EXPECT_EQ(agent->mCmdRecipient, 0u);
    EXPECT_EQ(partner->mCmdRecipient, 3u);
    const Bytes write{0x05, 0x5A, 0x0A, 0x00, 0x0D, 0x0A, 0x03, 0xF2, 'S', 't', 'u', 'd', 'i', 'o'};
    EXPECT_EQ(agent->mPayload, (Bytes{0x03, 0xF2, 'S', 't', 'u', 'd', 'i', 'o'}));
    EXPECT_EQ(agent->mRawPacket, concat({0x00}, write));
    EXPECT_EQ(partner->mRawPacket, concat({0x80, 0x05, 0x5A, 0x12, 0x00, 0x01, 0x0D, 0x05, 0x01}, write));
    EXPECT_EQ(agent->mMinRespLength, 9u);

    ASSERT_TRUE(answerAll(task, {direct(0x00, writeAnswer(0xF203)), relayed(0x80, writeAnswer(0xF203))}));
    const auto result = task.getResult();
    EXPECT_EQ(result->type, 1002);
    EXPECT_EQ(result->status, 0);
    EXPECT_EQ(result->value1, 0.0);
    EXPECT_STREQ(result->message, "");
}

TEST_F(DeviceNameTaskTest, WithoutPartnerOnlyTheAgentAndAnEmptyNameIsTheKeyAlone) {
    devices_.device->mConnectedDeviceType = 1;
    devices_.device->gIsPartnerExisting = 0;
    SetDeviceNameTask task(kHandle, "");
    task.genTaskCmdList();
    ASSERT_EQ(task.mTaskCmdList.size(), 1u);
    EXPECT_EQ(task.mTaskCmdList[0]->mCmdRecipient, 1u);
    EXPECT_EQ(task.mTaskCmdList[0]->mRawPacket, (Bytes{0x80, 0x05, 0x5A, 0x04, 0x00, 0x0D, 0x0A, 0x03, 0xF2}));
}

TEST_F(DeviceNameTaskTest, AnswerMustEchoTheUserNameKey) {
    LogCapture log(kHandle >> 8);
    SetClassicDeviceNameCmd cmd(kHandle);
    cmd.mData = {'x'};
    Bytes frame;
    cmd.genPacket(frame);  // the key it then looks for is the one it sent
    EXPECT_EQ(cmd.mName, "SetClassicDeviceNameCmd(0x0100)");
    EXPECT_FALSE(cmd.respParser(direct(0x00, writeAnswer(0xF202))));
    EXPECT_TRUE(log.contains("check nv id fail!"));
    EXPECT_FALSE(cmd.respParser(direct(0x00, vove(0x5B, 0x0A0D, {0x00, 0x03}))));
    EXPECT_FALSE(cmd.respParser(direct(0x00, vove(0x5B, 0x0A0D, {0x01, 0x03, 0xF2}))));
    EXPECT_TRUE(cmd.respParser(direct(0x00, writeAnswer(0xF203))));
    EXPECT_TRUE(cmd.mResults.empty());
}

// Bytes outside the name must never be carried (the raw bytes go to the device unchanged).
TEST(DeviceNameBlockTest, NameIsReadWithinTheBlock) {
    std::string name;
    EXPECT_FALSE(deviceNameFromBlock(nullptr, name));

    // A heap block of exactly 1024 bytes without a zero byte: read to its end, not past it.
    auto full = std::make_unique<unsigned char[]>(kDeviceNameBlockSize);
    std::memset(full.get(), 'z', kDeviceNameBlockSize);
    ASSERT_TRUE(deviceNameFromBlock(full.get(), name));
    EXPECT_EQ(name, std::string(kDeviceNameBlockSize, 'z'));

    // As the request method writes it: at most 511 characters and a zero byte.
    auto block = std::make_unique<unsigned char[]>(kDeviceNameBlockSize);
    std::memset(block.get(), 0, kDeviceNameBlockSize);
    std::snprintf(reinterpret_cast<char*>(block.get()), 512, "%s", std::string(600, 'n').c_str());
    ASSERT_TRUE(deviceNameFromBlock(block.get(), name));
    EXPECT_EQ(name, std::string(511, 'n'));

    block[0] = 0;
    ASSERT_TRUE(deviceNameFromBlock(block.get(), name));
    EXPECT_EQ(name, "");

    const unsigned char raw[8] = {0xC3, 0xA9, 't', 0xFF, 0, 'x', 'x', 'x'};
    std::memcpy(block.get(), raw, sizeof raw);
    ASSERT_TRUE(deviceNameFromBlock(block.get(), name));
    EXPECT_EQ(name, std::string("\xC3\xA9t\xFF"));
}

}  // namespace
