#pragma once
// The Vove commands of the EQ. Each takes its NV keys and payload from the handle's PeqData,
// where the tasks staged them, and stores what the device answers there. A command is named
// after its class and the handle unless its task names it otherwise; builders never read past
// a key field, copying the key bytes as they stand.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/nv_cmds.h"
#include "audio/peq_data.h"
#include "engine/row_cmd.h"
#include "engine/vove_packet.h"

// How the EQ commands reach the device itself: route 1 unless it is a plain headset
// (connected-device type 0), and with it the module id of the group-index commands, the audio
// path the read looks for and the real-time update's lead byte. Partner copies of a save go on route 3.
struct PeqDeviceRoute {
    uint32_t route;
    uint16_t moduleId;  // 0x000B on a plain headset, else 0x0000
    uint16_t pathId;    // 1 (A2DP) on a plain headset, else 0
    uint8_t leadByte;   // of the real-time update: 0x10 on a plain headset, else 0x00
};
PeqDeviceRoute peqDeviceRoute(uint16_t handle);
constexpr uint32_t kPeqPartnerRoute = 3;

// The record of the handle (never empty: a handle is a u16).
std::shared_ptr<PeqData> peqDataOf(uint16_t handle);

// ---- NV reads (0x0A0C) ----

// What a read does with a good answer (status at 6, key echoed at 7-8, u16 length at 9-10).
enum class PeqNvReadUse : uint8_t {
    // The value becomes the command's record; a length of 0 gives none.
    Record,
    // The value, or for a length of 0 the default list of the staged coefficient key,
    // becomes mSubsetData and the command's record.
    SubsetList,
    // Bytes 11 to the end are the UI data of the key's custom category: stored as that
    // category's EQ setting record, unless the subset list lacks the category.
    UiData,
};

struct PeqNvReadRow {
    const char* name;
    uint32_t minRespLength;
    PeqNvReadUse use;
    // The key: chosen by the handle's KVFS version; {0, 0} for one set by the task, or the
    // audio-group base key of PeqData when fromGroupBaseKey.
    PeqNvKeyPair key;
    bool fromGroupBaseKey;
};

class PeqNvReadCmd : public NvReadPacket {
public:
    PeqNvReadCmd(uint16_t handle, const PeqNvReadRow& row);
    bool respParser(const std::vector<uint8_t>& frame) override;
    // The key, then the read length 1000; then the frame.
    void genPacket(std::vector<uint8_t>& out);

    std::vector<uint8_t> mKeyBytes;  // the key as sent
    // UI data reads: the category of the key is key - mUiKeyBase + 101.
    uint16_t mUiKeyBase = kUiDataNvKeyBase;
    int32_t mCategoryId = kFirstCustomCategory;

private:
    void storeUiData(const std::vector<uint8_t>& data);

    const PeqNvReadRow& mRow;
};

template <const PeqNvReadRow& Row>
class PeqNvReadRowCmd final : public PeqNvReadCmd {
public:
    explicit PeqNvReadRowCmd(uint16_t handle) : PeqNvReadCmd(handle, Row) {}
};

// clang-format off
inline constexpr PeqNvReadRow kReadAudioPathCmdRow = {"ReadAudioPathCmd", 11, PeqNvReadUse::Record,
                                                      kAudioPathNvKey, false};
inline constexpr PeqNvReadRow kReadPeqSubsetCmdRow = {"ReadPeqSubsetCmd", 11, PeqNvReadUse::SubsetList,
                                                      {0, 0}, true};
inline constexpr PeqNvReadRow kLoadPeqUiDataCmdRow = {"LoadPeqUiDataCmd", 24, PeqNvReadUse::UiData,
                                                      {0, 0}, false};
// clang-format on
using ReadAudioPathCmd = PeqNvReadRowCmd<kReadAudioPathCmdRow>;
using ReadPeqSubsetCmd = PeqNvReadRowCmd<kReadPeqSubsetCmdRow>;
using LoadPeqUiDataCmd = PeqNvReadRowCmd<kLoadPeqUiDataCmdRow>;

// ---- NV writes (0x0A0D) of a save ----

