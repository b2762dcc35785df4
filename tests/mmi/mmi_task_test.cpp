#include <gtest/gtest.h>

#include <string>

#include "mmi/mmi_task.h"
#include "mmi/module_setting_cmd.h"
#include "tests/mmi/mmi_test_support.h"

using namespace mmitest;

namespace {

TEST(MmiNames, ClassNameSideAndHandleText) {
    EXPECT_EQ(mmiName("GetTouchStatusTask", 0x0100), "GetTouchStatusTask(0x0100)");
    EXPECT_EQ(mmiAgentName("GetBatteryInfoCmd", 0x0100), "GetBatteryInfoCmd_Agent(0x0100)");
    EXPECT_EQ(mmiPartnerName("GetBatteryInfoCmd", 0x0A81), "GetBatteryInfoCmd_Partner(0x0A81)");
}

TEST(MmiDeviceFieldsTest, DefaultsWithoutADeviceAndValuesWithOne) {
    DazaruSdkManager::getInstance().removeAll();
    const MmiDeviceFields none = readMmiDeviceFields(kHandle);
    EXPECT_EQ(none.connectedDeviceType, -1);
    EXPECT_EQ(none.partnerExisting, 0);
    EXPECT_EQ(none.agentChannel, 0);
    EXPECT_EQ(none.kvfsVersion, -1);
    EXPECT_EQ(none.deviceType, -1);
    EXPECT_EQ(agentRouteType(none), 1u);

    TwoDevices devices;
    devices.device->mConnectedDeviceType = 0;
    devices.device->gIsPartnerExisting = 1;
    devices.device->mAgentChannelFlag = 1;
    devices.device->mDeviceType = 1;
    const MmiDeviceFields set = readMmiDeviceFields(kHandle);
    EXPECT_EQ(set.connectedDeviceType, 0);
    EXPECT_EQ(set.partnerExisting, 1);
    EXPECT_EQ(set.agentChannel, 1);
    EXPECT_EQ(set.deviceType, 1);
    // A remote handle the manager cannot find reads the defaults too.
    EXPECT_EQ(readMmiDeviceFields(0x0181).connectedDeviceType, -1);
}

TEST(MmiRouteRule, OnlyConnectedTypeZeroIsDirect) {
    for (int32_t type : {0, -1, 1, 2, 255, 0x7FFFFFFF}) {
        MmiDeviceFields f;
        f.connectedDeviceType = type;
        EXPECT_EQ(agentRouteType(f), type == 0 ? 0u : 1u) << type;
    }
}

TEST(MmiResult, FreshRecordOfTheOperationsType) {
    const DazaruBaseTask task(kHandle, TaskRow{"GetTouchStatusTask", 45, kMmiPriorityHigh, 1500});
    EXPECT_EQ(task.mName, "GetTouchStatusTask(0x0100)");
    EXPECT_EQ(task.mTaskType, 45);
    EXPECT_EQ(task.mPriority, kMmiPriorityHigh);
    auto r = task.makeResult();
    EXPECT_EQ(r->type, 1500);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->value1, 0.0);
    EXPECT_EQ(r->value2, 0.0);
    EXPECT_EQ(r->message[0], '\0');
}

TEST(MmiRecords, ReadersCopeWithMissingOrShortRecords) {
    VoveBaseResult empty, one, two;
    one.mData = {0x07};
    two.mData = {0x34, 0x12, 0x99};
    EXPECT_EQ(mmiRecordByte(nullptr), 0.0);
    EXPECT_EQ(mmiRecordByte(&empty), 0.0);
    EXPECT_EQ(mmiRecordByte(&one), 7.0);
    EXPECT_EQ(mmiRecordU16(&one), 0.0);
    EXPECT_EQ(mmiRecordU16(&two), 4660.0);

    DazaruBaseTask task(kHandle, 45);
    auto rec = std::make_shared<VoveBaseResult>();
    task.mResultMap["A(0x0100)"] = rec;
    BaseVovePacket a(kHandle), b(kHandle);
    a.mName = "A(0x0100)";
    b.mName = "B(0x0100)";
    EXPECT_EQ(task.resultOf(a), rec.get());
    EXPECT_EQ(task.resultOf(b), nullptr);
    EXPECT_EQ(task.resultOf(std::shared_ptr<BaseVovePacket>()), nullptr);
}

class AgentAndPartnerForm : public ::testing::Test {
protected:
    std::vector<MmiCmdCopies> twoCommands() const {
        return {mmiCmdCopies<GetTouchStatusCmd>(kHandle, "GetTouchStatusCmd"),
                mmiCmdCopies<SetSidetoneStateCmd>(kHandle, "SetSidetoneStateCmd", uint8_t{1})};
    }
    TwoDevices devices_;
};

