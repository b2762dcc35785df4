#include <gtest/gtest.h>

#include <memory>

#include "mmi/module_setting_task.h"
#include "tests/mmi/mmi_test_support.h"
#include "tests/sim/module_settings_service.h"
#include "tests/sim/sim_device.h"

namespace {
using sim::Bytes;
using sim::Earbud;

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Talks to the simulated device the way the HID link does: one output report per frame and
// input reports polled until one carries data.
class MmiSimHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dev_ = sim::SimDevice::create(0x1234, 0x5678);
        pair_ = std::make_unique<sim::EarbudPairSim>(dev_);
        settings_ = sim::addModuleSettings(*pair_);
        pair_->mapChannel(0x80, &pair_->agent);
    }
    void send(uint8_t channel, const Bytes& frame) {
        Bytes report = cat({0x06, static_cast<uint8_t>(frame.size()), channel}, frame);
        report.resize(64, 0);
        ASSERT_EQ(dev_->writeReport(0, dev_->generation(), report.data(), report.size()), 64);
    }
    // The bytes of the next report that carries any, with its channel first; empty if none.
    Bytes receive() {
        for (int i = 0; i < 4; ++i) {
            uint8_t buffer[64] = {};
            EXPECT_EQ(dev_->getInputReport(0, dev_->generation(), buffer, sizeof buffer), 64);
            if (buffer[1] != 0) return Bytes(buffer + 2, buffer + 3 + buffer[1]);
        }
        return {};
    }
    std::shared_ptr<sim::SimDevice> dev_;
    std::unique_ptr<sim::EarbudPairSim> pair_;
    std::shared_ptr<sim::MmiSettingStore> settings_;
};

TEST_F(MmiSimHandlersTest, AnswersTheByteExamples) {
    // Touch get for module 0, touch on.
    send(0x80, {0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, 0x00, 0x00});
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5B, 0x06, 0x00, 0x83, 0x2C, 0x00, 0x00, 0x00, 0x01}));

    // Sidetone on, then level 10.
    send(0x00, {0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x07, 0x00, 0x01});
    EXPECT_EQ(receive(), (Bytes{0x00, 0x05, 0x5B, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x07, 0x00}));
    send(0x00, {0x05, 0x5A, 0x06, 0x00, 0x82, 0x2C, 0x06, 0x00, 0x0A, 0x00});
    EXPECT_EQ(receive(), (Bytes{0x00, 0x05, 0x5B, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x06, 0x00}));
    EXPECT_EQ(settings_->get(Earbud::Agent, 7), (Bytes{0x01}));
    EXPECT_EQ(settings_->get(Earbud::Agent, 6), (Bytes{0x0A, 0x00}));

    // Passthrough set answer carries the module only.
    send(0x80, {0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x08, 0x00, 0x01});
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5B, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x08, 0x00}));

    // Auto power-off 5 minutes, read back as enable word and 300 s.
    send(0x80, {0x05, 0x5A, 0x08, 0x00, 0x82, 0x2C, 0x01, 0x00, 0x01, 0x00, 0x2C, 0x01});
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5B, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x01, 0x00}));
    send(0x80, {0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, 0x01, 0x00});
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5B, 0x09, 0x00, 0x83, 0x2C, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2C, 0x01}));
    // Disabled: the enable word alone.
    send(0x80, {0x05, 0x5A, 0x08, 0x00, 0x82, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    receive();
    send(0x80, {0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, 0x01, 0x00});
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5B, 0x07, 0x00, 0x83, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(settings_->setCount(Earbud::Agent), 5);
}

TEST_F(MmiSimHandlersTest, UnknownModulesAndShortPayloadsFail) {
    send(0x80, {0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, 0x05, 0x00});
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5B, 0x05, 0x00, 0x83, 0x2C, 0x01, 0x05, 0x00}));
    send(0x80, {0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x06, 0x00, 0x0A});  // level needs two bytes
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5B, 0x05, 0x00, 0x82, 0x2C, 0x01, 0x06, 0x00}));
    EXPECT_EQ(settings_->get(Earbud::Agent, 6), (Bytes{0x0A, 0x00}));
    send(0x80, {0x05, 0x5A, 0x02, 0x00, 0x83, 0x2C});
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5B, 0x03, 0x00, 0x83, 0x2C, 0x01}));
}

