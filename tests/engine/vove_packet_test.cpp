#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/fota_data.h"
#include "engine/vove_packet.h"
#include "tests/support/log_capture.h"

namespace {
using Bytes = std::vector<uint8_t>;

void setFotaModeOf(uint16_t handle, uint32_t mode) { FotaDataMap::getInstance().getFotaData(handle)->mFotaMode = mode; }
void setActiveModeOf(uint16_t handle, bool active) {
    FotaDataMap::getInstance().getFotaData(handle)->mIsActiveMode = active ? 1 : 0;
}
bool isActiveModeOf(uint16_t handle) { return FotaDataMap::getInstance().getFotaData(handle)->mIsActiveMode != 0; }

// A local device registered at index 0 (handle 0x0000), and the relay destination reset.
class PacketTest : public ::testing::Test {
protected:
    void SetUp() override {
        DazaruSdkManager::getInstance().removeAll();
        device_ = std::make_shared<DazaruBaseDevice>(0x0000, nullptr);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(nullptr, device_), 0x0000);
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
        setFotaModeOf(0x0000, 1);
        setActiveModeOf(0x0000, true);
    }
    void TearDown() override {
        DazaruSdkManager::getInstance().removeAll();
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
        setFotaModeOf(0x0000, 1);
        setActiveModeOf(0x0000, true);
    }

    template <typename P = BaseVovePacket>
    static Bytes build(uint32_t recipient, uint16_t id, Bytes payload, uint8_t flags = 0, uint16_t handle = 0) {
        P p(handle);
        p.mName = "TestPacket(0x0000)";
        p.mCmdRecipient = recipient;
        p.mVoveCmdId = id;
        p.mPayload = std::move(payload);
        p.mFlags = flags;
        Bytes out;
        p.genRawVovePacket(out);
        EXPECT_EQ(out, p.mRawPacket);
        return out;
    }

    std::shared_ptr<DazaruBaseDevice> device_;
    LogCapture log_;
};

TEST_F(PacketTest, FramesByteForByte) {
    EXPECT_EQ(build(0, 0x2C80, {}), (Bytes{0x00, 0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C}));
    EXPECT_EQ(build(7, 0x2C80, {0xAA}), (Bytes{0x00, 0x05, 0x5A, 0x03, 0x00, 0x80, 0x2C, 0xAA}));

    DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x01);
    EXPECT_EQ(build(2, 0x0A0C, {0x01, 0x02}),
              (Bytes{0x00, 0x05, 0x5A, 0x0C, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x05, 0x5A, 0x04, 0x00, 0x0C, 0x0A, 0x01, 0x02}));
    // Firmware-update flags mark both the wrapper and the frame.
    EXPECT_EQ(build<BaseFotaVovePacket>(2, 0x0A0C, {0x01, 0x02}, 0x10),
              (Bytes{0x00, 0x15, 0x5A, 0x0C, 0x00, 0x01, 0x0D, 0x05, 0x01, 0x15, 0x5A, 0x04, 0x00, 0x0C, 0x0A, 0x01, 0x02}));
    EXPECT_EQ(build(0, 0x1C00, {}, 0x10), (Bytes{0x00, 0x15, 0x5A, 0x02, 0x00, 0x00, 0x1C}));

    EXPECT_EQ(build(12, 0x0301, {0x09}), (Bytes{0x90, 0x05, 0x5A, 0x03, 0x00, 0x01, 0x03, 0x09}));
}

TEST_F(PacketTest, RemoteRecipientsPickTheirRoutingByteFromTheDevice) {
    device_->mPmxRole = 0x81;
    for (int mode : {1, 4}) {
        device_->mConnectionMode = mode;
        // Over LE the byte is the handle's low byte (0 for this local device).
        EXPECT_EQ(build(1, 0x2C80, {})[0], 0x00) << mode;
        EXPECT_EQ(build(9, 0x2C80, {})[0], 0x00) << mode;
    }
    for (int mode : {0, 2, 3}) {
        device_->mConnectionMode = mode;
        EXPECT_EQ(build(1, 0x2C80, {})[0], 0x81) << mode;
        EXPECT_EQ(build(10, 0x2C80, {})[0], 0x00) << mode;  // 9-11 always send the low byte
    }
    device_->mConnectionMode = 0;
    DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x02);
    EXPECT_EQ(build(3, 0x0A0C, {0x07}),
              (Bytes{0x81, 0x05, 0x5A, 0x0B, 0x00, 0x01, 0x0D, 0x05, 0x02, 0x05, 0x5A, 0x03, 0x00, 0x0C, 0x0A, 0x07}));
    EXPECT_FALSE(log_.contains("warning"));
}

