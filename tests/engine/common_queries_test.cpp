#include "engine/common_queries.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/nv_cmds.h"
#include "tests/engine/common_queries_fixture.h"

using namespace qtest;

namespace {

class CommonQueriesTest : public QueryTest {};

TEST_F(CommonQueriesTest, NvReadRequestFrames) {
    VoveReadNV read(kHandle);
    EXPECT_EQ(read.mName, "VoveReadNV(0x0100)");
    EXPECT_EQ(read.mNvKey, 0x1002);
    EXPECT_TRUE(read.mNoStatusByte);
    read.mNvKey = 0xF50C;
    Bytes out;
    read.genReadNvPacket(out);
    EXPECT_EQ(out, (Bytes{0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x0C, 0xF5, 0xE8, 0x03}));
    EXPECT_EQ(out, read.mRawPacket);

    // The same builder behind the device-type read, relayed to the partner.
    DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x01);
    GetDeviceTypeCmd type(kHandle);
    type.mCmdRecipient = 2;
    type.genReadNvPacket(out);
    EXPECT_EQ(out, (Bytes{0x00, 0x05, 0x5A, 0x0E, 0x00, 0x01, 0x0D, 0x05, 0x01,  // relay wrapper
                          0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0xB0, 0xF2, 0xE8, 0x03}));
}

TEST_F(CommonQueriesTest, DeviceTypeKeyFollowsTheChipCode) {
    const struct {
        int32_t chip;
        uint16_t key;
    } cases[] = {{-1, 0xF2B0}, {1, 0xF2B0}, {22, 0xF2B0}, {100, 0xF2B0}, {101, 0x183D}, {111, 0x183D}};
    for (const auto& c : cases) {
        device->mChipCode = c.chip;
        EXPECT_EQ(GetDeviceTypeCmd(kHandle).mNvKey, c.key) << "chip " << c.chip;
    }
}

TEST_F(CommonQueriesTest, DeviceTypeKeyOfTheRemoteDeviceBehindADongle) {
    device->mChipCode = 1;
    device->addRemote(0x0180)->mChipCode = 113;
    EXPECT_EQ(GetDeviceTypeCmd(kHandle).mNvKey, 0x183D);

    // Over LE Audio the remote device is the one of the handle's own id.
    device->mConnectionMode = 4;
    EXPECT_EQ(GetDeviceTypeCmd(kHandle).mNvKey, 0xF2B0);  // no remote device 0x0100
    device->remotes.clear();
    device->addRemote(0x0100)->mChipCode = 112;
    EXPECT_EQ(GetDeviceTypeCmd(kHandle).mNvKey, 0x183D);
}

