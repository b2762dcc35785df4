#include "lea/lea_device_list_cmd.h"

#include "engine/answer_reader.h"

namespace {

constexpr size_t kDataOffset = 7;
constexpr size_t kEntryLength = 10;
constexpr size_t kEntryIdOffset = 7;
constexpr size_t kEntryFirstStatusOffset = 8;
constexpr size_t kEntrySecondStatusOffset = 9;
constexpr size_t kNameOffset = kDataOffset + kLeaAddressLength;

}  // namespace

LeaDeviceListCmd::LeaDeviceListCmd(uint16_t handle, LeaListKind kind)
    : LeaDongleCmd(handle, leaListRow(kind).cmd), mKind(kind) {}

void LeaDeviceListCmd::genPacket(std::vector<uint8_t>& out) { build({}, out); }

std::vector<LEAStatusResult> LeaDeviceListCmd::records() const {
    const LeaListRow& row = leaListRow(mKind);
    int32_t unused = 0;
    AnswerReader answer(mPureResp, unused);
    const size_t count = answer.size() > kDataOffset ? (answer.size() - kDataOffset) / kEntryLength : 0;
    std::vector<LEAStatusResult> out(count);
    for (size_t i = 0; i < count; ++i) {
        // Every read lies inside the count's whole entries.
        const size_t at = kDataOffset + kEntryLength * i;
        LEAStatusResult& record = out[i];
        uint8_t id = 0;
        answer.bytes(at, kLeaAddressLength, record.address);
        answer.u8(at + kEntryIdOffset, id);
        answer.u8(at + kEntryFirstStatusOffset, record.group_id);
        answer.u8(at + kEntrySecondStatusOffset, record.group_extra);
        record.remote_handle_id = id;
        record.state = row.state;
        record.listed = row.listed;
        record.link_type = mLinkType;
    }
    return out;
}

VoveLEAGetDeviceName::VoveLEAGetDeviceName(uint16_t handle) : LeaDongleCmd(handle, kVoveLEAGetDeviceNameRow) {}

void VoveLEAGetDeviceName::genPacket(std::vector<uint8_t>& out) { build(mAddress, out); }

bool VoveLEAGetDeviceName::respParser(const std::vector<uint8_t>& frame) {
    if (!LeaDongleCmd::respParser(frame)) return false;
    if (!echoesAddress(kDataOffset, mAddress, "device address check fail.")) return false;
    AnswerReader answer(*this);
    std::vector<uint8_t> name;
    if (!answer.bytesFrom(kNameOffset, name)) return false;
    keep(std::move(name));
    return true;
}