TEST_F(PacketTest, MissingDeviceUsesTheRoleDefaultAndWarns) {
    for (uint32_t recipient : {1u, 3u, 9u, 10u, 11u}) {
        log_.clear();
        // Handle 0x0005 names a remote device that is not listed.
        const Bytes frame = build(recipient, 0x2C80, {}, 0, 0x0005);
        EXPECT_EQ(frame[0], 0x80) << recipient;
        EXPECT_EQ(log_.count("warning = no device for handle 0x0005, use role byte 0x80"), 1u) << recipient;
        for (const auto& line : log_.lines())
            if (line.second.find("warning") != std::string::npos) {
                EXPECT_EQ(line.first, 0);
            }

        BaseVovePacket p(0x0005);
        p.mCmdRecipient = recipient;
        p.mVoveCmdId = 0x2C80;
        const Bytes answer = recipient == 3 ? Bytes{0x80, 0x05, 0x5D, 0x0B, 0x00, 0x01, 0x0D, 0x00, 0x00,
                                                    0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}
                                            : Bytes{0x80, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00};
        EXPECT_TRUE(p.respParser(answer)) << recipient;
    }
}

TEST_F(PacketTest, RecipientsWithoutRoutingByteGoOutAsLocalOnUsbHid) {
    for (uint32_t recipient : {4u, 5u, 6u, 8u, 13u, 0xFFFFFFFFu}) {
        log_.clear();
        EXPECT_EQ(build(recipient, 0x2C80, {}), (Bytes{0x00, 0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C})) << recipient;
        EXPECT_EQ(log_.count("has no routing byte on USB HID, sent as local"), 1u);

        BaseVovePacket p(0);
        p.mCmdRecipient = recipient;
        p.mVoveCmdId = 0x2C80;
        EXPECT_TRUE(p.respParser({0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}));
        EXPECT_EQ(p.mPureResp, (Bytes{0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}));
        EXPECT_FALSE(p.respParser({0x01, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}));
    }
}

// Frames for the parser table. The answer frame of command 0x2C80, status 0, type 0x5B.
const Bytes kLocalOk = {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00};
Bytes relayed(Bytes inner, uint8_t type = 0x5D, uint16_t id = 0x0D01, uint8_t prefix = 0x00) {
    Bytes f = {prefix, 0x05, type, static_cast<uint8_t>(inner.size() + 4), 0x00, static_cast<uint8_t>(id),
               static_cast<uint8_t>(id >> 8), 0x05, 0x01};
    for (uint8_t b : inner) f.push_back(b);
    return f;
}
const Bytes kInnerOk = {0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00};

enum class Variant { Both, Base, Fota };

struct ParseCase {
    const char* name;
    Variant variant;
    uint32_t recipient;
    Bytes frame;
    bool accepted;
    int32_t code;  // 4 means untouched
    std::function<void(BaseVovePacket&)> setup = nullptr;
    std::function<void(const BaseVovePacket&)> check = nullptr;
};