// Both NV packets share the answer check; the device-type read also checks its status byte.
TEST_F(CommonQueriesTest, NvAnswerChecks) {
    const Bytes example{0x00, 0x05, 0x5B, 0x08, 0x00, 0x0C, 0x0A, 0x00, 0xB0, 0xF2, 0x01, 0x00, 0x01};
    const struct {
        const char* what;
        Bytes frame;
        bool readAccepts;
        bool typeAccepts;
        int32_t code;  // result code after the device-type read saw it
        Bytes value;
    } cases[] = {
        {"example", example, true, true, 4, {0x01}},
        {"other key", nvAnswer(0x183D, {0x01}), false, false, 4, {}},
        {"empty value", nvAnswer(0xF2B0, {}), false, false, 4, {}},
        {"n past the end", nvAnswer(0xF2B0, {0x01, 0x02}, 0x00, 3), false, false, 34, {}},
        {"n far past the end", nvAnswer(0xF2B0, {0x01}, 0x00, 0xFFFF), false, false, 34, {}},
        {"bytes after the value", [] { Bytes f = nvAnswer(0xF2B0, {0x07, 0x08}, 0x00, 1); return f; }(), true, true, 4, {0x07}},
        {"status byte set", nvAnswer(0xF2B0, {0x01}, 0x00, -1, 0x02), true, false, 3, {0x01}},
        {"short", Bytes(example.begin(), example.end() - 3), false, false, 34, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VoveReadNV read(kHandle);
        read.mNvKey = 0xF2B0;
        GetDeviceTypeCmd type(kHandle);
        ASSERT_EQ(type.mNvKey, 0xF2B0);
        EXPECT_EQ(read.respParser(c.frame), c.readAccepts);
        EXPECT_EQ(type.respParser(c.frame), c.typeAccepts);
        EXPECT_EQ(type.mResultCode, c.code);
        if (c.readAccepts) {
            ASSERT_EQ(read.mResults.size(), 1u);
            EXPECT_EQ(read.mResults[0]->mData, c.value);
        } else {
            EXPECT_TRUE(read.mResults.empty());
        }
        EXPECT_EQ(type.mResults.size(), c.typeAccepts ? 1u : 0u);
    }
    EXPECT_TRUE(log.contains("GetDeviceTypeCmd(0x0100)check nv id fail!"));
    EXPECT_TRUE(log.contains("VoveReadNV(0x0100)check nv id fail!"));
}

TEST_F(CommonQueriesTest, DeviceTypeTask) {
    for (int32_t connected : {0, 1, 2}) {
        SCOPED_TRACE(connected);
        device->mConnectedDeviceType = connected;
        const uint8_t prefix = connected == 0 ? 0x00 : 0x80;
        for (uint8_t first : {0x00, 0x01, 0x07}) {
            GetDeviceTypeTask task(kHandle);
            EXPECT_EQ(task.mName, "GetDeviceTypeTask(0x0100)");
            EXPECT_EQ(task.mTaskType, 19);
            task.genTaskCmdList();
            ASSERT_EQ(task.mTaskCmdList.size(), 1u);
            const auto& packet = task.mTaskCmdList[0];
            EXPECT_EQ(packet->mName, "GetDeviceTypeCmd(0x0100)");
            EXPECT_EQ(packet->mRawPacket, (Bytes{prefix, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0xB0, 0xF2, 0xE8, 0x03}));
            ASSERT_EQ(feed(task, {nvAnswer(0xF2B0, {first, 0x00}, prefix)}), 1u);
            const auto record = task.getResult();
            ASSERT_TRUE(record);
            EXPECT_EQ(record->type, 9002);
            EXPECT_EQ(record->status, 0);
            EXPECT_EQ(record->value1, first ? 1.0 : 0.0);
            EXPECT_EQ(device->mDeviceType.load(), first ? 1 : 0);
        }
    }
}

TEST_F(CommonQueriesTest, AgentChannelTask) {
    const struct {
        uint8_t channel;
        uint8_t flag;
    } cases[] = {{1, 1}, {2, 0}, {0, 0}};
    for (const auto& c : cases) {
        GetAgentChannelTask task(kHandle);
        EXPECT_EQ(task.mTaskType, 21);
        task.genTaskCmdList();
        ASSERT_EQ(task.mTaskCmdList.size(), 1u);
        EXPECT_EQ(task.mTaskCmdList[0]->mName, "GetAgentChannelCmd(0x0100)");
        EXPECT_EQ(task.mTaskCmdList[0]->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x02, 0x00, 0xD4, 0x0C}));
        ASSERT_EQ(feed(task, {answer(0x00, 0x5B, 0x0CD4, {0x00, c.channel})}), 1u);
        const auto record = task.getResult();
        EXPECT_EQ(record->type, 9003);
        EXPECT_EQ(record->value1, c.channel);
        EXPECT_EQ(device->mAgentChannelFlag.load(), c.flag);
    }
}

TEST_F(CommonQueriesTest, AgentChannelOfARemoteDeviceIsStoredInIt) {
    // The remote handle comes straight from the local device here: the manager's look-up of
    // remote handles is the device list's business.
    auto remote = device->addRemote(0x0180);
    GetAgentChannelTask task(0x0180);
    task.genTaskCmdList();  // the record is read through the task's command
    task.mResultMap["GetAgentChannelCmd(0x0180)"] = std::make_shared<VoveBaseResult>();
    task.mResultMap["GetAgentChannelCmd(0x0180)"]->mData = {2};
    EXPECT_EQ(task.getResult()->value1, 2.0);
    EXPECT_EQ(remote->storedChannel, 2);

    // A local handle names no remote device.
    GetAgentChannelTask local(kHandle);
    local.genTaskCmdList();
    local.mResultMap["GetAgentChannelCmd(0x0100)"] = std::make_shared<VoveBaseResult>();
    local.mResultMap["GetAgentChannelCmd(0x0100)"]->mData = {1};
    local.getResult();
    EXPECT_EQ(remote->storedChannel, 2);
}

