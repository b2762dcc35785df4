#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "mmi/device_info_cmd.h"
#include "tests/engine/common_queries_fixture.h"
#include "tests/mmi/mmi_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using mmitest::Bytes;
using mmitest::concat;
using mmitest::direct;
using mmitest::vove;

// An NV-read answer: status 0, key, stated length, data.
Bytes nvAnswer(uint16_t key, uint16_t stated, const Bytes& data) {
    return vove(0x5B, 0x0A0C,
                concat({0x00, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(stated),
                        static_cast<uint8_t>(stated >> 8)},
                       data));
}
Bytes nvAnswer(uint16_t key, const Bytes& data) { return nvAnswer(key, static_cast<uint16_t>(data.size()), data); }

Bytes versionAnswer(uint8_t role, uint8_t stated, const std::string& text) {
    return vove(0x5D, 0x1C07, concat({0x00, role, stated}, Bytes(text.begin(), text.end())));
}

class DeviceInfoCmdTest : public qtest::QueryTest {};

TEST_F(DeviceInfoCmdTest, FramesNamesAndMinimumLengths) {
    struct Row {
        std::function<std::shared_ptr<BaseVovePacket>()> make;
        const char* name;
        uint32_t minLength;      // an NV read's: the empty item's answer
        uint32_t dataMinLength;  // an NV read's answer that carries data; 0 for the version query
        uint8_t respType;
        Bytes frame;
    };
    const uint16_t h = qtest::kHandle;
    auto built = [](auto cmd) {
        Bytes out;
        cmd->genPacket(out);
        return std::shared_ptr<BaseVovePacket>(cmd);
    };
    const Row rows[] = {
        {[&] { return built(std::make_shared<GetClassicDefaultDeviceNameCmd>(h)); }, "GetClassicDefaultDeviceNameCmd(0x0100)",
         11, 11, 0x5B, {0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x02, 0xF2, 0xE8, 0x03}},
        {[&] { return built(std::make_shared<GetClassicUserDeviceNameCmd>(h)); }, "GetClassicUserDeviceNameCmd(0x0100)", 11,
         11, 0x5B, {0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x03, 0xF2, 0xE8, 0x03}},
        {[&] { return built(std::make_shared<GetFwInfoCmd>(h)); }, "GetFwInfoCmd(0x0100)", 11, 51, 0x5B,
         {0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x00, 0xF5, 0xE8, 0x03}},
        {[&] { return built(std::make_shared<GetBdAddressCmd>(h)); }, "GetBdAddressCmd(0x0100)", 11, 27, 0x5B,
         {0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0xB0, 0xF2, 0xE8, 0x03}},
        {[&] { return built(std::make_shared<GetFwVersionCmd>(h, 0)); }, "GetFwVersionCmd(0x0100)", 9, 0, 0x5D,
         {0x00, 0x05, 0x5A, 0x03, 0x00, 0x07, 0x1C, 0x00}},
        {[&] { return built(std::make_shared<GetFwVersionCmd>(h, 1)); }, "GetFwVersionCmd(0x0100)", 9, 0, 0x5D,
         {0x00, 0x05, 0x5A, 0x03, 0x00, 0x07, 0x1C, 0x01}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto cmd = row.make();
        EXPECT_EQ(cmd->mName, row.name);
        EXPECT_EQ(cmd->mMinRespLength, row.minLength);
        if (row.dataMinLength != 0) {
            const auto* read = dynamic_cast<const MmiNvReadCmd*>(cmd.get());
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->mMinDataRespLength, row.dataMinLength);
        }
        EXPECT_EQ(cmd->mRespType, row.respType);
        EXPECT_EQ(cmd->mTimeout, 2000u);
        EXPECT_EQ(cmd->mMaxRetry, 3u);
        EXPECT_EQ(cmd->mRawPacket, row.frame);
    }
}

// The firmware-information and address keys follow the chip code of the handle's device, which
// a remote device behind the local one may decide.
TEST_F(DeviceInfoCmdTest, ChipCodeChoosesTheKeys) {
    const struct {
        int32_t own;
        int32_t mode;
        int32_t remoteAt80;  // 0: no remote device
        int32_t remoteAt00;
        uint16_t fwKey;
        uint16_t addrKey;
    } cases[] = {
        {100, 0, 0, 0, 0xF500, 0xF2B0},     {101, 0, 0, 0, 0x1003, 0x183D},
        {-1, 0, 0, 0, 0xF500, 0xF2B0},      {250, 0, 0, 0, 0x1003, 0x183D},
        {100, 2, 101, 0, 0x1003, 0x183D},   {101, 2, 100, 0, 0xF500, 0xF2B0},
        {100, 1, 101, 0, 0xF500, 0xF2B0},   {100, 4, 101, 0, 0xF500, 0xF2B0},
        {100, 1, 0, 101, 0x1003, 0x183D},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "own " << c.own << " mode " << c.mode << " remote80 " << c.remoteAt80
                                        << " remote00 " << c.remoteAt00);
        device->remotes.clear();
        device->mChipCode = c.own;
        device->mConnectionMode = c.mode;
        if (c.remoteAt80) device->addRemote(0x0180)->mChipCode = c.remoteAt80;
        if (c.remoteAt00) device->addRemote(0x0100)->mChipCode = c.remoteAt00;
        EXPECT_EQ(GetFwInfoCmd(qtest::kHandle).mNvKey, c.fwKey);
        EXPECT_EQ(GetBdAddressCmd(qtest::kHandle).mNvKey, c.addrKey);
        // The names keep their fixed keys.
        EXPECT_EQ(GetClassicDefaultDeviceNameCmd(qtest::kHandle).mNvKey, 0xF202);
        EXPECT_EQ(GetClassicUserDeviceNameCmd(qtest::kHandle).mNvKey, 0xF203);
    }
    // A handle without a device reads the older keys.
    EXPECT_EQ(GetFwInfoCmd(0x0500).mNvKey, 0xF500);
}