TEST_F(PacketTest, AnswerChecksOfBothParsers) {
    const auto minLen = [](uint32_t n) { return [n](BaseVovePacket& p) { p.mMinRespLength = n; }; };
    const auto fotaMode2 = [](BaseVovePacket&) { setFotaModeOf(0, 2); };
    const ParseCase cases[] = {
        {"local answer", Variant::Both, 0, kLocalOk, true, 4, nullptr,
         [](const BaseVovePacket& p) {
             EXPECT_TRUE(p.mCmdStatus);
             EXPECT_EQ(p.mPureResp, (Bytes{0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}));
         }},
        {"empty frame", Variant::Both, 0, {}, false, 4},
        {"empty frame, no routing byte recipient", Variant::Both, 5, {}, false, 4},
        {"wrong local byte", Variant::Both, 0, {0x80, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}, false, 4},
        {"wrong local byte, recipient 7", Variant::Both, 7, {0x01, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}, false, 4},
        {"wrong remote byte", Variant::Both, 1, kLocalOk, false, 4,
         [](BaseVovePacket&) { /* role 0x80, not LE */ }},
        {"remote answer by role", Variant::Both, 1, {0x80, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}, true, 4},
        {"recipient 9 answers by role off LE", Variant::Both, 9, {0x80, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}, true, 4},
        {"recipient 9 rejects the low byte off LE", Variant::Both, 9, kLocalOk, false, 4},
        {"wrong external byte", Variant::Both, 12, kLocalOk, false, 4},
        {"external answer", Variant::Both, 12, {0x90, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x00}, true, 4},
        {"relay answer", Variant::Both, 2, relayed(kInnerOk), true, 4, nullptr,
         [](const BaseVovePacket& p) { EXPECT_EQ(p.mPureResp, kInnerOk); }},
        {"relay frame of 8 bytes", Variant::Both, 2, {0x00, 0x05, 0x5D, 0x0B, 0x00, 0x01, 0x0D, 0x05}, false, 34},
        {"relay frame of 1 byte", Variant::Both, 3, {0x80}, false, 34},
        {"relay wrong type", Variant::Both, 2, relayed(kInnerOk, 0x5B), false, 32},
        {"relay wrong id", Variant::Both, 2, relayed(kInnerOk, 0x5D, 0x0D02), false, 4},
        {"relay with empty inner frame", Variant::Both, 2, relayed({}), false, 34},
        {"only the routing byte", Variant::Both, 0, {0x00}, false, 34},
        {"pure answer one below the minimum", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x02, 0x00, 0x80, 0x2C}, false, 34},
        {"pure answer of exactly the minimum", Variant::Both, 0, kLocalOk, true, 4},
        {"minimum raised to 9, 8 bytes", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x04, 0x00, 0x80, 0x2C, 0x00, 0x11},
         false, 34, minLen(9)},
        {"minimum raised to 9, 9 bytes", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x05, 0x00, 0x80, 0x2C, 0x00, 0x11, 0x22},
         true, 4, minLen(9)},
        {"minimum lowered below the status byte", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x02, 0x00, 0x80, 0x2C}, false,
         34, minLen(2)},
        {"minimum lowered below the id", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x01}, false, 34,
         [](BaseVovePacket& p) {
             p.mMinRespLength = 0;
             p.mNoStatusByte = true;
         }},
        {"status byte beyond the answer", Variant::Both, 0, kLocalOk, false, 34,
         [](BaseVovePacket& p) { p.mStatusIndex = 7; }},
        {"status index at the end", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x04, 0x00, 0x80, 0x2C, 0x09, 0x00}, true, 4,
         [](BaseVovePacket& p) { p.mStatusIndex = 7; }},
        {"no status byte, 6-byte answer", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x02, 0x00, 0x80, 0x2C}, true, 4,
         [](BaseVovePacket& p) {
             p.mNoStatusByte = true;
             p.mMinRespLength = 6;
         }},
        {"no status byte ignores byte 6", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x05}, true, 4,
         [](BaseVovePacket& p) { p.mNoStatusByte = true; },
         [](const BaseVovePacket& p) { EXPECT_TRUE(p.mCmdStatus); }},
        {"wrong answer type", Variant::Both, 0, {0x00, 0x05, 0x5D, 0x03, 0x00, 0x80, 0x2C, 0x00}, false, 32},
        {"indication expected", Variant::Both, 0, {0x00, 0x05, 0x5D, 0x03, 0x00, 0x80, 0x2C, 0x00}, true, 4,
         [](BaseVovePacket& p) { p.mRespType = 0x5D; }},
        {"failed status", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x01}, false, 3, nullptr,
         [](const BaseVovePacket& p) { EXPECT_FALSE(p.mCmdStatus); }},
        {"wrong command id", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x03, 0x00, 0x81, 0x2C, 0x00}, false, 33},
        {"busy status outside mode 2", Variant::Both, 0, {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x80}, false, 3},
        {"busy status on a plain packet in mode 2", Variant::Base, 0,
         {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x80}, false, 3, fotaMode2},
        {"busy status in mode 2 switches to background", Variant::Fota, 0,
         {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x80}, true, 4, fotaMode2,
         [](const BaseVovePacket& p) {
             EXPECT_EQ(p.mPureResp[6], 0x00);
             EXPECT_TRUE(p.mCmdStatus);
             EXPECT_FALSE(isActiveModeOf(0));
         }},
        {"busy status in background mode stays there", Variant::Fota, 0,
         {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x80}, true, 4,
         [](BaseVovePacket&) {
             setFotaModeOf(0, 2);
             setActiveModeOf(0, false);
         },
         [](const BaseVovePacket&) { EXPECT_FALSE(isActiveModeOf(0)); }},
        {"busy bit with another failure bit", Variant::Fota, 0, {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x81}, false,
         3, fotaMode2,
         [](const BaseVovePacket& p) { EXPECT_EQ(p.mPureResp[6], 0x01); }},
        {"not busy in background mode switches to active", Variant::Fota, 0, kLocalOk, true, 4,
         [](BaseVovePacket&) {
             setFotaModeOf(0, 2);
             setActiveModeOf(0, false);
         },
         [](const BaseVovePacket&) { EXPECT_TRUE(isActiveModeOf(0)); }},
        {"failed status in background mode switches to active", Variant::Fota, 0,
         {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x02}, false, 3,
         [](BaseVovePacket&) {
             setFotaModeOf(0, 2);
             setActiveModeOf(0, false);
         },
         [](const BaseVovePacket&) { EXPECT_TRUE(isActiveModeOf(0)); }},
        {"busy mode leaves the state alone outside mode 2", Variant::Fota, 0,
         {0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x80}, false, 3,
         [](BaseVovePacket&) { setActiveModeOf(0, true); },
         [](const BaseVovePacket&) { EXPECT_TRUE(isActiveModeOf(0)); }},
        {"wrong id is kept as the answer's id", Variant::Fota, 0, {0x00, 0x05, 0x5B, 0x03, 0x00, 0x81, 0x2C, 0x00},
         false, 33, nullptr,
         [](const BaseVovePacket& p) { EXPECT_EQ(p.mRespVoveId, 0x2C81); }},
    };

    for (const ParseCase& c : cases) {
        for (bool fota : {false, true}) {
            if ((c.variant == Variant::Base && fota) || (c.variant == Variant::Fota && !fota)) continue;
            SCOPED_TRACE(std::string(c.name) + (fota ? " (firmware-update packet)" : " (plain packet)"));
            setFotaModeOf(0, 1);
            setActiveModeOf(0, true);
            std::unique_ptr<BaseVovePacket> p = fota ? std::make_unique<BaseFotaVovePacket>(0)
                                                     : std::make_unique<BaseVovePacket>(0);
            p->mName = "TestPacket(0x0000)";
            p->mCmdRecipient = c.recipient;
            p->mVoveCmdId = 0x2C80;
            if (c.setup) c.setup(*p);
            // An exact-size copy, so that any read past the frame is caught by AddressSanitizer.
            const Bytes frame(c.frame.begin(), c.frame.end());
            EXPECT_EQ(p->respParser(frame), c.accepted);
            EXPECT_EQ(p->mResultCode, c.code);
            if (c.check) c.check(*p);
        }
    }
}

