#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/hex_util.h"
#include "engine/result.h"

// One Vove command with its expected answer, answer checks, time-out and retry budget.
class BaseVovePacket {
public:
    explicit BaseVovePacket(uint16_t handle);
    virtual bool respParser(const std::vector<uint8_t>& frame);
    virtual ~BaseVovePacket();

    // Builds prefix, relay wrapper and frame into mRawPacket and copies it into out.
    void genRawVovePacket(std::vector<uint8_t>& out);
    void addResult(std::shared_ptr<VoveBaseResult> record);
    // The routing byte that answers to this packet start with, by its recipient code and the
    // device; false when they carry none.
    bool answerRoutingByte(uint8_t& byte) const;

    // A sensitive packet carries secrets: its dumps show the frame header and hide the payload.
    bool isSensitive() const { return mSensitive; }
    void setSensitive(bool sensitive) { mSensitive = sensitive; }
    // The dump text of a frame of this packet; headerLength bytes stay visible when sensitive.
    std::string frameDump(const std::vector<uint8_t>& frame, size_t headerLength) const;

    std::vector<uint8_t> mPayload;
    std::vector<std::shared_ptr<VoveBaseResult>> mResults;
    uint16_t mHandle;
    uint8_t mCmdType = 0x5A;
    uint8_t mRespType = 0x5B;
    uint16_t mRespVoveId = 0;
    uint32_t mMinRespLength = 7;
    uint32_t mStatusIndex = 6;
    bool mNoStatusByte = false;
    std::vector<uint8_t> mPureResp;
    std::vector<uint8_t> mRawPacket;
    bool mCmdStatus = false;
    uint8_t mFlags = 0;
    std::string mName;
    uint32_t mCmdRecipient = 0;
    uint16_t mVoveCmdId = 0;
    int32_t mResultCode = ResultCode::ResponseTimeout;  // until an answer is accepted
    int32_t mResultType = -1;
    uint32_t mTimeout = 2000;
    uint32_t mMaxRetry = 3;
    uint32_t mRetryCount = 0;

protected:
    // How the packet's recipient is reached, worked out from the recipient code and the device.
    struct Routing {
        enum class Kind { Local, Remote, External, None };
        Kind kind = Kind::None;
        bool hasPrefix = false;
        uint8_t prefix = 0;    // byte sent before the frame
        uint8_t expected = 0;  // byte an answer must start with (when hasPrefix)
        bool relay = false;    // recipients 2 and 3
        bool le = false;       // the device is reached over LE Audio
        std::string warning;   // why the routing falls back to a default, if it does
        size_t headerLength() const { return (hasPrefix ? 1 : 0) + (relay ? 8 : 0) + 6; }
    };
    Routing routing(const char* step) const;

    // The checks both answer parsers share, in order; each variant writes its own lines.
    enum class Line {
        Packet, Recipient, EmptyFrame, LocalFail, RemoteFail, ExternalFail, RelayLength,
        RelayLengthFail, RelayTypeFail, RelayIdFail, PureLength, PureLengthFail, TypeFail,
        Status, StatusFail, IdFail, Success
    };
    struct ParseHooks {
        virtual ~ParseHooks() = default;
        // text: the frame dump for Packet; a, b: the numbers the line shows.
        virtual void log(Line line, const std::string& text, long a, long b) = 0;
        // Sees the status byte before it is checked and may change it.
        virtual void onStatus(uint8_t& status) {}
        virtual void onRespId(uint16_t id) {}
    };
    bool parseFrame(const std::vector<uint8_t>& frame, ParseHooks& hooks);
    // The dump of a received frame: hidden past its header when this packet or the frame's
    // command is sensitive.
    std::string receivedDump(const std::vector<uint8_t>& frame, const Routing& r) const;

    bool mSensitive = false;
};

// Firmware-update packets: the same checks with their own log lines, the answer's id kept in
// mRespVoveId and the device's busy bit honoured in the second firmware-update mode.
class BaseFotaVovePacket : public BaseVovePacket {
public:
    explicit BaseFotaVovePacket(uint16_t handle) : BaseVovePacket(handle) {}
    bool respParser(const std::vector<uint8_t>& frame) override;
};