TEST_F(MmiSimHandlersTest, PartnerThroughTheRelayHasItsOwnStore) {
    settings_->set(Earbud::Partner, 0, {0x00});
    const Bytes inner{0x05, 0x5A, 0x04, 0x00, 0x83, 0x2C, 0x00, 0x00};
    send(0x80, cat({0x05, 0x5A, 0x0C, 0x00, 0x01, 0x0D, 0x05, 0x01}, inner));
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5D, 0x0E, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x05, 0x5B, 0x06, 0x00, 0x83,
                                0x2C, 0x00, 0x00, 0x00, 0x00}));

    const Bytes set{0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x09, 0x00, 0x02};
    send(0x80, cat({0x05, 0x5A, 0x0D, 0x00, 0x01, 0x0D, 0x05, 0x01}, set));
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5D, 0x0D, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x05, 0x5B, 0x05, 0x00, 0x82,
                                0x2C, 0x00, 0x09, 0x00}));
    EXPECT_EQ(settings_->get(Earbud::Partner, 9), (Bytes{0x02}));
    EXPECT_EQ(settings_->get(Earbud::Agent, 9), (Bytes{0x00}));
    EXPECT_EQ(settings_->setCount(Earbud::Partner), 1);

    // A missing partner never answers.
    pair_->update([](sim::EarbudPairSim& p) { p.partnerPresent = false; });
    send(0x80, cat({0x05, 0x5A, 0x0C, 0x00, 0x01, 0x0D, 0x05, 0x01}, inner));
    EXPECT_TRUE(receive().empty());
}

TEST_F(MmiSimHandlersTest, SettingChangesAreReportedUnasked) {
    sim::notifyMmiSettingChange(*dev_, *settings_, 0x80, Earbud::Agent, 0, 0);
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5C, 0x05, 0x00, 0x82, 0x2C, 0x00, 0x00, 0x00}));
    EXPECT_EQ(settings_->get(Earbud::Agent, 0), (Bytes{0x00}));

    // The sidetone level is a signed 16-bit value: 11 bytes with the routing byte.
    sim::notifyMmiSettingChange(*dev_, *settings_, 0x80, Earbud::Agent, 6, -3);
    EXPECT_EQ(receive(), (Bytes{0x80, 0x05, 0x5C, 0x06, 0x00, 0x82, 0x2C, 0x06, 0x00, 0xFD, 0xFF}));
    EXPECT_EQ(settings_->get(Earbud::Agent, 6), (Bytes{0xFD, 0xFF}));
}

// The library's frames, answered by the simulated earbuds, read back by the library's checks.
TEST_F(MmiSimHandlersTest, TasksRoundTripThroughTheSimulatedEarbuds) {
    mmitest::TwoDevices devices;
    devices.device->gIsPartnerExisting = 1;
    auto run = [this](DazaruBaseTask& task) {
        task.genTaskCmdList();
        for (auto& packet : task.mTaskCmdList) {
            const Bytes& raw = packet->mRawPacket;
            send(raw[0], Bytes(raw.begin() + 1, raw.end()));
            ASSERT_TRUE(packet->respParser(receive())) << packet->mName;
            task.setResults(packet->mName, packet->mResults);
        }
    };
    SetSidetoneStateTask set(mmitest::kHandle, 1, 0x0123);
    run(set);
    GetSidetoneStateTask get(mmitest::kHandle);
    run(get);
    EXPECT_EQ(get.getResult()->value1, 1.0);
    EXPECT_EQ(get.getResult()->value2, 291.0);

    SetAutoPowerOffStatusTask power(mmitest::kHandle, 7);
    run(power);
    GetAutoPowerOffStatusTask powerGet(mmitest::kHandle);
    run(powerGet);
    EXPECT_EQ(powerGet.getResult()->value1, 7.0);

    // Both sides of one command, the partner's relayed.
    settings_->set(Earbud::Partner, 8, {0x01});
    DazaruBaseTask both(mmitest::kHandle, 56);
    const MmiSideCmds cmds = appendAgentAndPartnerCmds(
        both, readMmiDeviceFields(mmitest::kHandle),
        {mmiCmdCopies<GetAdvancedPassthroughStatusCmd>(mmitest::kHandle, "GetAdvancedPassthroughStatusCmd")});
    ASSERT_EQ(both.mTaskCmdList.size(), 2u);
    for (auto& packet : both.mTaskCmdList) {
        const Bytes& raw = packet->mRawPacket;
        send(raw[0], Bytes(raw.begin() + 1, raw.end()));
        ASSERT_TRUE(packet->respParser(receive())) << packet->mName;
        both.setResults(packet->mName, packet->mResults);
    }
    EXPECT_EQ(mmiRecordByte(both.resultOf(cmds.agent.at(0))), 0.0);
    EXPECT_EQ(mmiRecordByte(both.resultOf(cmds.partner.at(0))), 1.0);
}

}  // namespace