TEST_F(PacketTest, ParserLogLines) {
    BaseVovePacket plain(0);
    plain.mName = "P(0x0000)";
    plain.mVoveCmdId = 0x2C80;
    EXPECT_TRUE(plain.respParser(kLocalOk));
    EXPECT_TRUE(log_.contains("tag = P(0x0000), step = respParser(), variable = packet: 0x00055B0300802C00"));
    EXPECT_TRUE(log_.contains("tag = P(0x0000)cmd recipient = 0"));
    EXPECT_TRUE(log_.contains("tag = P(0x0000), variable = pure_packet_length : 7"));
    EXPECT_TRUE(log_.contains("tag = P(0x0000), step = respParser(), message = respParser success"));
    log_.clear();
    EXPECT_FALSE(plain.respParser({0x00, 0x05, 0x5B, 0x03, 0x00, 0x81, 0x2C, 0x00}));
    EXPECT_TRUE(log_.contains(
        "tag = P(0x0000), step = respParser(), variable = RespVoveId: 0x812C expected VoveCmdId: 0x802C, "
        "message = not the expected vove ID"));
    for (const auto& line : log_.lines())
        if (line.second.find("not the expected") != std::string::npos) {
            EXPECT_EQ(line.first, 0);
        }

    log_.clear();
    setFotaModeOf(0, 2);
    BaseFotaVovePacket fota(0);
    fota.mName = "F(0x0000)";
    fota.mVoveCmdId = 0x2C80;
    EXPECT_TRUE(fota.respParser({0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x80}));
    for (const char* text : {"F(0x0000)packet = 0x00055B0300802C80", "F(0x0000)cmd recipient = 0",
                             "F(0x0000)pure packet length = 7", "F(0x0000)status = 128",
                             "F(0x0000)FOTA status = busy", "F(0x0000)device is busy, switch to background mode",
                             "F(0x0000)respParser success"})
        EXPECT_TRUE(log_.contains(text)) << text;
    log_.clear();
    EXPECT_FALSE(fota.respParser({0x00, 0x05, 0x5D, 0x03, 0x00, 0x80, 0x2C, 0x00}));
    EXPECT_TRUE(log_.contains("F(0x0000)not the expected vove type."));
    EXPECT_TRUE(log_.contains("F(0x0000)RespType=93, expected RespType=91"));
    log_.clear();
    EXPECT_TRUE(fota.respParser(kLocalOk));
    EXPECT_TRUE(log_.contains("F(0x0000)device is not busy, switch to active mode"));
}

