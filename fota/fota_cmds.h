// The commands that steer a firmware update without touching flash: inquiry, start, state
// write and query, transaction, integrity check, commit, cancel, the answers to a device's
// own stop request, ping, version and battery. One row per command, one template.
//
// The building task sets route type, flag bits and name; genPacket makes the row's payload
// from the command's fields. Answer checks run the firmware-update check first, then the
// row's. Answers shorter than a row's layout fail with UNEXPECTED_RESPONSE_VOVE_LENGTH and
// nothing past them is read.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/codes.h"
#include "engine/vove_packet.h"

// What a command sends after its header.
enum class FotaPayload : uint8_t {
    None,
    Zero,         // 0x00
    StartMask,    // mask of mRole, low byte of the handle's mFotaMode
    CancelMask,   // 0x80, mask of mRole, low byte of mReserved
    PingRole,     // 0x01, mRole
    Role,         // mRole
    State,        // mState as u16
    StopPayload,  // the three bytes of mStopPayload
    Integrity,    // 0x01, mRole, the storage type of that role
    StateTwice,   // mState as u16 for the agent, then again for the partner
};

// What the answer check does after the firmware-update check.
enum class FotaAnswer : uint8_t {
    Accept,     // nothing further
    StateWord,  // bytes 7 and 8 become the record
    Inquiry,    // the partition into FotaData, then the image size against it
    Integrity,  // the recipient (byte 8) becomes the record
    Version,    // only about its own earbud (byte 7, as for Battery): length byte 8, the text after it
                // becomes the record; length 0 fails
    Battery,    // only about its own earbud (byte 7: 0 agent, 1 partner): the level (byte 8) against the threshold
    PairStateWords,  // bytes 7 to 10, the agent's and the partner's state words, become the record
    PairInquiry,     // both partitions into FotaData, then both images against them
};

constexpr int32_t kKeepResultCode = -1;

struct FotaCmdRow {
    const char* name;  // the class name; the command is named name(handle) until its task names it
    uint16_t cmdId;
    uint8_t cmdType;   // type sent
    uint8_t respType;  // type of the answer
    FotaPayload payload;
    FotaAnswer answer;
    int32_t failCode;  // result code of an answer that fails the firmware-update check
};

// Every command of the rows: the fields their payloads read.
class FotaCmd : public BaseFotaVovePacket {
public:
    FotaCmd(uint16_t handle, const FotaCmdRow& row);
    bool respParser(const std::vector<uint8_t>& frame) override;
    // The row's payload, then the frame into mRawPacket and out.
    void genPacket(std::vector<uint8_t>& out);

    uint8_t mRole = 0;       // 0 agent (or the device), else the partner; a mask names both for non-zero
    uint32_t mState = 0;     // the low 16 bits are sent
    uint32_t mReserved = 0;  // its low byte ends a cancel
    std::array<uint8_t, 3> mStopPayload{};

private:
    bool checkInquiry();
    bool keepStateWord();
    bool keepIntegrity();
    // Byte 7 of a version or battery answer names the earbud it is about: 0 agent, 1 partner.
    bool aboutOwnEarbud(uint8_t side) const;
    bool keepVersion();
    bool checkBattery();
    bool keepPairStateWords();
    bool checkPairInquiry();
    void log(const std::string& text) const;

    const FotaCmdRow& mRow;
};

template <const FotaCmdRow& Row>
class FotaRowCmd final : public FotaCmd {
public:
    explicit FotaRowCmd(uint16_t handle) : FotaCmd(handle, Row) {}
};

// clang-format off
inline constexpr FotaCmdRow kVoveFotaInquiryRow = {
    "VoveFotaInquiry", 0x1C00, 0x5A, 0x5B, FotaPayload::Zero, FotaAnswer::Inquiry, kKeepResultCode};
inline constexpr FotaCmdRow kVoveCheckIntegrityRow = {
    "VoveCheckIntegrity", 0x1C01, 0x5A, 0x5D, FotaPayload::Integrity, FotaAnswer::Integrity, kKeepResultCode};
inline constexpr FotaCmdRow kVoveCommitRow = {
    "VoveCommit", 0x1C02, 0x5A, 0x5B, FotaPayload::Zero, FotaAnswer::Accept, ResultCode::CommitFail};
inline constexpr FotaCmdRow kVoveCancelRow = {
    "VoveCancel", 0x1C03, 0x5A, 0x5B, FotaPayload::CancelMask, FotaAnswer::Accept, ResultCode::DeviceCancelled};
inline constexpr FotaCmdRow kVoveStopRow = {
    "VoveStop", 0x1C03, 0x5B, 0x5B, FotaPayload::Zero, FotaAnswer::Accept, kKeepResultCode};
inline constexpr FotaCmdRow kVoveStopIndRow = {
    "VoveStopInd", 0x1C03, 0x5D, 0x5B, FotaPayload::StopPayload, FotaAnswer::Accept, kKeepResultCode};
inline constexpr FotaCmdRow kVoveFotaQueryStateRow = {
    "VoveFotaQueryState", 0x1C04, 0x5A, 0x5B, FotaPayload::None, FotaAnswer::StateWord, kKeepResultCode};
inline constexpr FotaCmdRow kVoveWriteStateRow = {
    "VoveWriteState", 0x1C06, 0x5A, 0x5B, FotaPayload::State, FotaAnswer::Accept, kKeepResultCode};
inline constexpr FotaCmdRow kVoveGetAgentClientVersionRow = {
    "VoveGetAgentClientVersion", 0x1C07, 0x5A, 0x5D, FotaPayload::Role, FotaAnswer::Version, kKeepResultCode};
inline constexpr FotaCmdRow kVoveFotaStartRow = {
    "VoveFotaStart", 0x1C08, 0x5A, 0x5D, FotaPayload::StartMask, FotaAnswer::Accept, kKeepResultCode};
inline constexpr FotaCmdRow kVoveStartTransactionRow = {
    "VoveStartTransaction", 0x1C0A, 0x5A, 0x5B, FotaPayload::None, FotaAnswer::Accept, kKeepResultCode};
inline constexpr FotaCmdRow kVoveFotaPingRow = {
    "VoveFotaPing", 0x1C1B, 0x5A, 0x5D, FotaPayload::PingRole, FotaAnswer::Accept, kKeepResultCode};
inline constexpr FotaCmdRow kVoveGetBatteryRow = {
    "VoveGetBattery", 0x0CD6, 0x5A, 0x5D, FotaPayload::Role, FotaAnswer::Battery, kKeepResultCode};
// clang-format on

using VoveFotaInquiry = FotaRowCmd<kVoveFotaInquiryRow>;
using VoveCheckIntegrity = FotaRowCmd<kVoveCheckIntegrityRow>;
using VoveCommit = FotaRowCmd<kVoveCommitRow>;
using VoveCancel = FotaRowCmd<kVoveCancelRow>;
using VoveStop = FotaRowCmd<kVoveStopRow>;
using VoveStopInd = FotaRowCmd<kVoveStopIndRow>;
using VoveFotaQueryState = FotaRowCmd<kVoveFotaQueryStateRow>;
using VoveWriteState = FotaRowCmd<kVoveWriteStateRow>;
using VoveGetAgentClientVersion = FotaRowCmd<kVoveGetAgentClientVersionRow>;
using VoveFotaStart = FotaRowCmd<kVoveFotaStartRow>;
using VoveStartTransaction = FotaRowCmd<kVoveStartTransactionRow>;
using VoveFotaPing = FotaRowCmd<kVoveFotaPingRow>;
using VoveGetBattery = FotaRowCmd<kVoveGetBatteryRow>;