TEST_F(CommonQueriesTest, ValueByteAnswers) {
    GetAgentChannelCmd channel(kHandle);
    EXPECT_FALSE(channel.respParser(answer(0x00, 0x5B, 0x0CD4, {0x00})));  // no value byte
    EXPECT_EQ(channel.mResultCode, 34);
    EXPECT_FALSE(channel.respParser(answer(0x00, 0x5B, 0x0CD4, {0x01, 0x01})));  // failed status
    EXPECT_EQ(channel.mResultCode, 3);

    VoveGetPmxRole role(kHandle);
    EXPECT_EQ(role.mName, "VoveGetPmxRole(0x0100)");
    EXPECT_FALSE(role.respParser(answer(0x00, 0x5B, 0x0CC4, {0x09})));  // passes the base check, no byte 7
    EXPECT_EQ(role.mResultCode, 34);
    EXPECT_TRUE(role.mResults.empty());
    EXPECT_TRUE(role.respParser(answer(0x00, 0x5B, 0x0CC4, {0x09, 0x20})));  // byte 6 is no status
    ASSERT_EQ(role.mResults.size(), 1u);
    EXPECT_EQ(role.mResults[0]->mData, Bytes{0x20});
}

TEST_F(CommonQueriesTest, RoleAnswers) {
    const struct {
        bool update;
        uint8_t before;
        uint8_t role;
        uint8_t after;
    } cases[] = {
        {true, 0x81, 0x20, 0x81}, {true, 0x80, 0x40, 0x80}, {true, 0x81, 0x40, 0x80}, {true, 0x81, 0x10, 0x80},
        {false, 0x81, 0x20, 0x80}, {false, 0x80, 0x10, 0x80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "role " << int(c.role) << " update " << c.update);
        device->mConnectedDeviceType = 1;
        device->mPmxRole = c.before;
        GetPmxRoleTask task(kHandle);
        EXPECT_EQ(task.mTaskType, 22);
        EXPECT_FALSE(task.mUpdateRole);
        task.mUpdateRole = c.update;
        task.genTaskCmdList();
        // The role is reset before the frame is built, so it goes out with the routing byte 0x80.
        EXPECT_EQ(device->mPmxRole.load(), 0x80);
        ASSERT_EQ(task.mTaskCmdList.size(), 1u);
        EXPECT_EQ(task.mTaskCmdList[0]->mRawPacket, (Bytes{0x80, 0x05, 0x5A, 0x02, 0x00, 0xC4, 0x0C}));
        ASSERT_EQ(feed(task, {answer(0x80, 0x5B, 0x0CC4, {0x00, c.role})}), 1u);
        const auto record = task.getResult();
        EXPECT_EQ(record->type, 9005);
        EXPECT_EQ(record->value1, c.role);
        EXPECT_EQ(device->mPmxRole.load(), c.after);
    }
}

TEST_F(CommonQueriesTest, DestinationQueryAnswer) {
    GetAvaDstCmd query(kHandle);
    EXPECT_EQ(query.mName, "GetAvaDstCmd(0x0100)");
    EXPECT_EQ(query.mTimeout, 9000u);
    EXPECT_TRUE(query.respParser(answer(0x00, 0x5B, 0x0D00, {})));  // exactly 6 bytes: an empty list
    ASSERT_EQ(query.mResults.size(), 1u);
    EXPECT_TRUE(query.mResults[0]->mData.empty());
    EXPECT_TRUE(query.respParser(answer(0x00, 0x5B, 0x0D00, {0x05, 0x01, 0x00, 0x02})));
    EXPECT_EQ(query.mResults[1]->mData, (Bytes{0x05, 0x01, 0x00, 0x02}));
}

