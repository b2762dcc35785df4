#include "engine/vove_packet.h"

#include <algorithm>
#include <array>

#include "engine/answer_reader.h"
#include "engine/codes.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/transport/sensitive_frames.h"

namespace {

constexpr uint8_t kRoleDefault = 0x80;
constexpr uint8_t kExternalDevice = 0x90;
constexpr uint16_t kRelayId = 0x0D01;
constexpr size_t kRelayHeader = 9;  // prefix and wrapper before the inner frame

bool isLeConnection(const DeviceState& device) {
    const int32_t mode = device.mConnectionMode.load();
    return mode == 1 || mode == 4;
}

}  // namespace

BaseVovePacket::BaseVovePacket(uint16_t handle) : mHandle(handle) {}

BaseVovePacket::~BaseVovePacket() = default;

void BaseVovePacket::addResult(std::shared_ptr<VoveBaseResult> record) { mResults.push_back(std::move(record)); }

std::string BaseVovePacket::frameDump(const std::vector<uint8_t>& frame, size_t headerLength) const {
    return mSensitive ? redactedHex(frame, headerLength) : toPrefixedHex(frame);
}

std::string BaseVovePacket::receivedDump(const std::vector<uint8_t>& frame, const Routing& r) const {
    if (mSensitive) return redactedHex(frame, r.headerLength());
    // A sensitive command's frame shows only its header, whichever packet looks at it.
    const size_t header = sensitive_frames::sensitiveHeader(frame, r.hasPrefix ? 1 : 0);
    return header ? redactedHex(frame, header) : toPrefixedHex(frame);
}

BaseVovePacket::Routing BaseVovePacket::routing(const char* step) const {
    Routing r;
    const uint8_t lowByte = static_cast<uint8_t>(mHandle & 0xFF);
    auto local = [&r](bool relay) {
        r.kind = Routing::Kind::Local;
        r.hasPrefix = true;
        r.prefix = r.expected = 0x00;
        r.relay = relay;
    };
    switch (mCmdRecipient) {
    case 0:
    case 7:
        local(false);
        break;
    case 2:
        local(true);
        break;
    case 1:
    case 3:
    case 9:
    case 10:
    case 11: {
        r.kind = Routing::Kind::Remote;
        r.hasPrefix = true;
        r.relay = mCmdRecipient == 3;
        const std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle);
        if (!device) {
            r.prefix = r.expected = kRoleDefault;
            r.warning = std::string(", step = ") + step + ", warning = no device for handle " +
                        uint16ToHex(mHandle, false) + ", use role byte 0x80";
            break;
        }
        r.le = isLeConnection(*device);
        const uint8_t byRole = r.le ? lowByte : device->mPmxRole.load();
        r.prefix = mCmdRecipient >= 9 ? lowByte : byRole;
        r.expected = byRole;
        break;
    }
    case 12:
        r.kind = Routing::Kind::External;
        r.hasPrefix = true;
        r.prefix = r.expected = kExternalDevice;
        break;
    default: {
        // The USB HID transport takes an item's first byte as its channel, so a frame without
        // a routing byte would lose its start byte there: such packets go out as local ones.
        const std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle);
        if (!device || device->isUsbHidLink()) {
            local(false);
            r.warning = std::string(", step = ") + step + ", warning = recipient " +
                        std::to_string(mCmdRecipient) + " has no routing byte on USB HID, sent as local";
        }
        break;
    }
    }
    return r;
}

bool BaseVovePacket::answerRoutingByte(uint8_t& byte) const {
    const Routing r = routing("answerRoutingByte()");
    if (!r.hasPrefix) return false;
    byte = r.expected;
    return true;
}

void BaseVovePacket::genRawVovePacket(std::vector<uint8_t>& out) {
    const Routing r = routing("genRawVovePacket()");
    if (!r.warning.empty()) LogSinkRegistry::log(mHandle, 0, "tag = " + mName + r.warning);

    const uint16_t length = static_cast<uint16_t>(mPayload.size() + 2);
    const uint8_t start = static_cast<uint8_t>(0x05 | mFlags);
    std::vector<uint8_t> frame;
    frame.reserve(r.headerLength() + mPayload.size());
    if (r.hasPrefix) frame.push_back(r.prefix);
    if (r.relay) {
        const uint16_t relayLength = static_cast<uint16_t>(length + 8);
        const std::array<uint8_t, 2> destination = deviceDirectory().relayDestination();
        frame.insert(frame.end(), {start, 0x5A, static_cast<uint8_t>(relayLength & 0xFF),
                                   static_cast<uint8_t>(relayLength >> 8), 0x01, 0x0D, destination[0],
                                   destination[1]});
    }
    frame.insert(frame.end(), {start, mCmdType, static_cast<uint8_t>(length & 0xFF),
                               static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(mVoveCmdId & 0xFF),
                               static_cast<uint8_t>(mVoveCmdId >> 8)});
    frame.insert(frame.end(), mPayload.begin(), mPayload.end());

    LogSinkRegistry::log(mHandle, 2,
                         "tag = " + mName + ", step = genRawVovePacket(), variable = packet: " +
                             frameDump(frame, r.headerLength()));
    mRawPacket = frame;
    out = frame;
}

