// The dongle's connected and paired lists of the selected link type, and the name of one of
// its remote devices.
#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "lea/lea_dongle_cmd.h"
#include "engine/lea_status_result.h"

enum class LeaListKind : uint8_t { Connected, Paired };

// A list command: its constants and the marks it gives every record of its answer.
struct LeaListRow {
    LeaListKind kind;
    LeaCmdRow cmd;
    uint8_t state;   // connected flag
    uint8_t listed;  // bonded flag
};

// clang-format off
inline constexpr LeaListRow kLeaListRows[] = {
    {LeaListKind::Connected, {"VoveLEAGetConnDeviceList", 0x2C94, 7, 5000}, 1, 0},
    {LeaListKind::Paired, {"VoveLEAGetDevicePairedList", 0x2C96, 7, 5000}, 0, 1},
};
// clang-format on

constexpr const LeaListRow& leaListRow(LeaListKind kind) { return kLeaListRows[static_cast<size_t>(kind)]; }
static_assert(leaListRow(LeaListKind::Connected).kind == LeaListKind::Connected &&
                  leaListRow(LeaListKind::Paired).kind == LeaListKind::Paired,
              "a row per list, in the order of LeaListKind");

// Both lists: no payload; the answer is a run of 10-byte entries from byte 7 (address, remote
// id, two status bytes), as many as the bytes present hold whole.
class LeaDeviceListCmd : public LeaDongleCmd {
public:
    LeaDeviceListCmd(uint16_t handle, LeaListKind kind);
    void genPacket(std::vector<uint8_t>& out);

    // Not sent: the link type the list is about, written into every record.
    uint8_t mLinkType = 0;

protected:
    // After the base check: the answer's entries as records, in answer order.
    std::vector<LEAStatusResult> records() const;

private:
    const LeaListKind mKind;
};

template <LeaListKind K>
class LeaDeviceListCmdOf final : public LeaDeviceListCmd {
public:
    using ListResult = std::conditional_t<K == LeaListKind::Connected, LEAConnectedListResult, LEAPairedListResult>;

    explicit LeaDeviceListCmdOf(uint16_t handle) : LeaDeviceListCmd(handle, K) {}
    bool respParser(const std::vector<uint8_t>& frame) override {
        if (!LeaDongleCmd::respParser(frame)) return false;
        auto list = std::make_shared<ListResult>();
        list->mList = records();
        addResult(std::move(list));
        return true;
    }
};

using VoveLEAGetConnDeviceList = LeaDeviceListCmdOf<LeaListKind::Connected>;
using VoveLEAGetDevicePairedList = LeaDeviceListCmdOf<LeaListKind::Paired>;

inline constexpr LeaCmdRow kVoveLEAGetDeviceNameRow = {"VoveLEAGetDeviceName", 0x2C98, 14, 2000};

// Payload: the address. The answer names the address (bytes 7-13) and then holds the name, as
// many bytes as follow; an answer for another address is refused.
class VoveLEAGetDeviceName final : public LeaDongleCmd {
public:
    explicit VoveLEAGetDeviceName(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);

    std::vector<uint8_t> mAddress = std::vector<uint8_t>(kLeaAddressLength, 0);
};