TEST_F(CommonQueriesTest, PartnerExistenceByRecipient) {
    const struct {
        uint32_t recipient;
        Bytes list;
        int found;
        std::array<uint8_t, 2> destination;
    } cases[] = {
        {0, {0x05, 0x01, 0x00, 0x02}, 1, {0x00, 0x02}},
        {1, {0x05, 0x01, 0x00, 0x02}, 1, {0x05, 0x01}},
        {9, {0x05, 0x01, 0x00, 0x02}, 0, {0x07, 0x07}},
        {1, {}, 0, {0x07, 0x07}},
        {1, {0x01, 0x05}, 0, {0x07, 0x07}},  // the 05 is an id, not a type
        {1, {0x01, 0x00, 0x05}, 0, {0x07, 0x07}},  // a lone last byte is no entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "recipient " << c.recipient << " list " << c.list.size());
        DazaruSdkManager::getInstance().setRelayDestination(0x07, 0x07);
        device->gIsPartnerExisting = c.found ? 0 : 1;
        fota()->mCmdRecipient = c.recipient;
        CheckPartnerExistenceTask task(kHandle);
        EXPECT_EQ(task.mTaskType, 20);
        EXPECT_EQ(task.mRecipient, static_cast<int32_t>(c.recipient));
        task.genTaskCmdList();
        ASSERT_EQ(task.mTaskCmdList.size(), 1u);
        EXPECT_EQ(task.mTaskCmdList[0]->mName, "GET_TWS_CONNECT_STATUS(0x0100)");
        EXPECT_EQ(task.mTaskCmdList[0]->mCmdRecipient, c.recipient);
        task.mResultMap["GET_TWS_CONNECT_STATUS(0x0100)"] = std::make_shared<VoveBaseResult>();
        task.mResultMap["GET_TWS_CONNECT_STATUS(0x0100)"]->mData = c.list;
        const auto record = task.getResult();
        EXPECT_EQ(record->type, 1009);
        EXPECT_EQ(record->value1, c.found);
        EXPECT_EQ(device->gIsPartnerExisting.load(), c.found);
        EXPECT_EQ(DazaruSdkManager::getInstance().relayDestination(), c.destination);
        EXPECT_TRUE(log.contains("CheckPartnerExistenceTask(0x0100)_isPartnerExisting=" + std::to_string(c.found)));
    }
}

TEST_F(CommonQueriesTest, PartnerExistenceReadsTheRecipientAtTheAnswer) {
    fota()->mCmdRecipient = 0;
    CheckPartnerExistenceTask task(kHandle);
    fota()->mCmdRecipient = 1;  // changed while the query was out
    task.genTaskCmdList();
    EXPECT_EQ(task.mTaskCmdList[0]->mCmdRecipient, 0u);
    ASSERT_EQ(feed(task, {answer(0x00, 0x5B, 0x0D00, {0x00, 0x02, 0x05, 0x01})}), 1u);
    EXPECT_EQ(task.getResult()->value1, 1.0);
    EXPECT_EQ(DazaruSdkManager::getInstance().relayDestination(), (std::array<uint8_t, 2>{0x05, 0x01}));
}

// A handle without a device: defaults, a warning, no device writes, the record all the same.
TEST_F(CommonQueriesTest, MissingDeviceUsesDefaults) {
    LogCapture slot5(5);
    const uint16_t missing = 0x0500;
    GetDeviceTypeTask type(missing);
    type.genTaskCmdList();
    ASSERT_EQ(type.mTaskCmdList.size(), 1u);
    EXPECT_EQ(type.mTaskCmdList[0]->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0xB0, 0xF2, 0xE8, 0x03}));
    ASSERT_EQ(feed(type, {nvAnswer(0xF2B0, {0x01})}), 1u);
    const auto record = type.getResult();
    EXPECT_EQ(record->type, 9002);
    EXPECT_EQ(record->value1, 1.0);

    GetPmxRoleTask role(missing);
    role.mUpdateRole = true;
    role.genTaskCmdList();
    ASSERT_EQ(feed(role, {answer(0x00, 0x5B, 0x0CC4, {0x00, 0x20})}), 1u);
    EXPECT_EQ(role.getResult()->type, 9005);

    GetAgentChannelTask channel(missing);
    channel.genTaskCmdList();
    ASSERT_EQ(feed(channel, {answer(0x00, 0x5B, 0x0CD4, {0x00, 0x01})}), 1u);
    EXPECT_EQ(channel.getResult()->value1, 1.0);

    bool warned = false;
    for (const auto& line : slot5.lines())
        if (line.first == 0 && line.second.find("warning = no device for handle 0x0500") != std::string::npos) warned = true;
    EXPECT_TRUE(warned);
}

}  // namespace
