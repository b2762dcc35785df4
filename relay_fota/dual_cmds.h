// The commands that name agent and partner in one frame: the pair's transaction start, commit,
// state query and state write, its partition inquiry (rows of the firmware-update commands),
// and the erase of one block on each earbud.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/codes.h"
#include "engine/vove_packet.h"
#include "fota/fota_cmds.h"

// clang-format off
inline constexpr FotaCmdRow kDualVoveStartTransactionRow = {
    "DualVoveStartTransaction", 0x1C10, 0x5A, 0x5D, FotaPayload::None, FotaAnswer::Accept, kKeepResultCode};
inline constexpr FotaCmdRow kDualVoveCommitRow = {
    "DualVoveCommit", 0x1C11, 0x5A, 0x5B, FotaPayload::None, FotaAnswer::Accept, ResultCode::CommitFail};
inline constexpr FotaCmdRow kDualVoveQueryStateRow = {
    "DualVoveQueryState", 0x1C12, 0x5A, 0x5D, FotaPayload::None, FotaAnswer::PairStateWords, kKeepResultCode};
inline constexpr FotaCmdRow kDualVoveWriteStateRow = {
    "VoveDualWriteState", 0x1C13, 0x5A, 0x5D, FotaPayload::StateTwice, FotaAnswer::Accept, kKeepResultCode};
inline constexpr FotaCmdRow kDualVoveFotaInquiryRow = {
    "DualVoveFotaInquiry", 0x1C14, 0x5A, 0x5D, FotaPayload::Zero, FotaAnswer::PairInquiry, kKeepResultCode};
// clang-format on

using DualVoveStartTransaction = FotaRowCmd<kDualVoveStartTransactionRow>;
using DualVoveCommit = FotaRowCmd<kDualVoveCommitRow>;
using DualVoveQueryState = FotaRowCmd<kDualVoveQueryStateRow>;
using DualVoveWriteState = FotaRowCmd<kDualVoveWriteStateRow>;
using DualVoveFotaInquiry = FotaRowCmd<kDualVoveFotaInquiryRow>;

// Erases one range of each earbud; a side of length 0 erases nothing.
class DualVoveDiffFlashPartitionErase : public BaseFotaVovePacket {
public:
    explicit DualVoveDiffFlashPartitionErase(uint16_t handle);
    // Answer: both echoed addresses (bytes 12-15, 21-24) must be the ones sent.
    bool respParser(const std::vector<uint8_t>& frame) override;
    // Agent's storage type, length, address; then the partner's.
    void genPacket(std::vector<uint8_t>& out);

    uint8_t mAgentStorageType = 1;
    uint32_t mAgentAddress = 0;
    uint32_t mAgentLength = 0;
    uint8_t mPartnerStorageType = 1;
    uint32_t mPartnerAddress = 0;
    uint32_t mPartnerLength = 0;
};
