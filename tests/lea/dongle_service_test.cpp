// The simulated dongle's lists and names, asked with the library's own commands through the
// dongle's LE Audio control.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lea/lea_device_list_cmd.h"
#include "lea/lea_link_type.h"
#include "tests/lea/dongle_fixture.h"

namespace dongletest {
namespace {

const Bytes kAddressA{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
const Bytes kAddressB{0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};
const Bytes kAddressC{0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7};

template <class Cmd>
std::shared_ptr<Cmd> makeCmd(uint8_t linkType) {
    auto cmd = std::make_shared<Cmd>(0x0000);
    cmd->mLinkType = linkType;
    Bytes frame;
    cmd->genPacket(frame);
    return cmd;
}

std::shared_ptr<VoveLEAGetDeviceName> nameCmd(const Bytes& address) {
    auto cmd = std::make_shared<VoveLEAGetDeviceName>(0x0000);
    cmd->mAddress = address;
    Bytes frame;
    cmd->genPacket(frame);
    return cmd;
}

template <class ListResult>
std::vector<LEAStatusResult> listOf(const BaseVovePacket& cmd) {
    if (cmd.mResults.size() != 1) return {};
    auto list = std::dynamic_pointer_cast<ListResult>(cmd.mResults[0]);
    return list ? list->mList : std::vector<LEAStatusResult>{};
}

class DongleServiceTest : public DongleFixture {
protected:
    DongleServiceTest() : DongleFixture(50.0) {}

    // Runs the commands as one task and waits for its end.
    void run(std::vector<std::shared_ptr<BaseVovePacket>> cmds) {
        const size_t before = results().size();
        queue(std::make_shared<ctltest::TestTask>(dongleHandle, "ListTask(0x0000)", std::move(cmds)));
        ASSERT_TRUE(waitResults(before + 1));
        ASSERT_TRUE(waitIdle());
    }
};

TEST_F(DongleServiceTest, ListsAreThoseOfTheSelectedLinkType) {
    dongle->setList(sim::DongleList::Connected, 2, {{kAddressA, 0x05, 0x10, 0x20}, {kAddressB, 0x06, 0x00, 0xFF}});
    dongle->setList(sim::DongleList::Paired, 2, {{kAddressC, 0x07, 0x01, 0x02}});
    dongle->setList(sim::DongleList::Connected, 1, {{kAddressC, 0x08, 0x00, 0x00}});
    auto select = std::make_shared<VoveLEASetLinkType>(0x0000);
    select->mLinkType = 2;
    Bytes frame;
    select->genPacket(frame);
    auto connected = makeCmd<VoveLEAGetConnDeviceList>(2);
    auto paired = makeCmd<VoveLEAGetDevicePairedList>(2);
    run({select, connected, paired});
    EXPECT_EQ(results().back().type, 4242);
    EXPECT_EQ(dongle->selectedLinkType(), 2);

    const std::vector<LEAStatusResult> c = listOf<LEAConnectedListResult>(*connected);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].address, kAddressA);
    EXPECT_EQ(c[0].remote_handle_id, 0x05);
    EXPECT_EQ(c[0].group_id, 0x10);
    EXPECT_EQ(c[0].group_extra, 0x20);
    EXPECT_EQ(c[1].address, kAddressB);
    for (const LEAStatusResult& r : c) {
        EXPECT_EQ(r.state, 1);
        EXPECT_EQ(r.link_type, 2);
    }
    const std::vector<LEAStatusResult> p = listOf<LEAPairedListResult>(*paired);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].address, kAddressC);
    EXPECT_EQ(p[0].listed, 1);
    EXPECT_EQ(p[0].state, 0);
}

TEST_F(DongleServiceTest, ACutListKeepsItsWholeEntries) {
    dongle->setList(sim::DongleList::Connected, 1, {{kAddressA, 0x05, 0x10, 0x20}, {kAddressB, 0x06, 0x00, 0xFF}});
    dongle->cutAnswer(0x2C94, 7 + 10 + 9);
    auto connected = makeCmd<VoveLEAGetConnDeviceList>(1);
    run({connected});
    const std::vector<LEAStatusResult> c = listOf<LEAConnectedListResult>(*connected);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].address, kAddressA);
}

TEST_F(DongleServiceTest, NamesAreTheDonglesByAddress) {
    const std::string name = "Vove Buds";
    dongle->setName(kAddressA, Bytes(name.begin(), name.end()));
    dongle->setName(kAddressB, {});
    auto a = nameCmd(kAddressA);
    auto b = nameCmd(kAddressB);
    run({a, b});
    ASSERT_EQ(a->mResults.size(), 1u);
    EXPECT_EQ(a->mResults[0]->mData, Bytes(name.begin(), name.end()));
    ASSERT_EQ(b->mResults.size(), 1u);
    EXPECT_TRUE(b->mResults[0]->mData.empty());
    EXPECT_EQ(sentFrames()[0], concat({0x00, 0x05, 0x5A, 0x09, 0x00, 0x98, 0x2C}, kAddressA));
}

TEST_F(DongleServiceTest, ANameForAnotherAddressIsRefusedUntilTheTaskTimesOut) {
    dongle->setName(kAddressA, {'X'});
    dongle->answerWrongAddress(true);
    auto a = nameCmd(kAddressA);
    run({a});
    EXPECT_EQ(results().back().status, kStatusTimeout);
    EXPECT_EQ(sentFrames().size(), 4u);
    EXPECT_EQ(log->count("VoveLEAGetDeviceName(0x0000)device address check fail. sendAddr=0xA1A2A3A4A5A6A7, "
                         "respAddr=0xA1A2A3A4A5A6A8"),
              4u);
    EXPECT_TRUE(a->mResults.empty());
}

}  // namespace
}  // namespace dongletest
