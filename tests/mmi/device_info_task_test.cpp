#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "mmi/device_info.h"
#include "mmi/device_info_cmd.h"
#include "mmi/device_info_task.h"
#include "tests/mmi/mmi_test_support.h"

using namespace mmitest;

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes nvAnswer(uint16_t key, const Bytes& data, uint16_t n) {
    return vove(0x5B, 0x0A0C,
                concat({0x00, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(n),
                        static_cast<uint8_t>(n >> 8)},
                       data));
}
Bytes nvAnswer(uint16_t key, const Bytes& data) { return nvAnswer(key, data, static_cast<uint16_t>(data.size())); }
Bytes versionAnswer(uint8_t role, const std::string& version) {
    return vove(0x5D, 0x1C07, concat({0x00, role, static_cast<uint8_t>(version.size())}, text(version)));
}
Bytes padded(const std::string& s, size_t n) {
    Bytes b = text(s);
    b.resize(n, 0x00);
    return b;
}
Bytes addressItem(const Bytes& address) { return concat({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, address); }

// What one earbud answers, without prefix; a name or item left empty reads as data length 0.
struct Side {
    std::string defaultName;
    Bytes userName;
    std::string version;
    Bytes fwInfo;
    Bytes address;
    uint8_t role;
};

// The five answers of a side in the order of the commands. Firmware information always
// carries the 40 bytes its minimum length asks for; a shorter item states its own length.
std::vector<Bytes> sideAnswers(const Side& s) {
    Bytes info = s.fwInfo;
    info.resize(std::max<size_t>(info.size(), 40), '#');
    return {nvAnswer(0xF202, text(s.defaultName)), nvAnswer(0xF203, s.userName), versionAnswer(s.role, s.version),
            nvAnswer(0xF500, info, static_cast<uint16_t>(s.fwInfo.size())),
            nvAnswer(0xF2B0, s.address.empty() ? Bytes(16, 0) : addressItem(s.address),
                     s.address.empty() ? 0 : 16)};
}

const Side kAgent{"Vove Buds", text("Studio  "), "1.0.7", concat(padded("KL", 20), padded("MN", 20)),
                  {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 0};
const Side kPartner{"Vove Buds", {}, "1.0.6", concat(padded("PQ", 20), padded("RS", 20)),
                    {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, 1};

class DeviceInfoTaskTest : public ::testing::Test {
protected:
    void earbuds(uint8_t agentChannel, bool partner = true) {
        devices_.device->mConnectedDeviceType = 0;
        devices_.device->mDeviceType = 1;
        devices_.device->gIsPartnerExisting = partner ? 1 : 0;
        devices_.device->mAgentChannelFlag = agentChannel;
    }
    // The answers as the engine hands them over: direct for the agent's and the version
    // answers, relayed for the partner's NV reads.
    std::vector<Bytes> routed(const std::vector<Bytes>& agent, const std::vector<Bytes>& partner) {
        std::vector<Bytes> all;
        for (const Bytes& a : agent) all.push_back(direct(0x00, a));
        for (size_t i = 0; i < partner.size(); ++i)
            all.push_back(i == 2 ? direct(0x00, partner[i]) : relayed(0x80, partner[i]));
        return all;
    }
    TwoDevices devices_;
};

TEST_F(DeviceInfoTaskTest, TenCommandsInOrderWithTheirRoutes) {
    earbuds(0);
    GetDeviceInfoTask task(kHandle);
    EXPECT_EQ(task.mName, "GetDeviceInfoTask(0x0100)");
    EXPECT_EQ(task.mTaskType, 27);
    EXPECT_EQ(task.mPriority, 0);
    EXPECT_EQ(task.mSkipStage, 12);
    task.genTaskCmdList();
    const struct {
        const char* name;
        uint32_t route;
    } expected[] = {
        {"GetClassicDefaultDeviceNameCmd_Agent(0x0100)", 0}, {"GetClassicUserDeviceNameCmd_Agent(0x0100)", 0},
        {"GetFwVersionCmd_Agent(0x0100)", 0},                {"GetFwInfoCmd_Agent(0x0100)", 0},
        {"GetBdAddressCmd_Agent(0x0100)", 0},                {"GetClassicDefaultDeviceNameCmd_Partner(0x0100)", 3},
        {"GetClassicUserDeviceNameCmd_Partner(0x0100)", 3},  {"GetFwVersionCmd_Partner(0x0100)", 0},
        {"GetFwInfoCmd_Partner(0x0100)", 3},                 {"GetBdAddressCmd_Partner(0x0100)", 3},
    };
    ASSERT_EQ(task.mTaskCmdList.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(task.mTaskCmdList[i]->mName, expected[i].name);
        EXPECT_EQ(task.mTaskCmdList[i]->mCmdRecipient, expected[i].route) << expected[i].name;
    }
    // The version query names its side; the partner's goes to the agent unwrapped.
    EXPECT_EQ(task.mTaskCmdList[2]->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0x07, 0x1C, 0x00}));
    EXPECT_EQ(task.mTaskCmdList[7]->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0x07, 0x1C, 0x01}));
    // A relayed read: role byte, relay wrapper to 05 01, then the read itself.
    EXPECT_EQ(task.mTaskCmdList[5]->mRawPacket,
              (Bytes{0x80, 0x05, 0x5A, 0x0E, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x02,
                     0xF2, 0xE8, 0x03}));

    // Any connected-device type other than 0 puts the agent's copies on route 1.
    devices_.device->mConnectedDeviceType = 2;
    task.genTaskCmdList();
    ASSERT_EQ(task.mTaskCmdList.size(), 10u);
    EXPECT_EQ(task.mTaskCmdList[0]->mCmdRecipient, 1u);
    EXPECT_EQ(task.mTaskCmdList[7]->mCmdRecipient, 1u);
    EXPECT_EQ(task.mTaskCmdList[8]->mCmdRecipient, 3u);
}