TEST_F(PacketTest, SensitivePacketsHideTheirPayloadInDumps) {
    DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x01);
    BaseVovePacket p(0);
    p.mName = "Secret(0x0000)";
    p.mCmdRecipient = 2;
    p.mVoveCmdId = 0x0A0C;
    p.mPayload = {0xC0, 0xDE, 0xC0, 0xDE};
    p.setSensitive(true);
    ASSERT_TRUE(p.isSensitive());
    Bytes out;
    p.genRawVovePacket(out);
    EXPECT_EQ(out.size(), 19u);
    EXPECT_TRUE(log_.contains("tag = Secret(0x0000), step = genRawVovePacket(), variable = packet: "
                              "0x00055A0E00010D0501055A06000C0A<4 bytes redacted>"));
    EXPECT_FALSE(log_.contains("C0DE"));

    log_.clear();
    p.mVoveCmdId = 0x2C80;
    EXPECT_TRUE(p.respParser(relayed({0x05, 0x5B, 0x05, 0x00, 0x80, 0x2C, 0x00, 0xC0, 0xDE})));
    EXPECT_TRUE(log_.contains("variable = packet: 0x00055D0D00010D0501055B0500802C<3 bytes redacted>"));
    EXPECT_FALSE(log_.contains("C0DE"));

    // An unmarked packet dumps in full.
    log_.clear();
    build(0, 0x0A0C, {0xC0, 0xDE});
    EXPECT_TRUE(log_.contains("variable = packet: 0x00055A04000C0AC0DE"));
}

}  // namespace

namespace {
// Handle 0xFFFF has no firmware-update record: the busy bit is then an ordinary failure.
TEST(FotaPacketTest, HandleWithoutFotaRecordTakesTheStatusAsReceived) {
    BaseFotaVovePacket p(0xFFFF);
    p.mCmdRecipient = 4;
    p.mVoveCmdId = 0x2C80;
    EXPECT_FALSE(p.respParser({0x00, 0x05, 0x5B, 0x03, 0x00, 0x80, 0x2C, 0x80}));
    EXPECT_EQ(p.mResultCode, 3);
    EXPECT_EQ(FotaDataMap::getInstance().getFotaData(0xFFFF), nullptr);
}
}  // namespace
