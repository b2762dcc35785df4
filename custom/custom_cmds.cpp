#include "custom/custom_cmds.h"

#include <memory>

#include "engine/answer_reader.h"
#include "engine/device_directory.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {
constexpr uint8_t kLocal = 0x00;
constexpr uint8_t kRoleDefault = 0x80;
constexpr uint8_t kExternalDevice = 0x90;
constexpr size_t kVoveHeader = 6;  // start, type, length, command id
}  // namespace

CustomPrefix customPrefix(uint32_t routeType, uint16_t handle, int32_t connectionMode, bool usbHid) {
    CustomPrefix p;
    p.present = true;
    switch (routeType) {
    case 0:
    case 2: p.byte = kLocal; break;
    case 1:
    case 3:
        p.byte = (connectionMode == 1 || connectionMode == 4) ? static_cast<uint8_t>(handle & 0xFF) : kRoleDefault;
        break;
    case 12: p.byte = kExternalDevice; break;
    default:
        p.present = usbHid;
        p.fallback = usbHid;
        p.byte = kLocal;
        break;
    }
    return p;
}

VoveCustomVove::VoveCustomVove(uint16_t handle) : BaseVovePacket(handle) {
    mName = nameWithHandle("VoveCustomVove", handle);
}

std::vector<uint8_t>& VoveCustomVove::genPacket(std::vector<uint8_t>& out) {
    const std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle);
    // Without a device the frame goes out as on the USB HID link every device is opened on.
    const CustomPrefix prefix = customPrefix(mCmdRecipient, mHandle, device ? device->mConnectionMode.load() : 0,
                                             !device || device->isUsbHidLink());
    if (prefix.fallback)
        LogSinkRegistry::log(mHandle, 0,
                             "tag = " + mName + ", step = genPacket(), warning = route type " +
                                 std::to_string(mCmdRecipient) + " has no routing byte on USB HID, sent with 0x00");
    return genFrame(prefix, out);
}

std::vector<uint8_t>& VoveCustomVove::genFrame(const CustomPrefix& prefix, std::vector<uint8_t>& out) {
    mPrefix = prefix;
    mRespType = mExpectedType;
    mVoveCmdId = mHostFrame.size() >= kVoveHeader ? static_cast<uint16_t>(mHostFrame[4] | mHostFrame[5] << 8) : 0;
    std::vector<uint8_t> frame;
    frame.reserve(mHostFrame.size() + 1);
    if (mPrefix.present) frame.push_back(mPrefix.byte);
    frame.insert(frame.end(), mHostFrame.begin(), mHostFrame.end());
    LogSinkRegistry::log(mHandle, 2,
                         "tag = " + mName + ", step = genPacket(), variable = packet: " + toPrefixedHex(frame));
    mRawPacket = frame;
    out = std::move(frame);
    return out;
}

bool VoveCustomVove::respParser(const std::vector<uint8_t>& frame) {
    const std::string tag = "tag = " + mName + ", step = respParser(), ";
    LogSinkRegistry::log(mHandle, 2, tag + "variable = packet: " + toPrefixedHex(frame));
    // The Vove frame starts after the routing byte, when one was sent.
    const size_t at = mPrefix.present ? 1 : 0;
    AnswerReader answer(frame, mResultCode);
    uint8_t routing = 0;
    uint8_t type = 0;
    uint16_t id = 0;
    if (!answer.holds(at + kVoveHeader) || !answer.u8(0, routing) || !answer.u8(at + 1, type) ||
        !answer.u16le(at + 4, id))
        return false;
    // Only the device the frame was sent to may answer it.
    if (mPrefix.present && routing != mPrefix.byte) return false;
    if (type != mExpectedType || id != mVoveCmdId) return false;
    mCmdStatus = true;
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = frame;
    addResult(record);
    LogSinkRegistry::log(mHandle, 2, tag + "message = respParser success");
    return true;
}
