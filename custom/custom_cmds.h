// The host's raw channels into a device: NV write (0x0A0D) and a whole Vove frame of its own.
// The NV read is the common one (engine/nv_cmds.h).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/nv_cmds.h"
#include "engine/vove_packet.h"

// NV write of the key and data it is given (mKey, two bytes little-endian, and mData); the
// answer's status must be 0 and its key the one written.
inline constexpr NvWriteRow kVoveWriteNvRow = {"VoveWriteNv", &nvWriteOwnKey, &nvWriteOwnData, true};
using VoveWriteNv = NvWriteRowCmd<kVoveWriteNvRow>;

// The routing byte a custom frame goes out with, by route type: 0 and 2 the device itself
// (0x00); 1 and 3 the handle's low byte on connection modes 1 and 4, else 0x80; 12 the
// external device (0x90). The other route types have none; on USB HID, whose transport takes
// an item's first byte as its channel, they go out with 0x00 (fallback set), so the host's
// first frame byte never picks the channel.
struct CustomPrefix {
    bool present = false;
    uint8_t byte = 0;
    bool fallback = false;
};
CustomPrefix customPrefix(uint32_t routeType, uint16_t handle, int32_t connectionMode, bool usbHid);

// A host frame sent as given after its routing byte. Its answer is any frame of the expected
// type and the host frame's command id that arrives on that routing byte; the whole frame is
// kept, routing byte included.
class VoveCustomVove : public BaseVovePacket {
public:
    explicit VoveCustomVove(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    // Frame: the prefix of mCmdRecipient, then mHostFrame unchanged. Takes mExpectedType as
    // the answer type and host bytes 4-5 as the command id. The host frame holds at least 6
    // bytes (its handler refuses shorter ones).
    std::vector<uint8_t>& genPacket(std::vector<uint8_t>& out);
    // The same with the routing byte given (or none), as genPacket chose it.
    std::vector<uint8_t>& genFrame(const CustomPrefix& prefix, std::vector<uint8_t>& out);

    std::vector<uint8_t> mHostFrame;
    uint8_t mExpectedType = 0x5B;

private:
    CustomPrefix mPrefix;
};
