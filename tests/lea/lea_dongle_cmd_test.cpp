// The dongle's link-type, list and name commands: frames, answer checks and records, with the
// answers as the parser sees them (routing byte first).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/local_device.h"
#include "api/remote_device.h"
#include "api/sdk_manager.h"
#include "lea/lea_device_list_cmd.h"
#include "lea/lea_link_type.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kAddress{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An answer with routing byte 00: start, type 0x5B, length, id, status, body.
Bytes answer(uint16_t id, uint8_t status, const Bytes& body) {
    const size_t length = body.size() + 3;
    return concat({0x00, 0x05, 0x5B, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                   static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), status},
                  body);
}

Bytes withPrefix(uint8_t prefix, Bytes frame) {
    frame[0] = prefix;
    return frame;
}

// A dongle with handle 0x0000 and, behind it, remote device 0x0005.
class LeaDongleCmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        DazaruSdkManager::getInstance().removeAll();
        local = std::make_shared<DazaruLocalDevice>(0x0000, nullptr);
        DazaruSdkManager::getInstance().addEntry(nullptr, local);
        LEAStatusResult r;
        r.address = kAddress;
        r.remote_handle_id = 5;
        r.state = 1;
        local->UpdateRemoteDeviceStatus(r);
        ASSERT_TRUE(local->getRemoteDevice(0x0005));
    }
    void TearDown() override {
        local.reset();
        DazaruSdkManager::getInstance().removeAll();
    }
    std::shared_ptr<DazaruLocalDevice> local;
};

struct FrameRow {
    const char* name;  // for handle 0x0000
    std::function<std::shared_ptr<BaseVovePacket>(uint16_t handle, Bytes& frame)> make;
    Bytes frame;  // after the routing byte
    uint32_t timeout;
};

template <class Cmd>
std::shared_ptr<BaseVovePacket> built(uint16_t handle, Bytes& frame, const std::function<void(Cmd&)>& set = {}) {
    auto cmd = std::make_shared<Cmd>(handle);
    if (set) set(*cmd);
    cmd->genPacket(frame);
    return cmd;
}

TEST_F(LeaDongleCmdTest, FramesGoToTheDongleForEveryHandle) {
    const FrameRow rows[] = {
        {"VoveLEAGetLinkType(0x0000)", [](uint16_t h, Bytes& f) { return built<VoveLEAGetLinkType>(h, f); },
         {0x05, 0x5A, 0x02, 0x00, 0xB3, 0x2C}, 2000},
        {"VoveLEASetLinkType(0x0000)",
         [](uint16_t h, Bytes& f) {
             return built<VoveLEASetLinkType>(h, f, [](VoveLEASetLinkType& c) { c.mLinkType = 5; });
         },
         {0x05, 0x5A, 0x03, 0x00, 0xB2, 0x2C, 0x05}, 2000},
        {"VoveLEAGetConnDeviceList(0x0000)",
         [](uint16_t h, Bytes& f) {
             return built<VoveLEAGetConnDeviceList>(h, f, [](VoveLEAGetConnDeviceList& c) { c.mLinkType = 2; });
         },
         {0x05, 0x5A, 0x02, 0x00, 0x94, 0x2C}, 5000},
        {"VoveLEAGetDevicePairedList(0x0000)",
         [](uint16_t h, Bytes& f) {
             return built<VoveLEAGetDevicePairedList>(h, f, [](VoveLEAGetDevicePairedList& c) { c.mLinkType = 2; });
         },
         {0x05, 0x5A, 0x02, 0x00, 0x96, 0x2C}, 5000},
        {"VoveLEAGetDeviceName(0x0000)",
         [](uint16_t h, Bytes& f) {
             return built<VoveLEAGetDeviceName>(h, f, [](VoveLEAGetDeviceName& c) { c.mAddress = kAddress; });
         },
         concat({0x05, 0x5A, 0x09, 0x00, 0x98, 0x2C}, kAddress), 2000},
    };
    for (const FrameRow& row : rows) {
        for (uint16_t handle : {0x0000, 0x0005}) {
            SCOPED_TRACE(std::string(row.name) + " on " + std::to_string(handle));
            Bytes out;
            auto cmd = row.make(handle, out);
            EXPECT_EQ(out, concat({0x00}, row.frame));
            EXPECT_EQ(cmd->mRawPacket, out);
            EXPECT_EQ(cmd->mCmdRecipient, 0u);
            EXPECT_EQ(cmd->mTimeout, row.timeout);
            EXPECT_EQ(cmd->mMaxRetry, 3u);
            std::string name = row.name;
            if (handle == 0x0005) name.replace(name.size() - 5, 4, "0005");
            EXPECT_EQ(cmd->mName, name);
            // Every answer is read after the routing byte 00, for a remote device's handle too.
            Bytes status{0x00};
            if (row.frame[4] == 0x98) status = kAddress;  // the name answer names its address
            EXPECT_TRUE(cmd->respParser(answer(row.frame[4] | row.frame[5] << 8, 0x00,
                                               row.frame[4] == 0xB3 ? Bytes{0x01} : status)));
        }
    }
}