// A byte field of the handle's PeqData, as the save staged it.
template <PeqBytesField F>
std::vector<uint8_t> stagedPeqBytes(const NvWriteCmd& cmd) {
    return peqDataOf(cmd.mHandle)->getBytes(F);
}
// The subset list with the saved group merged in (stored back in PeqData).
std::vector<uint8_t> mergedPeqSubset(const NvWriteCmd& cmd);

// clang-format off
inline constexpr NvWriteRow kSavePeqUiDataCmdRow = {"SavePeqUiDataCmd", &stagedPeqBytes<PeqBytesField::UiNvKey>,
                                                    &stagedPeqBytes<PeqBytesField::UiDataBytes>, false};
inline constexpr NvWriteRow kSavePeqUiExtDataCmdRow = {"SavePeqUiExtDataCmd",
                                                       &stagedPeqBytes<PeqBytesField::UiExtNvKey>,
                                                       &stagedPeqBytes<PeqBytesField::UiExtDataBytes>, false};
// The coefficient bytes are the command's own (mData, set by its task).
inline constexpr NvWriteRow kSavePeqCoefCmdRow = {"SavePeqCoefCmd", &stagedPeqBytes<PeqBytesField::CoefNvKey>,
                                                  &nvWriteOwnData, true};
inline constexpr NvWriteRow kUpdatePeqSubsetCmdRow = {"UpdatePeqSubsetCmd",
                                                      &stagedPeqBytes<PeqBytesField::GroupBaseKey>,
                                                      &mergedPeqSubset, true};
// clang-format on
using SavePeqUiDataCmd = NvWriteRowCmd<kSavePeqUiDataCmdRow>;
using SavePeqUiExtDataCmd = NvWriteRowCmd<kSavePeqUiExtDataCmdRow>;
using SavePeqCoefCmd = NvWriteRowCmd<kSavePeqCoefCmdRow>;
using UpdatePeqSubsetCmd = NvWriteRowCmd<kUpdatePeqSubsetCmdRow>;

// ---- the others ----

// Reclaim (0x0A03) before a save phase: the length of the staged field its kind names
// (0 coefficients, 1 subset list, 2 audio-path record, 3 UI data, 4 extended UI data; 0 for
// any other kind), taken when the command is built. Its answer's status is not examined.
class ReclaimPeqNvKeyCmd final : public BaseVovePacket {
public:
    explicit ReclaimPeqNvKeyCmd(uint16_t handle);
    void genPacket(std::vector<uint8_t>& out);

    uint32_t mReclaimKind = 3;
};

// Host audio status (0x09FD): 00, then the staged coefficient key.
class SavePeqHostAudioStatusCmd final : public BaseVovePacket {
public:
    explicit SavePeqHostAudioStatusCmd(uint16_t handle);
    void genPacket(std::vector<uint8_t>& out);
};

// Real-time update (0x0E03): the lead byte, then the coefficient bytes.
class RealTimeUpdatePeqCmd final : public BaseVovePacket {
public:
    explicit RealTimeUpdatePeqCmd(uint16_t handle);
    void genPacket(std::vector<uint8_t>& out);

    uint8_t mLeadByte = 0;
    std::vector<uint8_t> mCoefBytes;
};

// The group-index commands: module id at answer bytes 6-7 (else "check module id fail!"),
// status at 8.
class PeqGroupIndexCmd : public BaseVovePacket {
public:
    bool respParser(const std::vector<uint8_t>& frame) override;

    uint16_t mModuleId = 0;

protected:
    PeqGroupIndexCmd(uint16_t handle, const char* className, uint16_t cmdId, uint32_t minRespLength);
    // After the checks: what the answer does.
    virtual bool takeAnswer() = 0;
};

// Group-index read (0x0901): the running group's sequence number at answer byte 9.
class GetPeqGrpIdxCmd final : public PeqGroupIndexCmd {
public:
    explicit GetPeqGrpIdxCmd(uint16_t handle);
    void genPacket(std::vector<uint8_t>& out);

private:
    bool takeAnswer() override;
};

// Group-index write (0x0900): the module id, then the index's low byte.
class SetPeqGrpIdxCmd final : public PeqGroupIndexCmd {
public:
    explicit SetPeqGrpIdxCmd(uint16_t handle);
    void genPacket(std::vector<uint8_t>& out);

    uint32_t mGroupIndex = 0;

private:
    bool takeAnswer() override;
};
