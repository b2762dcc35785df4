#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "mmi/key_action_data.h"
#include "mmi/key_action_nv.h"
#include "mmi/mmi_nv_cmd.h"
#include "mmi/mmi_task.h"

// The gesture read and write: each earbud's own key-action record, its peer record and a
// reload, to the agent and then, relayed, to the partner.

constexpr uint16_t kOwnKeyActionNvKeyOld = 0xF2E7;  // KVFS version 100 or less
constexpr uint16_t kOwnKeyActionNvKey = 0xF2D6;
constexpr uint16_t kPeerKeyActionNvKey = 0xF2EF;

// The own record's key for the handle, chosen by its KVFS version.
uint16_t ownKeyActionNvKey(uint16_t handle);

inline constexpr MmiNvReadRow kGetKeyActionCmdRow = {"GetKeyActionCmd", kOwnKeyActionNvKeyOld, kOwnKeyActionNvKey, 11,
                                                     true, true, NvRecordForm::Data};
using GetKeyActionCmd = MmiNvRead<kGetKeyActionCmdRow>;

// The own and the peer record of the handle's list to set, for the earbud the command's route
// reaches; the own record under the key of the handle's KVFS version, the peer one under 0xF2EF.
std::vector<uint8_t> ownKeyActionKeyOf(const NvWriteCmd& cmd);
std::vector<uint8_t> ownKeyActionRecordOf(const NvWriteCmd& cmd);
std::vector<uint8_t> peerKeyActionRecordOf(const NvWriteCmd& cmd);
inline constexpr NvWriteRow kSetKeyActionCmdRow = {"SetKeyActionCmd", ownKeyActionKeyOf, ownKeyActionRecordOf, true};
inline constexpr NvWriteRow kSetPeerKeyActionCmdRow = {"SetPeerKeyActionCmd", fixedNvKey<kPeerKeyActionNvKey>,
                                                       peerKeyActionRecordOf, true};
using SetKeyActionCmd = NvWriteRowCmd<kSetKeyActionCmdRow>;
using SetPeerKeyActionCmd = NvWriteRowCmd<kSetPeerKeyActionCmdRow>;

inline constexpr TaskRow kGetKeyActionTaskRow = {"GetKeyActionTask", 40, kMmiPriorityHigh, 4001};
inline constexpr TaskRow kSetKeyActionTaskRow = {"SetKeyActionTask", 41, kMmiPriorityHigh, 4002};

// Reads both earbuds' own records and makes their pairs the handle's key-action list (the
// list to set emptied). No values.
class GetKeyActionTask final : public DazaruBaseTask {
public:
    explicit GetKeyActionTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    // Side 0 the agent, 1 the partner; text: the record as hexadecimal digits, no prefix.
    KeyActionList parseKeyActionSetting(uint8_t side, const std::string& text);
    KeyActionList decodeKeyActions(uint8_t side);
    int32_t gestureIdOf(uint8_t side, uint32_t trigger);

    std::vector<KeyActionEntry> mEntries;
    MmiSideCmds mCmds;
};

// Writes the handle's list to set; once every command is answered it is the key-action list.
// No values.
class SetKeyActionTask final : public DazaruBaseTask {
public:
    explicit SetKeyActionTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};