TEST_F(LeaDongleCmdTest, AnOpenLinkTypeIsTheDevicesWhenTheFrameIsBuilt) {
    local->mDongleLinkMode = 0x0103;  // sent as its low byte
    local->getRemoteDevice(0x0005)->mDongleLinkMode = 2;
    VoveLEASetLinkType cmd(0x0000);
    EXPECT_EQ(cmd.mLinkType, 0xFF);
    local->mDongleLinkMode = 0x0203;
    Bytes out;
    cmd.genPacket(out);
    EXPECT_EQ(out.back(), 0x03);
    VoveLEASetLinkType remote(0x0005);
    remote.genPacket(out);
    EXPECT_EQ(out.back(), 0x02);

    // No device under the handle any more: the starting link type, never 0xFF.
    LogCapture log(0);
    DazaruSdkManager::getInstance().removeAll();
    VoveLEASetLinkType orphan(0x0000);
    orphan.genPacket(out);
    EXPECT_EQ(out, (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0xB2, 0x2C, 0x01}));
    EXPECT_TRUE(log.contains("tag = VoveLEASetLinkType(0x0000), step = genPacket(), warning = no device for handle "
                             "0x0000, link type 1 sent"));
}

TEST_F(LeaDongleCmdTest, EveryFailedBaseCheckIsAFailedStatus) {
    struct Row {
        const char* what;
        Bytes frame;
    };
    const Row rows[] = {
        {"status 1", answer(0x2CB3, 0x01, {0x02})},
        {"no link-type byte", answer(0x2CB3, 0x00, {})},
        {"another id", answer(0x2CB2, 0x00, {0x02})},
        {"an indication", concat({0x00, 0x05, 0x5D, 0x04, 0x00, 0xB3, 0x2C, 0x00}, {0x02})},
        {"another routing byte", withPrefix(0x05, answer(0x2CB3, 0x00, {0x02}))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VoveLEAGetLinkType cmd(0x0000);
        EXPECT_FALSE(cmd.respParser(row.frame));
        EXPECT_EQ(cmd.mResultCode, 3);
        EXPECT_TRUE(cmd.mResults.empty());
    }
    VoveLEAGetLinkType cmd(0x0000);
    ASSERT_TRUE(cmd.respParser(answer(0x2CB3, 0x00, {0x07})));
    ASSERT_EQ(cmd.mResults.size(), 1u);
    EXPECT_EQ(cmd.mResults[0]->mData, Bytes{0x07});

    VoveLEASetLinkType set(0x0000);
    EXPECT_FALSE(set.respParser(answer(0x2CB2, 0x02, {})));
    EXPECT_EQ(set.mResultCode, 3);
    EXPECT_TRUE(set.respParser(answer(0x2CB2, 0x00, {})));
    EXPECT_TRUE(set.mResults.empty());
}

// One 10-byte entry: address, id, two status bytes.
Bytes entry(uint8_t first, uint8_t id, uint8_t status1, uint8_t status2) {
    return {first, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, id, status1, status2};
}

template <class Cmd>
std::vector<LEAStatusResult> parsedList(const Bytes& body, uint8_t linkType) {
    Cmd cmd(0x0000);
    cmd.mLinkType = linkType;
    EXPECT_TRUE(cmd.respParser(answer(cmd.mVoveCmdId, 0x00, body)));
    EXPECT_EQ(cmd.mResults.size(), 1u);
    if (cmd.mResults.size() != 1) return {};
    auto list = std::dynamic_pointer_cast<typename Cmd::ListResult>(cmd.mResults[0]);
    EXPECT_TRUE(list);
    return list ? list->mList : std::vector<LEAStatusResult>{};
}

TEST_F(LeaDongleCmdTest, ListEntriesAreCountedFromTheBytesPresent) {
    struct Row {
        size_t answerLength;  // as the parser sees it, without the routing byte
        size_t records;
    };
    const Row rows[] = {{7, 0}, {16, 0}, {17, 1}, {26, 1}, {27, 2}, {7 + 20 + 5, 2}, {7 + 30, 3}};
    Bytes entries;
    for (uint8_t i = 0; i < 4; ++i) entries = concat(entries, entry(0xA0 + i, i, 0, 0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answerLength);
        const Bytes body(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(row.answerLength - 7));
        EXPECT_EQ(parsedList<VoveLEAGetConnDeviceList>(body, 1).size(), row.records);
        EXPECT_EQ(parsedList<VoveLEAGetDevicePairedList>(body, 1).size(), row.records);
    }
}

TEST_F(LeaDongleCmdTest, ListRecordsCarryTheirEntryAndTheListsMarks) {
    const Bytes body = concat(entry(0xB1, 0x05, 0x10, 0x20), entry(0xC1, 0xFE, 0x00, 0xFF));
    struct Row {
        const char* list;
        std::vector<LEAStatusResult> records;
        uint8_t state;
        uint8_t listed;
    };
    const Row rows[] = {
        {"connected", parsedList<VoveLEAGetConnDeviceList>(body, 3), 1, 0},
        {"paired", parsedList<VoveLEAGetDevicePairedList>(body, 3), 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        ASSERT_EQ(row.records.size(), 2u);
        const LEAStatusResult& a = row.records[0];
        const LEAStatusResult& b = row.records[1];
        EXPECT_EQ(a.address, (Bytes{0xB1, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
        EXPECT_EQ(b.address, (Bytes{0xC1, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
        EXPECT_EQ(a.remote_handle_id, 0x0005);
        EXPECT_EQ(b.remote_handle_id, 0x00FE);
        EXPECT_EQ(a.group_id, 0x10);
        EXPECT_EQ(a.group_extra, 0x20);
        EXPECT_EQ(b.group_id, 0x00);
        EXPECT_EQ(b.group_extra, 0xFF);
        for (const LEAStatusResult& r : row.records) {
            EXPECT_EQ(r.state, row.state);
            EXPECT_EQ(r.listed, row.listed);
            EXPECT_EQ(r.link_type, 3);
            EXPECT_EQ(r.channel, 0xFF);
            EXPECT_EQ(Bytes(r.name, r.name + sizeof r.name), Bytes(64, 0x00));
        }
    }
}

TEST_F(LeaDongleCmdTest, ListAnswerThatFailsTheBaseCheckKeepsNothing) {
    VoveLEAGetDevicePairedList cmd(0x0000);
    EXPECT_FALSE(cmd.respParser(answer(0x2C96, 0x01, entry(0xB1, 1, 0, 0))));
    EXPECT_EQ(cmd.mResultCode, 3);
    EXPECT_FALSE(cmd.respParser(answer(0x2C94, 0x00, entry(0xB1, 1, 0, 0))));
    EXPECT_EQ(cmd.mResultCode, 3);
    EXPECT_TRUE(cmd.mResults.empty());
}

TEST_F(LeaDongleCmdTest, NameAnswersMustNameTheAddressSent) {
    LogCapture log(0);
    struct Row {
        const char* what;
        Bytes body;  // after the status byte
        bool accepted;
        Bytes name;
        int32_t resultCode;  // -1: not looked at
    };
    Bytes otherAddress = kAddress;
    otherAddress.back() = 0xA8;
    const Row rows[] = {
        {"a name as it came", concat(kAddress, {'B', 'u', 0x00, 0xFF, 'd'}), true, {'B', 'u', 0x00, 0xFF, 'd'}, -1},
        {"nothing after the address", kAddress, true, {}, -1},
        {"another address", concat(otherAddress, {'B'}), false, {}, 4},  // left as it was
        {"13 bytes", Bytes(kAddress.begin(), kAddress.end() - 1), false, {}, 3},
        {"no address", {}, false, {}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        log.clear();
        VoveLEAGetDeviceName cmd(0x0000);
        cmd.mAddress = kAddress;
        // Exactly the answer's bytes: a read past them shows under ASan.
        const Bytes frame = answer(0x2C98, 0x00, row.body);
        EXPECT_EQ(cmd.respParser(frame), row.accepted);
        if (row.resultCode >= 0) EXPECT_EQ(cmd.mResultCode, row.resultCode);
        if (row.accepted) {
            ASSERT_EQ(cmd.mResults.size(), 1u);
            EXPECT_EQ(cmd.mResults[0]->mData, row.name);
        } else {
            EXPECT_TRUE(cmd.mResults.empty());
        }
        // Only a mismatch logs; a short answer fails before the address is looked at.
        EXPECT_EQ(log.count("device address check fail"), row.body.size() == 8 ? 1u : 0u);
    }

    log.clear();
    VoveLEAGetDeviceName cmd(0x0000);
    cmd.mAddress = kAddress;
    EXPECT_FALSE(cmd.respParser(answer(0x2C98, 0x00, otherAddress)));
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    bool found = false;
    for (const auto& l : lines)
        if (l.second == "VoveLEAGetDeviceName(0x0000)device address check fail. sendAddr=0xA1A2A3A4A5A6A7, "
                        "respAddr=0xA1A2A3A4A5A6A8") {
            found = true;
            EXPECT_EQ(l.first, 2);
        }
    EXPECT_TRUE(found);
}

}  // namespace