bool BaseVovePacket::parseFrame(const std::vector<uint8_t>& frame, ParseHooks& hooks) {
    const Routing r = routing("respParser()");
    hooks.log(Line::Packet, receivedDump(frame, r), 0, 0);
    hooks.log(Line::Recipient, "", static_cast<long>(mCmdRecipient), 0);
    if (!r.warning.empty()) LogSinkRegistry::log(mHandle, 0, "tag = " + mName + r.warning);

    // Nothing to attribute: not this packet's answer, and no code of its own.
    if (frame.empty()) {
        hooks.log(Line::EmptyFrame, "", 0, 0);
        return false;
    }

    AnswerReader whole(frame, mResultCode);
    size_t offset = 0;
    if (r.hasPrefix) {
        uint8_t first = 0;
        whole.u8(0, first);  // the frame is not empty
        if (first != r.expected) {
            switch (r.kind) {
            case Routing::Kind::Remote: hooks.log(Line::RemoteFail, "", r.le ? 1 : 0, 0); break;
            case Routing::Kind::External: hooks.log(Line::ExternalFail, "", 0, 0); break;
            default: hooks.log(Line::LocalFail, "", 0, 0); break;
            }
            return false;
        }
        offset = 1;
    }

    if (r.relay) {
        hooks.log(Line::RelayLength, "", static_cast<long>(frame.size()), 0);
        if (!whole.holds(kRelayHeader)) {
            hooks.log(Line::RelayLengthFail, "", 0, 0);
            return false;
        }
        uint8_t relayType = 0;
        uint16_t relayId = 0;
        whole.u8(2, relayType);
        whole.u16le(5, relayId);
        if (relayType != 0x5D) {
            hooks.log(Line::RelayTypeFail, "", 0, 0);
            mResultCode = ResultCode::UnexpectedResponseVoveType;
            return false;
        }
        if (relayId != kRelayId) {
            hooks.log(Line::RelayIdFail, "", 0, 0);
            return false;
        }
        offset = kRelayHeader;
    }
    whole.bytesFrom(offset, mPureResp);

    hooks.log(Line::PureLength, "", static_cast<long>(mPureResp.size()), 0);
    // The checks below read bytes 1, 4, 5 and the status byte, whatever a derived packet
    // lowered its minimum to.
    AnswerReader pure(*this);
    uint64_t needed = std::max<uint64_t>(mMinRespLength, 6);
    if (!mNoStatusByte) needed = std::max<uint64_t>(needed, uint64_t{mStatusIndex} + 1);
    if (!pure.holds(needed)) {
        hooks.log(Line::PureLengthFail, "", 0, 0);
        return false;
    }
    // Held: none of these reads fails.
    uint8_t type = 0;
    uint16_t id = 0;
    pure.u8(1, type);
    pure.u16le(4, id);

    if (type != mRespType) {
        hooks.log(Line::TypeFail, "", type, mRespType);
        mResultCode = ResultCode::UnexpectedResponseVoveType;
        return false;
    }

    if (!mNoStatusByte) {
        uint8_t status = 0;
        pure.u8(mStatusIndex, status);
        hooks.log(Line::Status, "", status, 0);
        hooks.onStatus(status);
        if (status != 0) {
            hooks.log(Line::StatusFail, "", 0, 0);
            mCmdStatus = false;
            mResultCode = ResultCode::ErrorStatus;
            return false;
        }
    }
    mCmdStatus = true;

    hooks.onRespId(id);
    if (id != mVoveCmdId) {
        hooks.log(Line::IdFail, "", id, mVoveCmdId);
        mResultCode = ResultCode::UnexpectedResponseVoveId;
        return false;
    }
    hooks.log(Line::Success, "", 0, 0);
    return true;
}