TEST_F(DeviceInfoCmdTest, NvAnswerChecks) {
    LogCapture log(qtest::kHandle >> 8);
    const Bytes fortyBytes(40, 'A');
    const Bytes addressItem{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                            0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const struct {
        const char* what;
        std::function<std::shared_ptr<BaseVovePacket>()> make;
        Bytes answer;
        bool accepted;
        bool hasRecord;
        Bytes record;
    } cases[] = {
        {"user name", [] { return std::make_shared<GetClassicUserDeviceNameCmd>(qtest::kHandle); },
         nvAnswer(0xF203, {'S', 't'}), true, true, {'S', 't'}},
        {"user name echoing the default key",
         [] { return std::make_shared<GetClassicUserDeviceNameCmd>(qtest::kHandle); }, nvAnswer(0xF202, {'S'}), false,
         false, {}},
        {"empty user name", [] { return std::make_shared<GetClassicUserDeviceNameCmd>(qtest::kHandle); },
         nvAnswer(0xF203, {}), true, false, {}},
        {"name stating more than it holds",
         [] { return std::make_shared<GetClassicDefaultDeviceNameCmd>(qtest::kHandle); }, nvAnswer(0xF202, 9, {'a', 'b'}),
         false, false, {}},
        {"refused read", [] { return std::make_shared<GetClassicDefaultDeviceNameCmd>(qtest::kHandle); },
         vove(0x5B, 0x0A0C, {0x01, 0x02, 0xF2, 0x00, 0x00}), false, false, {}},
        {"firmware information", [] { return std::make_shared<GetFwInfoCmd>(qtest::kHandle); },
         nvAnswer(0xF500, fortyBytes), true, true, fortyBytes},
        {"firmware information shorter than its minimum", [] { return std::make_shared<GetFwInfoCmd>(qtest::kHandle); },
         nvAnswer(0xF500, Bytes(39, 'A')), false, false, {}},
        {"short stated firmware information", [] { return std::make_shared<GetFwInfoCmd>(qtest::kHandle); },
         nvAnswer(0xF500, 25, fortyBytes), true, true, Bytes(25, 'A')},
        {"firmware information stating more than it holds", [] { return std::make_shared<GetFwInfoCmd>(qtest::kHandle); },
         nvAnswer(0xF500, 41, fortyBytes), false, false, {}},
        {"address", [] { return std::make_shared<GetBdAddressCmd>(qtest::kHandle); }, nvAnswer(0xF2B0, addressItem),
         true, true, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
        {"address item stating less than it holds", [] { return std::make_shared<GetBdAddressCmd>(qtest::kHandle); },
         nvAnswer(0xF2B0, 3, addressItem), true, true, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
        {"address with the other key", [] { return std::make_shared<GetBdAddressCmd>(qtest::kHandle); },
         nvAnswer(0x183D, addressItem), false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        const auto cmd = c.make();
        EXPECT_EQ(cmd->respParser(direct(0x00, c.answer)), c.accepted);
        ASSERT_EQ(cmd->mResults.size(), c.hasRecord ? 1u : 0u);
        if (c.hasRecord) {
            EXPECT_EQ(cmd->mResults[0]->mData, c.record);
        }
    }
    log.clear();
    GetClassicUserDeviceNameCmd cmd(qtest::kHandle);
    EXPECT_FALSE(cmd.respParser(direct(0x00, nvAnswer(0xF202, {'S'}))));
    EXPECT_TRUE(log.contains("check nv id fail!"));
}

TEST_F(DeviceInfoCmdTest, FirmwareVersionAnswerChecks) {
    LogCapture log(qtest::kHandle >> 8);
    GetFwVersionCmd agent(qtest::kHandle, 0);
    EXPECT_FALSE(agent.respParser(direct(0x00, versionAnswer(1, 3, "1.2"))));
    EXPECT_TRUE(log.contains("check role fail!"));
    // A stated length past the frame is refused, never read.
    EXPECT_FALSE(agent.respParser(direct(0x00, versionAnswer(0, 9, "1.2"))));
    EXPECT_FALSE(agent.respParser(direct(0x00, vove(0x5B, 0x1C07, {0x00, 0x00, 0x03, '1', '.', '2'}))));
    EXPECT_TRUE(agent.mResults.empty());
    EXPECT_TRUE(agent.respParser(direct(0x00, versionAnswer(0, 3, "1.2.3"))));
    ASSERT_EQ(agent.mResults.size(), 1u);
    EXPECT_EQ(agent.mResults[0]->mData, (Bytes{'1', '.', '2'}));

    GetFwVersionCmd partner(qtest::kHandle, 1);
    EXPECT_TRUE(partner.respParser(direct(0x00, versionAnswer(1, 0, ""))));
    ASSERT_EQ(partner.mResults.size(), 1u);
    EXPECT_TRUE(partner.mResults[0]->mData.empty());
}

}  // namespace