TEST_F(AgentAndPartnerForm, AgentCopiesFirstThenRelayedPartnerCopies) {
    devices_.device->gIsPartnerExisting = 1;
    DazaruBaseTask task(kHandle, 29);
    const MmiSideCmds cmds = appendAgentAndPartnerCmds(task, readMmiDeviceFields(kHandle), twoCommands());
    ASSERT_EQ(task.mTaskCmdList.size(), 4u);
    // The copies come back side by side, in the order of the commands.
    EXPECT_EQ(cmds.agent, (std::vector<std::shared_ptr<BaseVovePacket>>{task.mTaskCmdList[0], task.mTaskCmdList[1]}));
    EXPECT_EQ(cmds.partner, (std::vector<std::shared_ptr<BaseVovePacket>>{task.mTaskCmdList[2], task.mTaskCmdList[3]}));
    const char* names[] = {"GetTouchStatusCmd_Agent(0x0100)", "SetSidetoneStateCmd_Agent(0x0100)",
                           "GetTouchStatusCmd_Partner(0x0100)", "SetSidetoneStateCmd_Partner(0x0100)"};
    const uint32_t routes[] = {1, 1, 3, 3};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(task.mTaskCmdList[i]->mName, names[i]);
        EXPECT_EQ(task.mTaskCmdList[i]->mCmdRecipient, routes[i]) << i;
    }
    EXPECT_EQ(task.mTaskCmdList[0]->mRawPacket, (Bytes{0x80, 0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, 0x00, 0x00}));
    EXPECT_EQ(task.mTaskCmdList[2]->mRawPacket, (Bytes{0x80, 0x05, 0x5A, 0x0C, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x05,
                                                       0x5A, 0x04, 0x00, 0x83, 0x2C, 0x00, 0x00}));
    EXPECT_EQ(task.mTaskCmdList[3]->mRawPacket,
              (Bytes{0x80, 0x05, 0x5A, 0x0D, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x07,
                     0x00, 0x01}));

    // Each side's answer is filed under its own name.
    const Bytes agentAnswer{0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x00, 0x00, 0x01};
    const Bytes partnerAnswer{0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x00, 0x00, 0x00};
    const Bytes setAnswer{0x05, 0x5B, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x07, 0x00};
    ASSERT_TRUE(answerAll(task, {direct(0x80, agentAnswer), direct(0x80, setAnswer), relayed(0x80, partnerAnswer),
                                 relayed(0x80, setAnswer)}));
    EXPECT_EQ(mmiRecordByte(task.resultOf(cmds.agent[0])), 1.0);
    ASSERT_NE(task.resultOf(cmds.partner[0]), nullptr);
    EXPECT_EQ(mmiRecordByte(task.resultOf(cmds.partner[0])), 0.0);
}

TEST_F(AgentAndPartnerForm, NoPartnerCopyWithoutAPartnerWhateverTheDeviceType) {
    devices_.device->mConnectedDeviceType = 0;
    devices_.device->mDeviceType = 1;
    DazaruBaseTask task(kHandle, 29);
    appendAgentAndPartnerCmds(task, readMmiDeviceFields(kHandle), twoCommands());
    ASSERT_EQ(task.mTaskCmdList.size(), 2u);
    EXPECT_EQ(task.mTaskCmdList[0]->mCmdRecipient, 0u);
    EXPECT_EQ(task.mTaskCmdList[0]->mRawPacket[0], 0x00);
    EXPECT_EQ(task.mTaskCmdList[1]->mName, "SetSidetoneStateCmd_Agent(0x0100)");
}

TEST_F(AgentAndPartnerForm, VariationsSideOnAgentRouteAndNamesWithoutHandle) {
    devices_.device->gIsPartnerExisting = 1;
    std::vector<MmiSide> sides;
    MmiCmdCopies side = mmiCmdCopies<GetTouchStatusCmd>(kHandle, "SideCmd");
    auto inner = side.make;
    side.make = [&sides, inner](MmiSide s, const std::string& name, uint32_t route) {
        sides.push_back(s);
        return inner(s, name, route);
    };
    side.partnerOnAgentRoute = true;
    MmiCmdCopies bare = mmiCmdCopies<GetTouchStatusCmd>(kHandle, "BareCmd");
    bare.nameWithoutHandle = true;

    DazaruBaseTask task(kHandle, 31);
    appendAgentAndPartnerCmds(task, readMmiDeviceFields(kHandle), {side, bare});
    ASSERT_EQ(task.mTaskCmdList.size(), 4u);
    EXPECT_EQ(sides, (std::vector<MmiSide>{MmiSide::Agent, MmiSide::Partner}));
    EXPECT_EQ(task.mTaskCmdList[2]->mName, "SideCmd_Partner(0x0100)");
    EXPECT_EQ(task.mTaskCmdList[2]->mCmdRecipient, 1u);
    EXPECT_EQ(task.mTaskCmdList[1]->mName, "BareCmd_Agent");
    EXPECT_EQ(task.mTaskCmdList[3]->mName, "BareCmd_Partner");
    EXPECT_EQ(task.mTaskCmdList[3]->mCmdRecipient, 3u);
}

TEST(NvAnswerLength, StatedLengthMustFitTheAnswer) {
    struct Row {
        Bytes answer;  // pure answer as the base check keeps it
        bool ok;
        Bytes data;
    };
    const Bytes head{0x05, 0x5B, 0x00, 0x00, 0x0C, 0x0A, 0x00, 0x02, 0xF2};
    const Row rows[] = {
        {concat(head, {0x03, 0x00, 'a', 'b', 'c'}), true, {'a', 'b', 'c'}},
        {concat(head, {0x02, 0x00, 'a', 'b', 'c'}), true, {'a', 'b'}},
        {concat(head, {0x00, 0x00}), true, {}},
        {concat(head, {0x04, 0x00, 'a', 'b', 'c'}), false, {}},
        {concat(head, {0xFF, 0xFF}), false, {}},
        {concat(head, {0x01}), false, {}},
        {head, false, {}},
    };
    for (const Row& row : rows) {
        BaseVovePacket packet(kHandle);
        packet.mPureResp = row.answer;
        Bytes data{0xEE};
        EXPECT_EQ(checkNvAnswerLength(packet, &data), row.ok) << row.answer.size();
        if (row.ok) {
            EXPECT_EQ(data, row.data);
            EXPECT_EQ(packet.mResultCode, 4);
        } else {
            EXPECT_EQ(packet.mResultCode, 34);
            EXPECT_EQ(data, Bytes{0xEE});
        }
    }
    BaseVovePacket packet(kHandle);
    packet.mPureResp = concat(head, {0x01, 0x00, 'x'});
    EXPECT_TRUE(checkNvAnswerLength(packet));
}

}  // namespace