bool BaseVovePacket::respParser(const std::vector<uint8_t>& frame) {
    struct Hooks : ParseHooks {
        explicit Hooks(const BaseVovePacket& p) : p(p) {}
        void log(Line line, const std::string& text, long a, long b) override {
            const std::string step = ", step = respParser(), ";
            switch (line) {
            case Line::Packet: put(2, step + "variable = packet: " + text); break;
            case Line::Recipient: put(2, "cmd recipient = " + std::to_string(a)); break;
            case Line::EmptyFrame: put(0, step + "message = empty packet"); break;
            case Line::LocalFail: put(0, step + "message = wrong target device byte, packet[0] is not local"); break;
            case Line::RemoteFail: put(0, step + "message = wrong target device byte, packet[0] is not remote"); break;
            case Line::ExternalFail: LogSinkRegistry::logStep(p.mHandle, p.mName, "check EXTERNAL_DEVICE recipient fail!"); break;
            case Line::RelayLength: put(2, ", message = relay packet length : " + std::to_string(a)); break;
            case Line::RelayLengthFail: put(0, step + "message = wrong relay resp length"); break;
            case Line::RelayTypeFail: put(0, step + "message = wrong relay resp type, expected 0x5D"); break;
            case Line::RelayIdFail: put(0, step + "message = wrong relay resp vove ID, expected 0x0D01"); break;
            case Line::PureLength: put(2, ", variable = pure_packet_length : " + std::to_string(a)); break;
            case Line::PureLengthFail: put(0, step + "message = wrong pure resp length"); break;
            case Line::TypeFail:
                put(0, step + "variable = RespType: " + std::to_string(a) + " expected RespType: " + std::to_string(b) +
                           ", message = wrong RespType");
                break;
            case Line::Status: put(2, step + "variable = status: " + std::to_string(a)); break;
            case Line::StatusFail: put(0, step + "message = check pure resp status fail"); break;
            case Line::IdFail:
                put(0, step + "variable = RespVoveId: " + uint16ToHex(static_cast<uint16_t>(a), true) +
                           " expected VoveCmdId: " + uint16ToHex(static_cast<uint16_t>(b), true) +
                           ", message = not the expected vove ID");
                break;
            case Line::Success: put(2, step + "message = respParser success"); break;
            }
        }
        void put(int level, const std::string& text) { LogSinkRegistry::log(p.mHandle, level, "tag = " + p.mName + text); }
        const BaseVovePacket& p;
    } hooks(*this);
    return parseFrame(frame, hooks);
}

bool BaseFotaVovePacket::respParser(const std::vector<uint8_t>& frame) {
    struct Hooks : ParseHooks {
        explicit Hooks(BaseFotaVovePacket& p) : p(p) {}
        void log(Line line, const std::string& text, long a, long b) override {
            switch (line) {
            case Line::Packet: put("packet = " + text); break;
            case Line::Recipient: put("cmd recipient = " + std::to_string(a)); break;
            case Line::EmptyFrame: put("empty packet!"); break;
            case Line::LocalFail: put("check local HID recipient fail!"); break;
            case Line::RemoteFail: put(a ? "check dongle relay LEA recipient fail!" : "check dongle relay HID recipient fail!"); break;
            case Line::ExternalFail: put("check EXTERNAL_DEVICE recipient fail!"); break;
            case Line::RelayLength: put("relay packet length = " + std::to_string(a)); break;
            case Line::RelayLengthFail: put("check relay resp length fail!"); break;
            case Line::RelayTypeFail: put("check relay resp type fail!"); break;
            case Line::RelayIdFail: put("check relay resp vove ID fail!"); break;
            case Line::PureLength: put("pure packet length = " + std::to_string(a)); break;
            case Line::PureLengthFail: put("check pure resp length fail!"); break;
            case Line::TypeFail:
                put("not the expected vove type.");
                put("RespType=" + std::to_string(a) + ", expected RespType=" + std::to_string(b));
                break;
            case Line::Status: put("status = " + std::to_string(a)); break;
            case Line::StatusFail: put("check pure resp status fail!"); break;
            case Line::IdFail:
                put("not the expected vove ID");
                put("RespVoveId=" + uint16ToHex(static_cast<uint16_t>(a), true) +
                    ", VoveCmdId=" + uint16ToHex(static_cast<uint16_t>(b), true));
                break;
            case Line::Success: put("respParser success"); break;
            }
        }
        void onStatus(uint8_t& status) override {
            const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(p.mHandle);
            if (!fota || fota->mFotaMode.load() != 2) return;
            if (status & 0x80) {
                put("FOTA status = busy");
                if (fota->mIsActiveMode.load() != 0) {
                    put("device is busy, switch to background mode");
                    fota->mIsActiveMode = 0;
                }
                // A busy answer with no other bit set counts as success.
                status = static_cast<uint8_t>(status & 0x7F);
                p.mPureResp[p.mStatusIndex] = status;
            } else if (fota->mIsActiveMode.load() == 0) {
                put("device is not busy, switch to active mode");
                fota->mIsActiveMode = 1;
            }
        }
        void onRespId(uint16_t id) override { p.mRespVoveId = id; }
        void put(const std::string& text) { LogSinkRegistry::logStep(p.mHandle, p.mName, text); }
        BaseFotaVovePacket& p;
    } hooks(*this);
    return parseFrame(frame, hooks);
}