TEST_F(DeviceInfoTaskTest, RolesChannelsAndRecordsBySideAndDeviceType) {
    const struct {
        const char* what;
        int32_t deviceType;
        uint8_t partner;
        uint8_t agentChannel;
        size_t commands;
        size_t records;
        int32_t agentRole, agentChannelOut, partnerChannelOut;
    } cases[] = {
        {"earbuds, agent on channel 0", 1, 1, 0, 10, 2, 101, 1, 2},
        {"earbuds, agent on channel 1", 1, 1, 1, 10, 2, 101, 2, 1},
        {"earbuds without partner", 1, 0, 0, 5, 1, 101, 1, -1},
        {"headset", 0, 0, 0, 5, 1, 1, 0, -1},
        {"headset with the partner flag", 0, 1, 1, 10, 1, 1, 0, -1},
        {"device type unset", -1, 1, 0, 10, 2, 101, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        devices_.device->mConnectedDeviceType = 0;
        devices_.device->mDeviceType = c.deviceType;
        devices_.device->gIsPartnerExisting = c.partner;
        devices_.device->mAgentChannelFlag = c.agentChannel;
        GetDeviceInfoTask task(kHandle);
        task.genTaskCmdList();
        ASSERT_EQ(task.mTaskCmdList.size(), c.commands);
        ASSERT_TRUE(answerAll(task, routed(sideAnswers(kAgent), c.commands == 10 ? sideAnswers(kPartner)
                                                                                   : std::vector<Bytes>{})));
        const auto result = task.getResult();
        EXPECT_EQ(result->type, 1012);
        EXPECT_EQ(result->status, 0);
        EXPECT_EQ(result->value1, 0.0);
        EXPECT_EQ(result->value2, 0.0);
        EXPECT_STREQ(result->message, "");
        const std::vector<DeviceInfo> list = deviceInfoListOf(*devices_.device);
        ASSERT_EQ(list.size(), c.records);
        EXPECT_EQ(list[0].role, c.agentRole);
        EXPECT_EQ(list[0].channel, c.agentChannelOut);
        EXPECT_EQ(list[0].is_agent, 1);
        EXPECT_EQ(list[0].kind, 16u);
        if (c.records == 2) {
            EXPECT_EQ(list[1].role, 102);
            EXPECT_EQ(list[1].channel, c.partnerChannelOut);
            EXPECT_EQ(list[1].is_agent, 0);
            EXPECT_EQ(list[1].kind, 16u);
        }
    }
}

TEST_F(DeviceInfoTaskTest, FieldsFromTheAnswers) {
    earbuds(0);
    GetDeviceInfoTask task(kHandle);
    task.genTaskCmdList();
    ASSERT_TRUE(answerAll(task, routed(sideAnswers(kAgent), sideAnswers(kPartner))));
    task.getResult();
    const std::vector<DeviceInfo> list = deviceInfoListOf(*devices_.device);
    ASSERT_EQ(list.size(), 2u);
    // Trailing blanks go; the user name wins over the default.
    EXPECT_EQ(list[0].device_name, "Studio");
    EXPECT_EQ(list[0].fw_version, "1.0.7");
    EXPECT_EQ(list[0].bd_address, "66:55:44:33:22:11");
    // Zero padding is not white space and stays in the fields.
    EXPECT_EQ(list[0].fw_info_1, std::string("KL") + std::string(18, '\0'));
    EXPECT_EQ(list[0].fw_info_2, std::string("MN") + std::string(18, '\0'));
    EXPECT_EQ(list[0].fw_info_3, list[0].fw_info_2);
    // No user name stored: the default name.
    EXPECT_EQ(list[1].device_name, "Vove Buds");
    EXPECT_EQ(list[1].fw_version, "1.0.6");
    EXPECT_EQ(list[1].bd_address, "F6:E5:D4:C3:B2:A1");
    EXPECT_EQ(list[1].fw_info_1.substr(0, 2), "PQ");
    EXPECT_EQ(list[1].fw_info_2.substr(0, 2), "RS");
    EXPECT_EQ(list[1].fw_info_3.substr(0, 2), "RS");

    DeviceInfoRecord agent;
    std::memset(&agent, 0x7F, sizeof agent);
    DeviceInfoRecord partner = agent;
    copyDeviceInfoRecords(*devices_.device, &agent, &partner);
    EXPECT_STREQ(agent.fw_info_1, "KL");
    EXPECT_STREQ(agent.fw_info_2, "MN");
    EXPECT_STREQ(agent.fw_info_3, "MN");
    EXPECT_STREQ(agent.role_name, "TWS_MASTER");
    EXPECT_STREQ(partner.role_name, "TWS_SLAVE");
    EXPECT_STREQ(partner.device_name, "Vove Buds");
}

// Items of length 0, absent answers and firmware information shorter than 40 bytes.
TEST_F(DeviceInfoTaskTest, MissingAndShortAnswersLeaveFieldsEmpty) {
    earbuds(0, false);
    const struct {
        const char* what;
        Side side;
        std::string name, info1, info2;
    } cases[] = {
        {"nothing stored", {"", {}, "", {}, {}, 0}, "", "", ""},
        {"25 bytes of firmware information", {"Def", {}, "9", padded("ABCDEFGHIJKLMNOPQRSTUVWXY", 25), {}, 0},
         "Def", "ABCDEFGHIJKLMNOPQRST", "UVWXY"},
        {"10 bytes of firmware information", {"Def", text(" \t\r\n"), "9", text("0123456789"), {}, 0}, "", "0123456789",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GetDeviceInfoTask task(kHandle);
        task.genTaskCmdList();
        ASSERT_TRUE(answerAll(task, routed(sideAnswers(c.side), {})));
        task.getResult();
        const std::vector<DeviceInfo> list = deviceInfoListOf(*devices_.device);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].device_name, c.name);
        EXPECT_EQ(list[0].fw_info_1, c.info1);
        EXPECT_EQ(list[0].fw_info_2, c.info2);
        EXPECT_EQ(list[0].fw_info_3, c.info2);
        if (c.side.address.empty()) {
            EXPECT_EQ(list[0].bd_address, "");
        }
    }

    // The partner flag set after the list was built: the partner's answers are absent and its
    // record's fields stay empty.
    GetDeviceInfoTask task(kHandle);
    task.genTaskCmdList();
    ASSERT_TRUE(answerAll(task, routed(sideAnswers(kAgent), {})));
    devices_.device->gIsPartnerExisting = 1;
    task.getResult();
    const std::vector<DeviceInfo> list = deviceInfoListOf(*devices_.device);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].device_name, "");
    EXPECT_EQ(list[1].fw_version, "");
    EXPECT_EQ(list[1].bd_address, "");
    EXPECT_EQ(list[1].role, 102);
}

