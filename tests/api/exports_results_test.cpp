// The device-information and product-category fetching exports, fed by device-information
// queries that a local device runs against the simulated earbuds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "tests/api/earbud_pair_fixture.h"

namespace {

using ctltest::Event;
using ctltest::Recorder;

using Bytes = std::vector<uint8_t>;

using pairtest::kAgentAddress;
using pairtest::kPartnerAddress;

// Sets the whole record, padding included, to one byte value, so a field or text tail that an
// export leaves alone still shows the pattern afterwards.
DzDeviceInfoResult filled(uint8_t byte) {
    DzDeviceInfoResult r;
    std::memset(&r, byte, sizeof r);
    return r;
}

// Compares the raw bytes rather than the texts, so a single byte written anywhere in a record
// counts as a change, even behind a terminator.
bool sameBytes(const DzDeviceInfoResult& a, const DzDeviceInfoResult& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The pair's agent has a user name with trailing blanks.
class DeviceInfoExportTest : public pairtest::EarbudPairFixture {
protected:
    // The name is the agent's user name, two blanks at its end. The clock factor goes straight to
    // the fixture; the tests that have to sit through a time-out raise it.
    explicit DeviceInfoExportTest(double clockFactor = 1.0) : EarbudPairFixture(clockFactor, "Studio One  ") {}

    // Queues the query and returns the record that ended it (not the start notifications).
    Event query() {
        return run([] { GetDeviceInfoEx(kHandle); });
    }

    // (channel, command id, or the inner id of a relay) of every frame sent.
    std::vector<std::pair<uint8_t, uint16_t>> sent() const {
        // Makes a relayed command comparable with a direct one. A frame with id 0x0D01 carries
        // another command whose id lies in bytes 12 and 13, low byte first: 0C 0A there gives
        // 0x0A0C. The size check guards both reads, and a shorter relay frame keeps the id 0x0D01.
        std::vector<std::pair<uint8_t, uint16_t>> out;
        for (const sim::SimFrame& f : dev->commands()) {
            uint16_t id = f.cmdId();
            if (id == 0x0D01 && f.bytes.size() >= 14) id = static_cast<uint16_t>(f.bytes[12] | f.bytes[13] << 8);
            out.emplace_back(f.channel, id);
        }
        return out;
    }
};

class DeviceInfoExportTimeoutTest : public DeviceInfoExportTest {
protected:
    DeviceInfoExportTimeoutTest() : DeviceInfoExportTest(50.0) {}
};

TEST_F(DeviceInfoExportTest, EarbudPairFillsBothRecordsForEitherAgentChannel) {
    // Both values of the agent channel flag are run with the same expectations for the frames;
    // just the channel numbers in the two records may differ.
    for (uint8_t channel : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "agent channel " << int(channel));
        // Drops the frames of the start-up or of the previous round, because the sent frames are
        // compared as one complete list.
        dev->clearRecords();
        device->mAgentChannelFlag = channel;
        const Event result = query();
        EXPECT_EQ(result.type, 1012);
        EXPECT_EQ(result.status, 0);

        // Agent's five on its own route, then the partner's relayed, its version asked of the agent.
        const std::vector<std::pair<uint8_t, uint16_t>> expected{
            {0x00, 0x0A0C}, {0x00, 0x0A0C}, {0x00, 0x1C07}, {0x00, 0x0A0C}, {0x00, 0x0A0C},
            {0x80, 0x0A0C}, {0x80, 0x0A0C}, {0x00, 0x1C07}, {0x80, 0x0A0C}, {0x80, 0x0A0C}};
        EXPECT_EQ(sent(), expected);
        const auto frames = dev->commands();
        ASSERT_EQ(frames.size(), 10u);
        // The two 0x1C07 frames go out on the same route, so their payload alone tells whose
        // version is asked for: 0 for the agent, 1 for the partner.
        EXPECT_EQ(frames[2].payload(), Bytes{0x00});
        EXPECT_EQ(frames[7].payload(), Bytes{0x01});

        // The fill is neither zero nor a value expected below, so a field the export failed to
        // write could not pass by chance.
        DzDeviceInfoResult agent = filled(0xAB);
        DzDeviceInfoResult partner = filled(0xAB);
        GetDeviceInfoResultEx(kHandle, &agent, &partner);
        EXPECT_STREQ(agent.fw_info_1, "KR7731-HW2");
        EXPECT_STREQ(agent.fw_info_2, "BUILD-0420");
        EXPECT_STREQ(agent.fw_info_3, "BUILD-0420");
        EXPECT_STREQ(agent.fw_version, "2.1.0");
        EXPECT_STREQ(agent.bd_address, "66:55:44:33:22:11");
        EXPECT_STREQ(agent.device_name, "Studio One");  // trailing blanks trimmed
        EXPECT_STREQ(agent.reserved_text_1, "");
        EXPECT_STREQ(agent.reserved_text_2, "");
        EXPECT_STREQ(agent.role_name, "TWS_MASTER");
        EXPECT_EQ(agent.reserved_1, 0u);
        EXPECT_EQ(agent.is_agent, 1u);
        EXPECT_EQ(agent.kind, 16u);
        // The flag gives the agent's side and the partner gets the other one: flag 0 yields 1 and
        // 2, flag 1 yields 2 and 1.
        EXPECT_EQ(agent.channel, channel ? 2 : 1);
        EXPECT_EQ(agent.reserved_2, 0u);

        EXPECT_STREQ(partner.device_name, "Vove Buds");  // empty user name: the default name
        EXPECT_STREQ(partner.bd_address, "F6:E5:D4:C3:B2:A1");
        EXPECT_STREQ(partner.fw_version, "2.0.9");
        EXPECT_STREQ(partner.fw_info_1, "KR7731-HW2");
        EXPECT_STREQ(partner.fw_info_2, "BUILD-0419");
        EXPECT_STREQ(partner.fw_info_3, "BUILD-0419");
        EXPECT_STREQ(partner.role_name, "TWS_SLAVE");
        EXPECT_EQ(partner.is_agent, 0u);
        EXPECT_EQ(partner.kind, 16u);
        EXPECT_EQ(partner.channel, channel ? 1 : 2);
        // The unused tail of a text field is zero, not the caller's bytes.
        EXPECT_EQ(agent.device_name[63], '\0');
        // "TWS_MASTER" has ten characters, so index 20 lies well past its terminator and would
        // still hold 0xAB if just the string had been copied.
        EXPECT_EQ(agent.role_name[20], '\0');
    }
}

TEST_F(DeviceInfoExportTest, SingleDevicesFillOnlyTheAgentRecord) {
    // The command count and the records follow different inputs. The partner flag decides whether
    // five or ten commands are sent, while a device of type 0 gets no partner record even when all
    // ten ran.
    struct Case {
        const char* what;
        int32_t deviceType;
        uint8_t partnerFlag;
        size_t commands;
        const char* role;
        int32_t channel;
    };
    const std::vector<Case> cases = {
        {"headset", 0, 0, 5, "MASTER", 0},
        {"headset with the partner flag set", 0, 1, 10, "MASTER", 0},
        {"earbud without partner", 1, 0, 5, "TWS_MASTER", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dev->clearRecords();
        // Both fields must be set before the query, since it reads them to decide what to ask and
        // how to name the role.
        device->mDeviceType = c.deviceType;
        device->gIsPartnerExisting = c.partnerFlag;
        EXPECT_EQ(query().type, 1012);
        EXPECT_EQ(dev->commands().size(), c.commands);

        DzDeviceInfoResult agent = filled(0x00);
        DzDeviceInfoResult partner = filled(0xAB);
        const DzDeviceInfoResult untouched = partner;
        GetDeviceInfoResultEx(kHandle, &agent, &partner);
        EXPECT_STREQ(agent.role_name, c.role);
        EXPECT_EQ(agent.channel, c.channel);
        EXPECT_EQ(agent.is_agent, 1u);
        EXPECT_EQ(agent.kind, 16u);
        EXPECT_STREQ(agent.bd_address, "66:55:44:33:22:11");
        // This also holds for the headset with the flag set, where the query did ask the partner.
        EXPECT_TRUE(sameBytes(partner, untouched));
    }
}

TEST_F(DeviceInfoExportTest, ChipCodeChoosesTheKeysAndARegisteredRemoteDeviceOverridesIt) {
    // Firmware information, then address.
    const std::vector<uint16_t> oldKeys{0xF500, 0xF2B0};
    const std::vector<uint16_t> newKeys{0x1003, 0x183D};
    struct Case {
        int32_t own;
        bool remote;  // on connection mode 2, a remote device 0x80 is listed for the handle
        int32_t remoteChip;
        // Refers to one of the two key lists above, which therefore have to outlive the table.
        const std::vector<uint16_t>& keys;
    };
    // The rows with a remote device stand last because nothing in the loop takes the remote device
    // or connection mode 2 away again. The pairs 101 with 100 and 111 with -1 show that the remote
    // chip code wins even when it leads back to the older keys.
    const std::vector<Case> cases = {
        {-1, false, 0, oldKeys},  {1, false, 0, oldKeys},   {100, false, 0, oldKeys},
        {101, false, 0, newKeys}, {111, false, 0, newKeys}, {113, false, 0, newKeys},
        {-1, true, 101, newKeys}, {101, true, 100, oldKeys}, {111, true, -1, oldKeys},
    };
    // Without a partner a query reads the agent's values alone, so each expected list stays at two
    // keys.
    device->gIsPartnerExisting = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own " << c.own << ", remote " << c.remote << " " << c.remoteChip);
        device->mChipCode = c.own;
        if (c.remote) {
            device->mConnectionMode = 2;
            device->reportConnectedRemoteDevice(0x80);
            auto remote = device->findRemoteDevice(0x0080);
            ASSERT_NE(remote, nullptr);
            remote->mChipCode = c.remoteChip;
        }
        // The simulation keeps its reads across queries, so this mark separates those of the
        // coming query from the start-up's and the earlier rounds'.
        const size_t readsBefore = earbuds->reads().size();
        EXPECT_EQ(query().type, 1012);
        std::vector<uint16_t> keys;
        const auto reads = earbuds->reads();
        // The reads of 0xF202 and 0xF203 are skipped. What remains are the keys that depend on the
        // chip code, in the order they were read.
        for (size_t i = readsBefore; i < reads.size(); ++i)
            if (reads[i].second != 0xF202 && reads[i].second != 0xF203) keys.push_back(reads[i].second);
        EXPECT_EQ(keys, c.keys);
        DzDeviceInfoResult agent = filled(0);
        GetDeviceInfoResultEx(kHandle, &agent, nullptr);
        EXPECT_STREQ(agent.bd_address, "66:55:44:33:22:11");  // the sim holds the address under both keys
    }
}

// The key numbering as the start-up's own product-category and KVFS queries leave it.
struct StartUpKeysCase {
    // The category and KVFS bytes are what the simulated device answers at start-up; the last two
    // fields are what must follow from them.
    const char* category;
    Bytes kvfs;  // empty: the category reports at once, no KVFS read
    int32_t chipCode;
    bool newerKeys;
};

class DeviceInfoStartUpKeysTest : public pairtest::EarbudPairFixture,
                                  public testing::WithParamInterface<StartUpKeysCase> {
protected:
    // The answers go in through the constructor because the start-up queries are over before the
    // test body runs. The test parameter is already available at this point.
    DeviceInfoStartUpKeysTest() : EarbudPairFixture(1.0, "Studio One  ", GetParam().category, GetParam().kvfs) {}
};

TEST_P(DeviceInfoStartUpKeysTest, ReadsTheKeysOfTheChipCode) {
    const StartUpKeysCase& c = GetParam();
    // Nothing in this test sets the chip code, so the value checked here is the one the start-up
    // derived.
    EXPECT_EQ(device->mChipCode.load(), c.chipCode);
    const std::vector<uint16_t> expected =
        c.newerKeys ? std::vector<uint16_t>{0x1003, 0x183D} : std::vector<uint16_t>{0xF500, 0xF2B0};
    device->gIsPartnerExisting = 0;
    const size_t readsBefore = earbuds->reads().size();
    EXPECT_EQ(run([] { GetDeviceInfoEx(kHandle); }).type, 1012);
    std::vector<uint16_t> keys;
    const auto reads = earbuds->reads();
    for (size_t i = readsBefore; i < reads.size(); ++i)
        if (reads[i].second != 0xF202 && reads[i].second != 0xF203) keys.push_back(reads[i].second);
    EXPECT_EQ(keys, expected);
}

// The first product gets chip code 111 without a KVFS read. For the other one the category is not
// enough: a KVFS byte of 1 gives chip code 2 and the older keys, a byte of 2 gives 101 and the
// newer ones.
INSTANTIATE_TEST_SUITE_P(Products, DeviceInfoStartUpKeysTest,
                         testing::Values(StartUpKeysCase{"KR7756_HEADSET", {}, 111, true},
                                         StartUpKeysCase{"KR7734_EARBUDS", {1}, 2, false},
                                         StartUpKeysCase{"KR7734_EARBUDS", {2}, 101, true}));

TEST_F(DeviceInfoExportTest, TextsAreCutAtSixtyThreeCharactersAndAtAZeroByte) {
    // The name field holds 64 bytes, so 63 characters and the terminator fit; 100 is clearly
    // beyond that.
    const std::string longName(100, 'n');
    Bytes padded{'P', 'a', 'd'};
    // Three letters and nine zero bytes: the stored length is 12, but the text has to end at the
    // first zero.
    padded.resize(12, 0x00);
    earbuds->update([&](sim::EarbudPairSim& s) {
        s.agent.nv[0xF203] = Bytes(longName.begin(), longName.end());
        s.partner.nv[0xF203] = padded;
    });
    EXPECT_EQ(query().type, 1012);
    DzDeviceInfoResult agent = filled(0xAB);
    DzDeviceInfoResult partner = filled(0xAB);
    GetDeviceInfoResultEx(kHandle, &agent, &partner);
    EXPECT_EQ(std::string(agent.device_name), longName.substr(0, 63));
    EXPECT_STREQ(partner.device_name, "Pad");
    // A name of exactly 63 characters comes back whole.
    earbuds->update([&](sim::EarbudPairSim& s) { s.agent.nv[0xF203] = Bytes(63, 'x'); });
    // The agent's record still holds the 63 letters of the first round, so the check below needs
    // the new query to have replaced them.
    EXPECT_EQ(query().type, 1012);
    GetDeviceInfoResultEx(kHandle, &agent, nullptr);
    EXPECT_EQ(std::string(agent.device_name), std::string(63, 'x'));
}

TEST_F(DeviceInfoExportTest, NothingIsWrittenBeforeAQueryForAnUnknownHandleOrIntoANullRecord) {
    DzDeviceInfoResult agent = filled(0xCD);
    DzDeviceInfoResult partner = filled(0xCD);
    const DzDeviceInfoResult untouched = agent;
    GetDeviceInfoResultEx(kHandle, &agent, &partner);  // no query yet
    EXPECT_TRUE(sameBytes(agent, untouched));
    EXPECT_TRUE(sameBytes(partner, untouched));

    EXPECT_EQ(query().type, 1012);
    // By now a finished query has left records behind, so it is the handle alone that keeps the
    // buffers untouched.
    GetDeviceInfoResultEx(0x0700, &agent, &partner);  // names no device
    EXPECT_TRUE(sameBytes(agent, untouched));
    EXPECT_TRUE(sameBytes(partner, untouched));
    GetDeviceInfoResultEx(kHandle, nullptr, nullptr);
    // A null agent pointer must not stop the partner's record from being written.
    GetDeviceInfoResultEx(kHandle, nullptr, &partner);
    EXPECT_STREQ(partner.role_name, "TWS_SLAVE");
}

TEST_F(DeviceInfoExportTest, ASecondQueryReplacesBothRecords) {
    EXPECT_EQ(query().type, 1012);
    // One value changes on each side, so that a query renewing just one of the two records would
    // show.
    earbuds->update([](sim::EarbudPairSim& s) {
        s.agent.nv[0xF203] = {'N', 'e', 'w'};
        s.partner.fwVersion = "3.0.0";
    });
    EXPECT_EQ(query().type, 1012);
    DzDeviceInfoResult agent = filled(0);
    DzDeviceInfoResult partner = filled(0);
    GetDeviceInfoResultEx(kHandle, &agent, &partner);
    EXPECT_STREQ(agent.device_name, "New");
    EXPECT_STREQ(partner.fw_version, "3.0.0");
}

TEST_F(DeviceInfoExportTimeoutTest, AFailedQueryKeepsThePreviousRecords) {
    EXPECT_EQ(query().type, 1012);
    // Holds the records of the good query; they are compared byte for byte with what the export
    // returns after the failed one.
    DzDeviceInfoResult before[2];
    GetDeviceInfoResultEx(kHandle, &before[0], &before[1]);

    // The partner has gone while the flag still says it exists: its relayed reads time out.
    earbuds->update([](sim::EarbudPairSim& s) {
        s.partnerPresent = false;
        // The agent is asked before the partner, so this new name can be read before the time-out.
        // It must still not reach the record, which shows that records are replaced only by a
        // query that completes.
        s.agent.nv[0xF203] = {'L', 'o', 's', 't'};
    });
    const Event failed = query();
    EXPECT_EQ(failed.status, 2);
    // Searching backwards from position 0 tests for a prefix, which leaves the rest of the message
    // open.
    EXPECT_EQ(failed.message.rfind("GET_DEVICE_INFO->GetClassicDefaultDeviceNameCmd_Partner(0x0000):", 0), 0u)
        << failed.message;

    DzDeviceInfoResult after[2];
    // Zeroed so that a call that wrote nothing could not match the earlier records.
    std::memset(after, 0, sizeof after);
    GetDeviceInfoResultEx(kHandle, &after[0], &after[1]);
    EXPECT_TRUE(sameBytes(after[0], before[0]));
    EXPECT_TRUE(sameBytes(after[1], before[1]));
    EXPECT_STREQ(after[0].device_name, "Studio One");
}

TEST_F(DeviceInfoExportTest, ProductCategoryIsTheDevicesOrTwentySixWhenUnknown) {
    // The start-up query has recognised the pair.
    EXPECT_NE(device->mProductCategory.load(), 26);
    // The check above matters here: were the category 26, a real answer could not be told from the
    // one for an unknown device.
    EXPECT_EQ(GetProductCategoryEx(kHandle), device->mProductCategory.load());
    device->mProductCategory = 3;
    EXPECT_EQ(GetProductCategoryEx(kHandle), 3);
    EXPECT_EQ(GetProductCategoryEx(0x0700), 26);
    device->reportConnectedRemoteDevice(0x80);
    auto remote = device->findRemoteDevice(0x0080);
    ASSERT_NE(remote, nullptr);
    remote->mProductCategory = 11;
    // The remote device answers with its own category, 11, although the local device is set to 3.
    EXPECT_EQ(GetProductCategoryEx(0x0080), 11);
}

}  // namespace