TEST(DeviceInfoTextTest, Conversions) {
    EXPECT_EQ(bytesToColonHexString({0x11, 0x22, 0x33, 0x44, 0x55, 0x66}), "66:55:44:33:22:11");
    EXPECT_EQ(bytesToColonHexString({0x0A}), "0A");
    EXPECT_EQ(bytesToColonHexString({}), "");
    EXPECT_EQ(bytesToTrimmedString(text("ab \t\n\v\f\r")), "ab");
    EXPECT_EQ(bytesToTrimmedString(text(" a b ")), " a b");
    EXPECT_EQ(bytesToTrimmedString({'a', 0x00, ' '}), std::string("a\0", 2));
    EXPECT_EQ(bytesToTrimmedString({'a', 0xA0}), std::string("a\xA0"));
    EXPECT_EQ(bytesToTrimmedString(text("   ")), "");
    const std::map<int32_t, const char*> roles{{0, "NORMAL"},       {1, "MASTER"},     {2, "SLAVE"},   {101, "TWS_MASTER"},
                                               {102, "TWS_SLAVE"},  {3, "UNKNOWN"},    {-1, "UNKNOWN"}};
    for (const auto& r : roles) EXPECT_EQ(roleName(r.first), r.second);
}

TEST(DeviceInfoRecordTest, HostRecordLayoutAndCuts) {
    DeviceInfo info;
    info.setFwInfo2(std::string(100, 'b'));
    info.setFwInfo1("one");
    info.setFwInfo3(std::string("th\0ree", 6));
    info.setFwVersion(std::string(63, 'v'));
    info.setBdAddress("66:55:44:33:22:11");
    info.setDeviceName(std::string(100, 'n'));
    info.role = 102;
    info.is_agent = 7;
    info.kind = 16;
    info.channel = -1;
    unsigned char raw[sizeof(DeviceInfoRecord)];
    std::memset(raw, 0xEE, sizeof raw);
    auto* record = reinterpret_cast<DeviceInfoRecord*>(raw);
    fillDeviceInfoRecord(info, *record);
    auto field = [&](size_t offset) { return std::string(reinterpret_cast<const char*>(raw + offset)); };
    EXPECT_EQ(field(0), std::string(63, 'b'));
    EXPECT_EQ(field(64), "one");
    EXPECT_EQ(field(128), "th");
    EXPECT_EQ(field(192), std::string(63, 'v'));
    EXPECT_EQ(field(256), "66:55:44:33:22:11");
    EXPECT_EQ(field(320), std::string(63, 'n'));
    EXPECT_EQ(field(384), "");
    EXPECT_EQ(field(448), "");
    EXPECT_EQ(field(512), "TWS_SLAVE");
    for (size_t f = 0; f < 9; ++f) EXPECT_EQ(raw[f * 64 + 63], 0) << "field " << f << " is terminated";
    auto u32 = [&](size_t offset) {
        uint32_t v;
        std::memcpy(&v, raw + offset, 4);
        return v;
    };
    EXPECT_EQ(u32(576), 0u);
    EXPECT_EQ(u32(580), 1u);
    EXPECT_EQ(u32(584), 16u);
    EXPECT_EQ(u32(588), 0xFFFFFFFFu);
    EXPECT_EQ(u32(592), 0u);
}

TEST(DeviceInfoRecordTest, CopiesOnlyTheEntriesThatExist) {
    DazaruBaseDevice device(0x0100, nullptr);
    DeviceInfoRecord agent, partner;
    std::memset(&agent, 0x5A, sizeof agent);
    std::memset(&partner, 0x5A, sizeof partner);
    const DeviceInfoRecord untouched = partner;
    copyDeviceInfoRecords(device, &agent, &partner);
    EXPECT_EQ(std::memcmp(&agent, &untouched, sizeof agent), 0);

    DeviceInfo single;
    single.setDeviceName("Headset");
    single.role = 1;
    storeDeviceInfoList(device, {single});
    copyDeviceInfoRecords(device, &agent, &partner);
    EXPECT_STREQ(agent.device_name, "Headset");
    EXPECT_STREQ(agent.role_name, "MASTER");
    EXPECT_EQ(std::memcmp(&partner, &untouched, sizeof partner), 0);
    copyDeviceInfoRecords(device, nullptr, nullptr);
}

}  // namespace
